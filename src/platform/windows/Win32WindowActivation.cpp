#include "Win32WindowActivation.h"

#include <QWidget>

#include <windows.h>

namespace veltrano {

void Win32WindowActivation::bringToUser(QWidget *window, const QString &activation)
{
    if (!window)
        return;
    // Minimised outside Qt's view (Win+D, Win+M): Qt's state may still read "normal".
    if (const auto handle = reinterpret_cast<HWND>(window->winId()); IsIconic(handle))
        ShowWindow(handle, SW_RESTORE);
    // Then what Qt does: its activation follows the foreground rules (the later launch has
    // allowed it). A bare SetForegroundWindow right after the show left Wine's window active
    // but unmapped.
    QtWindowActivation().bringToUser(window, activation);
}

} // namespace veltrano
