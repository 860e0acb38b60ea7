#pragma once

// Plain C++, no Qt: the Win32 layer, which builds without Qt, performs these too.

namespace veltrano {

// What a schedule does when it runs out, in the order of the action list.
enum class ActionKind {
    Alarm,
    Restart,
    PowerOff,
    LogOff,
    Sleep,
    Standby,
    Hibernate,
    MonitorOff,
    Lock,
    HangUp,
};

inline constexpr int ActionCount = 10;

} // namespace veltrano
