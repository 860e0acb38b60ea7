#pragma once

#include "RunSchedule.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

namespace veltrano {

// Bounds of the reminder lead spinner for the minutes a schedule leaves; its minimum is 0.
struct ReminderRange
{
    int maximum = 0;
    int value = 0;

    friend bool operator==(const ReminderRange &, const ReminderRange &) = default;
};

// At most 20 and at most the remaining minutes; preset 5, or the remaining minutes when
// fewer remain. A negative count (a target already passed) gives 0 and 0.
ReminderRange ReminderRangeFor(qint64 remainingMinutes);

// The shortest countdown, and how many whole minutes ahead of now an at-time target must lie.
inline constexpr qint64 ShortestCountdownMinutes = 1;
inline constexpr qint64 TargetMarginMinutes = 5;

// The refusals, in the words of the window's own message boxes: a start of a schedule that the
// two rules above refuse, a countdown spinner set below the shortest countdown, and a picker set
// to a target too near.
QString StartRefusalText();
QString DurationTooShortText();
QString TargetTooSoonText();

// A countdown must last at least one minute.
bool IsCountdownDurationValid(qint64 hours, qint64 minutes);

// The time picker refuses a target that lies less than 5 minutes after now.
bool IsTargetTimeAccepted(const QDateTime &target, const QDateTime &now);

// The date picker refuses a day before today.
bool IsTargetDateAccepted(QDate picked, QDate today);

// An at-time run starts only for a target at least 5 whole minutes after now.
bool IsAtTimeStartValid(const QDateTime &target, const QDateTime &now);

// Whether a run may start with schedule now: a countdown of at least the shortest length, an
// at-time target at least the margin ahead.
bool IsScheduleStartValid(const RunSchedule &schedule, const QDateTime &now);

// A postponement of the run or a snooze of the alarm: whole minutes, 1 to 24 hours, and never
// more left afterwards than the digits show (99:59:59).
inline constexpr qint64 LongestPostponeMinutes = 24 * 60;
inline constexpr qint64 LongestRemainingSeconds = 99 * 3600 + 59 * 60 + 59;
bool IsPostponeLengthValid(qint64 minutes);
// The refusals as a launch prints them; verb names the request ("postpone", "snooze").
QString PostponeLengthRefusalText(const QString &verb);
QString PostponeBeyondDigitsText(const QString &verb);
// The window's box for the tray's postponement beyond what the digits show.
QString PostponeBeyondDigitsNotice();

// Whole minutes between the two instants, either way round.
qint64 RemainingMinutes(const QDateTime &target, const QDateTime &now);

} // namespace veltrano
