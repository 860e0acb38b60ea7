#pragma once

#include "Win32Result.h"

namespace veltrano::win32 {

// Gives window the tool-window extended style, which keeps it off the taskbar, and takes
// away the app-window style, which would force it back on. The other extended styles stay:
// the toolkit uses some of them itself. The taskbar sees the change when the window is next
// shown.
Win32Result KeepWindowOffTaskbar(const Win32Api &api, HWND window);

} // namespace veltrano::win32
