#include "TaskbarPresence.h"

#include "Log.h"
#include "ToolWindowStyle.h"

#include <QWindow>

namespace veltrano {
namespace {

using StyleChange = win32::Win32Result (*)(const win32::Win32Api &, HWND);

void ChangeStyle(QWindow *window, StyleChange change, const char *failure)
{
    if (!window)
        return;
    const auto handle = reinterpret_cast<HWND>(window->winId());
    if (const win32::Win32Result result = change(win32::RealWin32Api(), handle); !result.ok)
        qCWarning(lcWindow, "%s (error %lu)", failure, result.code);
}

} // namespace

void KeepOffTaskbar(QWindow *window)
{
    ChangeStyle(window, win32::KeepWindowOffTaskbar, "the window keeps its taskbar button");
}

void LetShellMinimise(QWindow *window)
{
    ChangeStyle(window, win32::LetShellMinimise, "the window cannot be minimised with the others");
}

} // namespace veltrano
