#pragma once

#include "SystemActions.h"
#include "Win32Api.h"

namespace veltrano {

// The action list's operating-system actions on Windows: the token privilege and
// ExitWindowsEx, SetSuspendState and SetSystemPowerState, the monitor broadcast,
// LockWorkStation and WinINet's hang-up. Each runs on a short-lived thread of its own: a
// suspend returns only after the machine wakes, and the broadcast waits for every window.
class WindowsSystemActions final : public SystemActions
{
    Q_OBJECT

public:
    explicit WindowsSystemActions(QObject *parent = nullptr);
    WindowsSystemActions(const win32::Win32Api &api, QObject *parent = nullptr);

    void perform(ActionKind kind) override;
    void checkAvailability(ActionKind kind) override;

private:
    win32::Win32Api m_api;
};

} // namespace veltrano
