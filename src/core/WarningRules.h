#pragma once

#include "ActionKind.h"

#include <QDateTime>
#include <QString>

namespace veltrano {

// How long before its deadline a run that warns shows its warning.
inline constexpr int WarningLeadSeconds = 60;
// How far the boot clock may run ahead of the awake clock between two ticks before the gap
// counts as a sleep of the machine rather than the clocks' own reading jitter.
inline constexpr qint64 SleptThresholdMs = 1000;

// Whether the last minute before this action is announced: not for the alarm, which rings
// itself, nor for monitor off and lock, which lose nothing.
bool ActionWarns(ActionKind action);

// Whether the action ends the session or the machine's running state, so that a deadline the
// machine slept through gets its warning minute first instead of acting at the wake.
bool ActionEndsSession(ActionKind action);

// The texts the warning window and the notification show.
QString WarningTitleText(ActionKind action);                            // "Veltrano - 即将关机"
QString WarningSecondsText(ActionKind action, qint64 secondsLeft);      // "60秒后关机"
QString WarningMomentText(ActionKind action, const QDateTime &firesAt); // "将于 12:30:00 关机"
QString WarningWokeText();                                              // the machine slept past the deadline
QString WarningBlockersText(ActionKind action);                         // "可能阻止或推迟关机的程序："
QString AlarmWarningTitleText();                                        // "Veltrano - 闹铃"
QString AlarmWarningText(const QDateTime &ringingSince);                // "闹铃 12:30 响起"

// The answers, as buttons and as the notification's actions.
QString PostponeButtonText();  // "推迟10分钟"
QString CancelButtonText();    // "取消"
QString SnoozeButtonText();    // "10分钟后再响"
QString StopAlarmButtonText(); // "停止闹铃"
// What 推迟10分钟 and 10分钟后再响 add, in the warning and in the tray menu.
inline constexpr qint64 PostponeButtonMinutes = 10;

} // namespace veltrano
