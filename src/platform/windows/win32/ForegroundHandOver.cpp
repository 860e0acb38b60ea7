/*
 * Asks the pipe which process serves it, then lets that process take the foreground; either step
 * may fail.
 */
#include "ForegroundHandOver.h"

namespace veltrano::win32 {

Win32Result AllowPipeServerForeground(const Win32Api &api, HANDLE pipe)
{
    ULONG process = 0;
    if (!api.GetNamedPipeServerProcessId(pipe, &process) || !api.AllowSetForegroundWindow(process))
        return LastErrorFailure(api);
    return Win32Result::Success();
}

} // namespace veltrano::win32
