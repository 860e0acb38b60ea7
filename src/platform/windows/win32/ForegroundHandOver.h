#pragma once

#include "Win32Result.h"

namespace veltrano::win32 {

// A later launch was started by the user, so it may let the running copy take the foreground;
// without this Windows keeps the copy's window behind whatever has the focus. pipe is the
// launch's end of the copy's local socket: the copy's process is the pipe's server.
Win32Result AllowPipeServerForeground(const Win32Api &api, HANDLE pipe);

} // namespace veltrano::win32
