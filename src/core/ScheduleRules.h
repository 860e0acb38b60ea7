#pragma once

#include <QDate>
#include <QDateTime>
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

// A countdown must last at least one minute.
bool IsCountdownDurationValid(qint64 hours, qint64 minutes);

// The time picker refuses a target that lies less than 5 minutes after now.
bool IsTargetTimeAccepted(const QDateTime &target, const QDateTime &now);

// The date picker refuses a day before today.
bool IsTargetDateAccepted(QDate picked, QDate today);

// An at-time run starts only for a target at least 5 whole minutes after now.
bool IsAtTimeStartValid(const QDateTime &target, const QDateTime &now);

// Whole minutes between the two instants, either way round.
qint64 RemainingMinutes(const QDateTime &target, const QDateTime &now);

} // namespace veltrano
