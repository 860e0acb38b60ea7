#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace veltrano {

// One row of the system's process snapshot.
struct SnapshotProcess
{
    quint32 pid = 0;
    QString exeFile; // "ffmpeg.exe", as the snapshot names it
};

// Every process now (Toolhelp's snapshot); none and the reason in failure when it cannot be
// taken.
QList<SnapshotProcess> TakeProcessSnapshot(QString *failure);
// Whether an executable's file name is the program the user named: case-insensitive, ".exe"
// optional on either side, a folder in the name left out.
bool ExeNameMatches(const QString &exeFile, const QString &program);
// The name the user reads for a program: the file's name without a folder.
QString ProgramFileName(const QString &program);

// What a process handle (opened with PROCESS_QUERY_LIMITED_INFORMATION) tells: its creation
// time in FILETIME units, which pins its id, and its executable's file name.
std::optional<quint64> ProcessCreationTime(void *process);
QString ProcessExeFile(void *process);
// Whether the process with this handle runs as the same user as this one.
bool ProcessIsOwn(void *process);

} // namespace veltrano
