#include "ScheduleRules.h"

#include "DateTimeText.h"

#include <algorithm>

namespace veltrano {
namespace {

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

QString StartRefusalText()
{
    return QStringLiteral("请输入正确的时间\r\n\r\n1：倒计时时间最小为1分钟；\r\n2：指定时间必须比当前时间多6分钟。");
}

QString DurationTooShortText()
{
    return QStringLiteral("时间不能小于1分钟");
}

QString TargetTooSoonText()
{
    return QStringLiteral("目标时间必需比当前时间多6分钟！");
}

bool IsPostponeLengthValid(qint64 minutes)
{
    return minutes >= 1 && minutes <= LongestPostponeMinutes;
}

QString PostponeLengthRefusalText(const QString &verb)
{
    return QStringLiteral("veltrano: cannot %1 by that: give whole minutes, from 1 minute to 24 hours; nothing was "
                          "changed\n")
        .arg(verb);
}

QString PostponeBeyondDigitsText(const QString &verb)
{
    return QStringLiteral("veltrano: cannot %1 by that: more than 99:59:59 would be left, more than the digits show; "
                          "nothing was changed\n")
        .arg(verb);
}

QString PostponeBeyondDigitsNotice()
{
    return QStringLiteral("推迟后剩余时间不能超过99:59:59");
}

bool IsCountdownDurationValid(qint64 hours, qint64 minutes)
{
    return hours * 60 + minutes >= ShortestCountdownMinutes;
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

bool IsScheduleStartValid(const RunSchedule &schedule, const QDateTime &now)
{
    if (schedule.countdown)
        return IsCountdownDurationValid(schedule.length.hours, schedule.length.minutes);
    return schedule.target.isValid() && IsAtTimeStartValid(schedule.target, now);
}

qint64 RemainingMinutes(const QDateTime &target, const QDateTime &now)
{
    return WholeMinutesBetweenMs(target.toMSecsSinceEpoch(), now.toMSecsSinceEpoch());
}

} // namespace veltrano
