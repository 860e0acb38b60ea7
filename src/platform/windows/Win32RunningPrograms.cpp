#include "Win32RunningPrograms.h"

#include "Win32Processes.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace veltrano {

QList<RunningProgram> Win32RunningPrograms::list() const
{
    QList<RunningProgram> programs;
    const DWORD self = GetCurrentProcessId();
    for (const SnapshotProcess &process : TakeProcessSnapshot(nullptr)) {
        if (process.pid == self)
            continue;
        RunningProgram program;
        program.pid = process.pid;
        program.name = process.exeFile;
        if (const HANDLE handle = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process.pid)) {
            program.startTicks = ProcessCreationTime(handle).value_or(0);
            program.own = ProcessIsOwn(handle);
            CloseHandle(handle);
        }
        programs.append(program);
    }
    SortRunningPrograms(programs);
    return programs;
}

} // namespace veltrano
