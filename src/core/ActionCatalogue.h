#pragma once

#include <QString>
#include <QStringList>

#include <optional>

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

// The ten entries of the action list, in list order.
QStringList ActionListTexts();

// The banner shown during a run for the list entry at index; empty outside 0..9.
QString ActionBannerText(int index);

// The action whose list text equals text once characters with codes <= 32 are trimmed from
// both ends; the comparison is exact and case-sensitive.
std::optional<ActionKind> MatchAction(const QString &text);

// The list text of an action, e.g. "关机" for PowerOff.
QString ActionListText(ActionKind kind);

} // namespace veltrano
