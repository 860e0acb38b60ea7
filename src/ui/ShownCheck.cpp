#include "ShownCheck.h"

#include "Log.h"
#include "Trace.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace veltrano {

namespace {

// Shown: not hidden by the program (the tray) and mapped on the screen.
bool ShowsOrHidden(const QWidget *window)
{
    return !window->isVisible() || (window->windowHandle() && window->windowHandle()->isExposed());
}

// Waits for the window's first expose; once it comes the check is over and its timer goes,
// so that nothing is left to wake an idle program.
class FirstExposeWatch final : public QObject
{
public:
    FirstExposeWatch(QWidget *window, std::chrono::milliseconds wait)
        : QObject(window)
        , m_window(window)
        , m_wait(wait)
    {
        QWindow *handle = window->windowHandle();
        if (handle && handle->isExposed()) {
            TraceMark("exposed");
            deleteLater();
            return;
        }
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, &FirstExposeWatch::lookAgain);
        if (handle)
            handle->installEventFilter(this);
        m_timer.start(wait);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed()) {
            TraceMark("exposed");
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

private:
    void lookAgain()
    {
        QWidget *shown = m_window.data();
        if (!shown || ShowsOrHidden(shown)) {
            deleteLater();
            return;
        }
        if (m_askedAgain) {
            qCWarning(lcWindow, "the main window is still not shown: the window manager does not map it");
            deleteLater();
            return;
        }
        qCWarning(lcWindow, "the window manager has not shown the main window after %lld ms; asking again",
                  static_cast<long long>(m_wait.count()));
        m_askedAgain = true;
        shown->hide();
        shown->show();
        m_timer.start(m_wait);
    }

    QPointer<QWidget> m_window;
    std::chrono::milliseconds m_wait;
    QTimer m_timer;
    bool m_askedAgain = false;
};

} // namespace

void EnsureShown(QWidget *window, std::chrono::milliseconds wait)
{
    new FirstExposeWatch(window, wait);
}

} // namespace veltrano
