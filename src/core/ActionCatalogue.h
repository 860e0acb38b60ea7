#pragma once

#include "ActionKind.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace veltrano {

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
