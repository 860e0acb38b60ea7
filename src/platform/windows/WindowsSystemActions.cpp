#include "WindowsSystemActions.h"

#include "PowerCalls.h"
#include "Win32Reason.h"

#include <QThread>
#include <QTimer>

#include <memory>

namespace veltrano {
WindowsSystemActions::WindowsSystemActions(QObject *parent)
    : WindowsSystemActions(win32::RealWin32Api(), parent)
{
}

WindowsSystemActions::WindowsSystemActions(const win32::Win32Api &api, QObject *parent)
    : SystemActions(parent)
    , m_api(api)
{
}

void WindowsSystemActions::perform(ActionKind kind)
{
    if (kind == ActionKind::Alarm)
        return;
    // The worker shares nothing with this object but the result, which it hands over when
    // it has finished; the signal is emitted on the window thread.
    auto result = std::make_shared<win32::Win32Result>();
    QThread *worker = QThread::create([api = m_api, kind, result] { *result = win32::PerformOsAction(api, kind); });
    connect(worker, &QThread::finished, this, [this, kind, result] {
        if (result->ok)
            Q_EMIT succeeded(kind);
        else
            Q_EMIT failed(kind, Win32Reason(*result));
    });
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    worker->start();
}

void WindowsSystemActions::checkAvailability(ActionKind kind)
{
    bool hibernate = false;
    switch (kind) {
    case ActionKind::Sleep:
    case ActionKind::Standby:
        break;
    case ActionKind::Hibernate:
        hibernate = true;
        break;
    default:
        return;
    }
    // An empty optional, meaning no verdict, also differs from false, so the action then counts as
    // available.
    if (win32::IsPowerStateAllowed(m_api, hibernate) != std::optional<bool>(false))
        return;
    // Emitted from the event loop, after the caller has returned; destroying this object first
    // cancels it.
    QTimer::singleShot(0, this, [this, kind] { Q_EMIT unavailable(kind, QStringLiteral("系统不支持此操作")); });
}

} // namespace veltrano
