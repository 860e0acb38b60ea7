#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace veltrano {

// What /proc tells of one process, read without privileges: another user's process hides
// its executable's link, never its stat, cmdline or comm.
struct ProcStat
{
    char state = '?'; // 'Z' and 'X': it has exited and waits to be reaped
    bool kernelThread = false;
    quint64 startTicks = 0; // field 22: clock ticks after boot, the process's identity with its id
    bool exited() const { return state == 'Z' || state == 'X'; }
};

// The names a process goes by: its executable's file name (empty where the link cannot be
// read), the file name of its command line's first word, and comm (cut at 15 characters).
struct ProcessNames
{
    QString executable;
    QString firstWord;
    QString comm;
};

inline constexpr int CommLength = 15;

std::optional<ProcStat> ReadProcStat(qint64 pid);
ProcessNames ReadProcessNames(qint64 pid);
// The uid the process runs as (its real uid); nullopt when it is gone.
std::optional<uint> ReadProcessUid(qint64 pid);
// Every process id /proc lists now.
QList<qint64> ProcessIds();

// The stat line's fields from field 3 on: after the last ')', since the name in parentheses
// may hold anything.
std::optional<ProcStat> ParseProcStat(const QByteArray &line);
ProcessNames ParseProcessNames(const QByteArray &exeLink, const QByteArray &cmdline, const QByteArray &comm);
// The name the window shows: the executable's, else the command line's, else comm.
QString ProcessName(const ProcessNames &names);
// Whether the process is one of program's: by its executable where that can be read, else by
// its command line's first word or by comm (the first 15 characters of a longer name).
bool ProcessIsNamed(const ProcessNames &names, const QString &program);

} // namespace veltrano
