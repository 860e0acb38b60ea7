#pragma once

#include "Win32Api.h"

namespace veltrano::win32 {

// Whether the calling thread's queue holds a request to end that it has not handled yet: a
// posted WM_CLOSE (taskkill, another program closing this one), WM_QUERYENDSESSION or WM_QUIT.
// Nothing is taken off the queue.
bool CloseRequestPending(const Win32Api &api);

} // namespace veltrano::win32
