#include "TaskbarPresence.h"

#include "ToolWindowStyle.h"

#include <QWindow>

#include <cstdio>

namespace veltrano {

void KeepOffTaskbar(QWindow *window)
{
    if (!window)
        return;
    const auto handle = reinterpret_cast<HWND>(window->winId());
    if (const win32::Win32Result result = win32::KeepWindowOffTaskbar(win32::RealWin32Api(), handle); !result.ok)
        std::fprintf(stderr, "veltrano: the window keeps its taskbar button (error %lu)\n", result.code);
}

void LetShellMinimise(QWindow *window)
{
    if (!window)
        return;
    const auto handle = reinterpret_cast<HWND>(window->winId());
    if (const win32::Win32Result result = win32::LetShellMinimise(win32::RealWin32Api(), handle); !result.ok)
        std::fprintf(stderr, "veltrano: the window cannot be minimised with the others (error %lu)\n", result.code);
}

} // namespace veltrano
