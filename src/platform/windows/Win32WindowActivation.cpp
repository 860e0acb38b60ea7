#include "Win32WindowActivation.h"

#include <QWindow>

#include <windows.h>

namespace veltrano {

void Win32WindowActivation::bringToUser(QWindow *window, const QString &)
{
    if (!window)
        return;
    window->raise();
    const auto handle = reinterpret_cast<HWND>(window->winId());
    // Minimised outside Qt's view (Win+D, Win+M): Qt's state may still read "normal".
    if (IsIconic(handle))
        ShowWindow(handle, SW_RESTORE);
    // Qt's own request follows the foreground rules (the later launch has allowed it). A bare
    // SetForegroundWindow right after the show left Wine's window active but unmapped.
    window->requestActivate();
}

} // namespace veltrano
