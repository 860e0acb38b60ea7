#include "ShownCheck.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <cstdio>

namespace veltrano {

namespace {

// Shown: not hidden by the program (the tray) and mapped on the screen.
bool ShowsOrHidden(const QWidget *window)
{
    return !window->isVisible() || (window->windowHandle() && window->windowHandle()->isExposed());
}

} // namespace

void EnsureShown(QWidget *window, std::chrono::milliseconds wait)
{
    const QPointer<QWidget> watched(window);
    QTimer::singleShot(wait, window, [watched, wait] {
        QWidget *shown = watched.data();
        if (!shown || ShowsOrHidden(shown))
            return;
        std::fprintf(stderr, "veltrano: the window manager has not shown the main window after %lld ms; asking again\n",
                     static_cast<long long>(wait.count()));
        shown->hide();
        shown->show();
        QTimer::singleShot(wait, shown, [watched] {
            const QWidget *again = watched.data();
            if (again && !ShowsOrHidden(again))
                std::fputs("veltrano: the main window is still not shown: the window manager does not map it\n",
                           stderr);
        });
    });
}

} // namespace veltrano
