#pragma once

#include "DpmsMonitorOff.h"
#include "SystemActions.h"

namespace veltrano {

class LogindPower;
class MonitorOff;
class NetworkManagerHangUp;
class SessionLock;
class SessionLogout;

// The action list's operating-system actions on a Linux desktop: logind for power and
// lock, the session manager for log-off, the desktop or the display server for the monitor
// (MonitorOff), NetworkManager for the dial-up hang-up. Each only on the buses named by the standard environment variables.
class LinuxSystemActions final : public SystemActions
{
    Q_OBJECT

public:
    explicit LinuxSystemActions(QObject *parent = nullptr);
    LinuxSystemActions(DpmsCalls dpms, QObject *parent = nullptr);

    void perform(ActionKind kind) override;
    void checkAvailability(ActionKind kind) override;

private:
    void dispatch(ActionKind kind);
    void report(ActionKind kind, const ActionOutcome &outcome);

    LogindPower *m_power;
    SessionLogout *m_logout;
    SessionLock *m_lock;
    NetworkManagerHangUp *m_hangUp;
    MonitorOff *m_monitor;
};

} // namespace veltrano
