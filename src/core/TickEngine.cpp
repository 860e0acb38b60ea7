#include "TickEngine.h"

#include "DateTimeText.h"

#include <QtNumeric>

#include <algorithm>
#include <limits>
#include <optional>

using namespace Qt::StringLiterals;

namespace veltrano {
namespace {

// b - a, saturated instead of overflowing on absurd clock readings.
qint64 difference(qint64 b, qint64 a)
{
    qint64 result = 0;
    if (qSubOverflow(b, a, &result))
        return b > a ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return result;
}

// Whether fewer than the lead's minutes remain.
bool reminderHolds(const TickOptions &options, qint64 wholeMinutesLeft)
{
    return options.reminder && options.leadMinutes && wholeMinutesLeft < *options.leadMinutes;
}

// The parts that both modes share: overlay, cues, topmost and the tray hint.
void applyReminder(TickOutcome &outcome, const TickOptions &options, bool inReminderPeriod)
{
    outcome.showOverlay = options.showAlways || inReminderPeriod;
    if (outcome.showOverlay && inReminderPeriod) {
        outcome.playSound = options.sound;
        outcome.flash = options.screen;
    }
    outcome.makeTopmost = options.topmost;
    outcome.trayHint = TrayHintText(outcome.remainingText);
}

} // namespace

std::optional<int> ReminderLeadFromText(const QString &text)
{
    return ParseDecimalInt(text);
}

QString TrayHintText()
{
    return u"Veltrano-双击显示主窗体"_s;
}

QString TrayHintText(const QString &remainingText)
{
    return TrayHintText() + u"\r\n剩余 "_s + remainingText;
}

QString TrayWaitingHintText(const QString &progressText)
{
    return TrayHintText() + u"\r\n"_s + progressText;
}

TickOutcome CountdownTick(qint64 deadlineBootMs, qint64 nowBootMs, const TickOptions &options)
{
    const qint64 left = difference(deadlineBootMs, nowBootMs);
    const qint64 seconds = SecondsLeftRoundedUp(left);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds % 3600 / 60;

    TickOutcome outcome;
    outcome.hourText = FormatTwoDigits(hours);
    outcome.minuteText = FormatTwoDigits(minutes);
    outcome.secondText = FormatTwoDigits(seconds % 60);
    outcome.remainingText = outcome.hourText + u':' + outcome.minuteText + u':' + outcome.secondText;
    applyReminder(outcome, options, hours == 0 && reminderHolds(options, minutes));
    outcome.fire = left <= 0;
    return outcome;
}

qint64 NextCountdownWakeBootMs(qint64 deadlineBootMs, qint64 nowBootMs)
{
    const qint64 left = difference(deadlineBootMs, nowBootMs);
    if (left <= 0)
        return nowBootMs;
    // The display shows ceil(left / 1000) seconds until left drops to the next multiple.
    const qint64 partial = left % MsPerSecond;
    return nowBootMs + (partial != 0 ? partial : MsPerSecond);
}

TickOutcome AtTimeTick(const QDateTime &target, const QDateTime &now, const TickOptions &options)
{
    const qint64 left = difference(target.toMSecsSinceEpoch(), now.toMSecsSinceEpoch());

    TickOutcome outcome;
    outcome.fire = left <= 0;
    // Whole seconds left, rounded up like the countdown: a wake on the exact second shows
    // 00:00:01 last, and the firing tick shows none.
    const qint64 seconds = SecondsLeftRoundedUp(left);
    const qint64 minutes = outcome.fire ? 0 : left / MsPerMinute;
    outcome.remainingText = FormatSecondsHMS(seconds);
    outcome.clockText = FormatDateTime(now, DateTimePattern::DateTimeSecond);
    applyReminder(outcome, options, reminderHolds(options, minutes));
    return outcome;
}

qint64 NextAtTimeWakeMs(const QDateTime &target, const QDateTime &now)
{
    const qint64 nowMs = now.toMSecsSinceEpoch();
    qint64 second = nowMs / MsPerSecond;
    if (nowMs % MsPerSecond < 0)
        --second;
    const qint64 nextSecondMs = (second + 1) * MsPerSecond;
    return std::min(nextSecondMs, target.toMSecsSinceEpoch());
}

} // namespace veltrano
