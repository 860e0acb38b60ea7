/*
 * Raises a window and requests focus through Qt; null is ignored.
 */
#include "WindowActivation.h"

#include <QWindow>

namespace veltrano {

void QtWindowActivation::bringToUser(QWindow *window, const QString &)
{
    if (!window)
        return;
    window->raise();
    window->requestActivate();
}

} // namespace veltrano
