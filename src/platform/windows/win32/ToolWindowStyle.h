#pragma once

#include "Win32Result.h"

namespace veltrano::win32 {

// Gives window the tool-window extended style, which keeps it off the taskbar, and takes
// away the app-window style, which would force it back on. The other extended styles stay:
// the toolkit uses some of them itself. The taskbar sees the change when the window is next
// shown.
Win32Result KeepWindowOffTaskbar(const Win32Api &api, HWND window);

// Gives window the minimise-box style, which the frameless window does not draw: without it
// the shell's "minimise all" passes the window by, and Wine leaves it restored on its side when
// an X window manager iconifies it, so that nothing is left to restore when the user asks for
// the window again. The other styles stay.
Win32Result LetShellMinimise(const Win32Api &api, HWND window);

} // namespace veltrano::win32
