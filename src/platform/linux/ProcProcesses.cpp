/*
 * Reads from /proc which processes there are and what each one's state, start time, names and user
 * are. The Parse functions work on bytes alone, and the Read functions fetch the entries for them.
 * A process may exit between two reads, so an entry that cannot be read ends as an empty value or
 * none, not as an error. ProcessName() and ProcessIsNamed() then choose among the names found.
 */
#include "ProcProcesses.h"

#include <QDir>
#include <QFile>

#include <climits>
#include <unistd.h>

namespace veltrano {
namespace {

// PF_KTHREAD in stat's flags (field 9).
constexpr quint64 KernelThreadFlag = 0x00200000;

QString procPath(qint64 pid, const char *entry)
{
    return QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(entry));
}

QByteArray readEntry(qint64 pid, const char *entry)
{
    QFile file(procPath(pid, entry));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QString fileNameOf(QByteArrayView path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return QString::fromLocal8Bit(slash < 0 ? path : path.sliced(slash + 1));
}

} // namespace

std::optional<ProcStat> ParseProcStat(const QByteArray &line)
{
    // The name in parentheses may itself hold spaces and ')', so only the last ')' ends it: "7 (a)
    // b) S 1" leaves "S 1".
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return std::nullopt;
    const QList<QByteArray> fields = line.sliced(close + 1).simplified().split(' ');
    // fields[0] is field 3 (the state), fields[6] field 9 (flags), fields[19] field 22.
    if (fields.size() < 20 || fields[0].size() != 1)
        return std::nullopt;
    bool flagsOk = false;
    bool ticksOk = false;
    ProcStat stat;
    stat.state = fields[0][0];
    stat.kernelThread = (fields[6].toULongLong(&flagsOk) & KernelThreadFlag) != 0;
    stat.startTicks = fields[19].toULongLong(&ticksOk);
    // A failed conversion gives 0, which would pass for a start time or for clear flags; the line
    // is rejected instead.
    if (!flagsOk || !ticksOk)
        return std::nullopt;
    return stat;
}

ProcessNames ParseProcessNames(const QByteArray &exeLink, const QByteArray &cmdline, const QByteArray &comm)
{
    ProcessNames names;
    if (!exeLink.isEmpty()) {
        // The link of an executable replaced or removed since it started.
        static const QByteArray deleted = " (deleted)";
        names.executable = fileNameOf(exeLink.endsWith(deleted) ? exeLink.chopped(deleted.size()) : exeLink);
    }
    // A program that rewrote its arguments may leave them as one string with spaces.
    QByteArrayView first(cmdline);
    // The arguments are separated by NUL bytes. "/usr/bin/foo", NUL, "-x" gives "foo", and so does
    // the single string "/usr/bin/foo -x" by the cut at the space.
    if (const qsizetype end = first.indexOf('\0'); end >= 0)
        first = first.first(end);
    if (const qsizetype space = first.indexOf(' '); space >= 0)
        first = first.first(space);
    names.firstWord = fileNameOf(first);
    names.comm = QString::fromLocal8Bit(comm.endsWith('\n') ? comm.chopped(1) : comm);
    return names;
}

QString ProcessName(const ProcessNames &names)
{
    if (!names.executable.isEmpty())
        return names.executable;
    if (!names.firstWord.isEmpty())
        return names.firstWord;
    return names.comm;
}

bool ProcessIsNamed(const ProcessNames &names, const QString &program)
{
    if (program.isEmpty())
        return false;
    // A known executable decides alone, whatever the arguments or comm say. The link of another
    // user's process is often unreadable, and then the weaker names below are compared.
    if (!names.executable.isEmpty())
        return names.executable == program;
    if (names.firstWord == program)
        return true;
    // The kernel cuts comm short, so the program's name is cut to the same length before the
    // comparison.
    return !names.comm.isEmpty() && names.comm == program.left(CommLength);
}

std::optional<ProcStat> ReadProcStat(qint64 pid)
{
    const QByteArray line = readEntry(pid, "stat");
    if (line.isEmpty())
        return std::nullopt;
    return ParseProcStat(line);
}

ProcessNames ReadProcessNames(qint64 pid)
{
    const QByteArray exePath = QFile::encodeName(procPath(pid, "exe"));
    char target[PATH_MAX];
    const ssize_t length = readlink(exePath.constData(), target, sizeof target);
    // readlink() adds no terminating NUL, so the length bounds the copy. A failure returns -1 and
    // leaves the link empty, as for a kernel thread.
    const QByteArray exeLink = length > 0 ? QByteArray(target, length) : QByteArray();
    return ParseProcessNames(exeLink, readEntry(pid, "cmdline"), readEntry(pid, "comm"));
}

std::optional<uint> ReadProcessUid(qint64 pid)
{
    const QByteArray status = readEntry(pid, "status");
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        bool ok = false;
        // The line lists the real, effective, saved and file system ids; the first, the real one,
        // is taken. "Uid:" is 4 characters long, and value(0) copes with nothing after it.
        const uint uid = line.sliced(4).simplified().split(' ').value(0).toUInt(&ok);
        if (ok)
            return uid;
    }
    return std::nullopt;
}

QList<qint64> ProcessIds()
{
    QList<qint64> pids;
    // The entries come sorted as text, so 10 stands before 9. Folders such as "sys" fail the
    // conversion below. An id listed here may be gone by the time it is used.
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (ok && pid > 0)
            pids.append(pid);
    }
    return pids;
}

} // namespace veltrano
