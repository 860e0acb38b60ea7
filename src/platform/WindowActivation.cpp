#include "WindowActivation.h"

#include <QWidget>

namespace veltrano {

void QtWindowActivation::bringToUser(QWidget *window, const QString &)
{
    if (!window)
        return;
    // show() alone does nothing for a window Qt still counts as visible, minimised or not.
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace veltrano
