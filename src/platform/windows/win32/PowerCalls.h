#pragma once

#include "ActionKind.h"
#include "Win32Result.h"

#include <optional>

namespace veltrano::win32 {

// Enables the shutdown privilege of the process, then by kind: 0 power off (forced),
// 1 restart (forced), 2 log off (not forced), 3 standby; other kinds stop after the
// privilege. Every step is made even when an earlier one failed. The result is that of
// the kind's own call, or of the privilege steps for a kind without one.
Win32Result ExitSystem(const Win32Api &api, unsigned char kind);

// SetSuspendState from PowrProf.dll with the given hibernate flag; the library is released
// again whether or not the entry point was there.
Win32Result SuspendSystem(const Win32Api &api, bool hibernate);

// LockWorkStation from USER32.DLL.
Win32Result LockComputer(const Win32Api &api);

// Asks every top-level window to turn the display off. A hung window is skipped, so this
// never waits forever.
Win32Result MonitorOff(const Win32Api &api);

// Hangs up the dial-up connection through WinINet.
Win32Result HangUpDialUp(const Win32Api &api);

// While keep, the system does not sleep on idle (the display still turns off as set); without,
// it may again. Holds for the calling thread, until it asks otherwise or ends.
Win32Result KeepSystemAwake(const Win32Api &api, bool keep);

// Performs an action of the list with the calls above; the alarm, which stays inside the
// program, is no call and fails as an invalid parameter.
Win32Result PerformOsAction(const Win32Api &api, ActionKind action);

// Whether the power state of sleeping (hibernate false) or hibernating is allowed on this
// machine; nothing when PowrProf.dll cannot tell.
std::optional<bool> IsPowerStateAllowed(const Win32Api &api, bool hibernate);

} // namespace veltrano::win32
