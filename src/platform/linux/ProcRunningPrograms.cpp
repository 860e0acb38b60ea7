/*
 * Makes one pass over the process ids, reading each one's stat, names and uid separately; a
 * process that vanishes between two reads is skipped.
 */
#include "ProcRunningPrograms.h"

#include "ProcProcesses.h"

#include <unistd.h>

namespace veltrano {

QList<RunningProgram> ProcRunningPrograms::list() const
{
    QList<RunningProgram> programs;
    const qint64 self = getpid();
    const uid_t user = getuid();
    for (const qint64 pid : ProcessIds()) {
        const std::optional<ProcStat> stat = ReadProcStat(pid);
        // Settled before the names and uid are read, so skipped processes cost one read each.
        if (pid == self || !stat || stat->exited() || stat->kernelThread)
            continue;
        const QString name = ProcessName(ReadProcessNames(pid));
        const std::optional<uint> uid = ReadProcessUid(pid);
        // Gone while it was read.
        if (name.isEmpty() || !uid)
            continue;
        programs.append({pid, stat->startTicks, name, *uid == user});
    }
    SortRunningPrograms(programs);
    return programs;
}

} // namespace veltrano
