/*
 * Decides which durations, dates and targets are acceptable and how far the reminder lead may
 * reach. The functions keep no state and take the present moment as an argument.
 */
#include "ScheduleRules.h"

#include "DateTimeText.h"

#include <algorithm>

namespace veltrano {
namespace {

// How far ahead of now an at-time target must lie.
constexpr qint64 TargetMarginMinutes = 5;
constexpr qint64 LargestLeadMinutes = 20;
constexpr qint64 PresetLeadMinutes = 5;

} // namespace

ReminderRange ReminderRangeFor(qint64 remainingMinutes)
{
    // The spinner cannot hold negatives.
    const qint64 remaining = std::max<qint64>(remainingMinutes, 0);
    // 90 minutes left give 20 and 5, 3 minutes give 3 and 3. Capping first keeps the casts in
    // range.
    return {static_cast<int>(std::min(remaining, LargestLeadMinutes)),
            static_cast<int>(std::min(remaining, PresetLeadMinutes))};
}

bool IsCountdownDurationValid(qint64 hours, qint64 minutes)
{
    return hours * 60 + minutes >= 1;
}

bool IsTargetTimeAccepted(const QDateTime &target, const QDateTime &now)
{
    return now.toMSecsSinceEpoch() <= target.toMSecsSinceEpoch() - TargetMarginMinutes * MsPerMinute;
}

bool IsTargetDateAccepted(QDate picked, QDate today)
{
    return picked >= today;
}

bool IsAtTimeStartValid(const QDateTime &target, const QDateTime &now)
{
    const qint64 targetMs = target.toMSecsSinceEpoch();
    const qint64 nowMs = now.toMSecsSinceEpoch();
    // The minute count ignores direction, so without the first test a target ten minutes past
    // would be accepted.
    return targetMs > nowMs && WholeMinutesBetweenMs(targetMs, nowMs) >= TargetMarginMinutes;
}

qint64 RemainingMinutes(const QDateTime &target, const QDateTime &now)
{
    return WholeMinutesBetweenMs(target.toMSecsSinceEpoch(), now.toMSecsSinceEpoch());
}

} // namespace veltrano
