#include "LinuxSystemActions.h"

#include "LogindPower.h"
#include "MonitorOff.h"
#include "NetworkManagerHangUp.h"
#include "SessionLock.h"
#include "SessionLogout.h"

#include <QThread>

namespace veltrano {

LinuxSystemActions::LinuxSystemActions(QObject *parent)
    : LinuxSystemActions(DpmsCalls::xlib(), parent)
{
}

LinuxSystemActions::LinuxSystemActions(DpmsCalls dpms, QObject *parent)
    : SystemActions(parent)
    , m_power(new LogindPower(this))
    , m_logout(new SessionLogout(this))
    , m_lock(new SessionLock(this))
    , m_hangUp(new NetworkManagerHangUp(this))
    , m_monitor(new MonitorOff(MonitorOff::desktopPaths(dpms), this))
{
}

void LinuxSystemActions::perform(ActionKind kind)
{
    dispatch(kind);
    // Qt D-Bus writes every message from its own thread. Woken on this processor, that thread
    // would wait until the caller's time slice ends (milliseconds of window work after a
    // firing): hand it the processor now, so that the call leaves at once.
    QThread::yieldCurrentThread();
}

void LinuxSystemActions::dispatch(ActionKind kind)
{
    const auto done = [this, kind](const ActionOutcome &outcome) {
        report(kind, outcome);
    };
    if (LogindPower::handles(kind)) {
        m_power->perform(kind, done);
        return;
    }
    switch (kind) {
    case ActionKind::LogOff:
        m_logout->perform(done);
        break;
    case ActionKind::Lock:
        m_lock->perform(done);
        break;
    case ActionKind::HangUp:
        m_hangUp->perform(done);
        break;
    case ActionKind::MonitorOff:
        m_monitor->perform(done);
        break;
    default:
        break;
    }
}

void LinuxSystemActions::checkAvailability(ActionKind kind)
{
    if (LogindPower::handles(kind))
        m_power->checkAvailability(kind, [this, kind](const QString &reason) { Q_EMIT unavailable(kind, reason); });
}

void LinuxSystemActions::report(ActionKind kind, const ActionOutcome &outcome)
{
    if (outcome.ok)
        Q_EMIT succeeded(kind);
    else
        Q_EMIT failed(kind, outcome.reason);
}

} // namespace veltrano
