#include "RunModel.h"

#include "Clock.h"
#include "CommandLine.h"
#include "DateTimeText.h"
#include "Log.h"
#include "ScheduleRules.h"
#include "Trace.h"
#include "WakeTimer.h"
#include "WarningRules.h"

namespace veltrano {

RunModel::RunModel(const Clock &clock, WakeTimer *timer, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_timer(timer)
{
}

bool RunModel::accepts(const RunSchedule &schedule) const
{
    return IsScheduleStartValid(schedule, m_clock.now());
}

bool RunModel::start(const RunSchedule &schedule)
{
    if (m_running || !accepts(schedule))
        return false;
    TraceMark("run-started");
    m_schedule = schedule;
    m_running = true;
    m_wokePastDeadline = false;
    sleptSinceLastLook();
    if (schedule.countdown)
        m_deadlineBootMs = m_clock.bootMs() + schedule.seconds() * MsPerSecond;
    else
        m_deadline = schedule.target;
    armNextTick();
    Q_EMIT started();
    updateWarning();
    return true;
}

void RunModel::stop()
{
    if (!m_running)
        return;
    m_running = false;
    armNextTick();
    Q_EMIT stopped();
    updateWarning();
}

void RunModel::setAction(ActionKind action)
{
    m_schedule.action = action;
    updateWarning();
}

void RunModel::startAlarm()
{
    if (!isAlarmRinging())
        m_alarmSince = m_clock.now();
    // Ringing again makes a pending snooze moot.
    if (m_snoozeUntilBootMs) {
        m_snoozeUntilBootMs.reset();
        armNextTick();
    }
    Q_EMIT alarmStarted();
}

void RunModel::stopAlarm()
{
    if (!isAlarmRinging())
        return;
    m_alarmSince = {};
    Q_EMIT alarmStopped();
}

bool RunModel::cancel()
{
    const bool anything = m_running || isAlarmRinging() || isAlarmSnoozed();
    m_snoozeUntilBootMs.reset();
    stop();
    stopAlarm();
    armNextTick();
    return anything;
}

InstanceAnswer RunModel::postpone(qint64 minutes)
{
    if (!m_running)
        return {
            ResidentQueryUnanswered, QStringLiteral("veltrano: nothing is scheduled, so nothing was postponed\n"), {}};
    const QString verb = QStringLiteral("postpone");
    if (!IsPostponeLengthValid(minutes))
        return {CommandLineRefused, PostponeLengthRefusalText(verb), {}};
    const qint64 byMs = minutes * MsPerMinute;
    if (SecondsLeftRoundedUp(runLeftMs() + byMs) > LongestRemainingSeconds)
        return {CommandLineRefused, PostponeBeyondDigitsText(verb), {}};
    if (m_schedule.countdown)
        m_deadlineBootMs += byMs;
    else
        m_deadline = m_deadline.addMSecs(byMs);
    armNextTick();
    Q_EMIT ticked(outcomeNow(m_options));
    updateWarning();
    return {0,
            QStringLiteral("veltrano: the schedule was postponed by %1 min; it now runs out at %2\n")
                .arg(minutes)
                .arg(FormatDateTime(status().firesAt, DateTimePattern::DateTimeSecond)),
            {}};
}

InstanceAnswer RunModel::snooze(qint64 minutes)
{
    if (!isAlarmRinging())
        return {ResidentQueryUnanswered,
                QStringLiteral("veltrano: the alarm is not ringing, so nothing was snoozed\n"),
                {}};
    const QString verb = QStringLiteral("snooze");
    if (!IsPostponeLengthValid(minutes))
        return {CommandLineRefused, PostponeLengthRefusalText(verb), {}};
    stopAlarm();
    m_snoozeUntilBootMs = m_clock.bootMs() + minutes * MsPerMinute;
    armNextTick();
    return {0, QStringLiteral("veltrano: the alarm rings again in %1 min\n").arg(minutes), {}};
}

ScheduleStatus RunModel::status() const
{
    ScheduleStatus status;
    const QDateTime now = m_clock.now();
    // A moment on the boot clock as the wall clock's, in whole seconds as a countdown shows them.
    const auto wallMomentIn = [&now](qint64 leftMs) {
        const QDateTime moment = now.addMSecs(leftMs);
        return moment.addMSecs(-moment.time().msec());
    };
    if (isAlarmRinging()) {
        status.alarmRinging = true;
        status.ringingSince = m_alarmSince;
    }
    if (m_snoozeUntilBootMs) {
        const qint64 leftMs = qMax<qint64>(0, *m_snoozeUntilBootMs - m_clock.bootMs());
        status.alarmSnoozed = true;
        status.snoozeSecondsLeft = SecondsLeftRoundedUp(leftMs);
        status.ringsAgainAt = wallMomentIn(leftMs);
    }
    if (!m_running)
        return status;
    status.running = true;
    status.action = ActionListText(m_schedule.action);
    status.countdown = m_schedule.countdown;
    const qint64 leftMs = runLeftMs();
    status.secondsLeft = SecondsLeftRoundedUp(leftMs);
    status.firesAt = m_schedule.countdown ? wallMomentIn(leftMs) : m_deadline;
    return status;
}

qint64 RunModel::runLeftMs() const
{
    const qint64 leftMs =
        m_schedule.countdown ? m_deadlineBootMs - m_clock.bootMs() : m_clock.now().msecsTo(m_deadline);
    return qMax<qint64>(0, leftMs);
}

TickOutcome RunModel::outcomeNow(const TickOptions &options) const
{
    if (m_schedule.countdown)
        return CountdownTick(m_deadlineBootMs, m_clock.bootMs(), options);
    return AtTimeTick(m_deadline, m_clock.now(), options);
}

void RunModel::tick()
{
    if (m_snoozeUntilBootMs && m_clock.bootMs() >= *m_snoozeUntilBootMs) {
        m_snoozeUntilBootMs.reset();
        startAlarm();
    }
    const bool slept = sleptSinceLastLook();
    if (!m_running) {
        armNextTick();
        return;
    }
    const long long began = TraceNow();
    TickOutcome outcome = outcomeNow(m_options);
    if (outcome.fire && slept && ActionEndsSession(m_schedule.action)) {
        // The user who opens the lid gets the warning minute before the session ends.
        qCInfo(lcActions) << "the machine slept past the deadline; the action waits a minute";
        m_wokePastDeadline = true;
        if (m_schedule.countdown)
            m_deadlineBootMs = m_clock.bootMs() + WarningLeadSeconds * MsPerSecond;
        else
            m_deadline = m_clock.now().addSecs(WarningLeadSeconds);
        outcome = outcomeNow(m_options);
    }
    if (!outcome.fire) {
        armNextTick();
        Q_EMIT ticked(outcome);
        updateWarning();
        return;
    }
    TraceMark("firing-tick", began);
    m_running = false;
    armNextTick();
    Q_EMIT fired(m_schedule.action, outcome);
    updateWarning();
}

bool RunModel::sleptSinceLastLook()
{
    const qint64 bootMs = m_clock.bootMs();
    const qint64 awakeMs = m_clock.awakeMs();
    const bool slept = (bootMs - m_lastBootMs) - (awakeMs - m_lastAwakeMs) > SleptThresholdMs;
    m_lastBootMs = bootMs;
    m_lastAwakeMs = awakeMs;
    return slept;
}

void RunModel::updateWarning()
{
    const bool due =
        m_running && ActionWarns(m_schedule.action) && SecondsLeftRoundedUp(runLeftMs()) <= WarningLeadSeconds;
    if (due == m_warning)
        return;
    m_warning = due;
    if (due)
        Q_EMIT warningStarted();
    else
        Q_EMIT warningEnded();
}

void RunModel::armNextTick()
{
    if (!m_timer)
        return;
    const qint64 nowBootMs = m_clock.bootMs();
    const qint64 nowWallMs = m_clock.now().toMSecsSinceEpoch();
    std::optional<qint64> runWakeMs;
    if (m_running) {
        runWakeMs = m_schedule.countdown ? NextCountdownWakeBootMs(m_deadlineBootMs, nowBootMs)
                                         : NextAtTimeWakeMs(m_deadline, m_clock.now());
    }
    const qint64 runInMs = !runWakeMs ? 0 : *runWakeMs - (m_schedule.countdown ? nowBootMs : nowWallMs);
    if (m_snoozeUntilBootMs && (!runWakeMs || *m_snoozeUntilBootMs - nowBootMs < runInMs))
        m_timer->wakeAtBootMs(*m_snoozeUntilBootMs);
    else if (!runWakeMs)
        m_timer->cancel();
    else if (m_schedule.countdown)
        m_timer->wakeAtBootMs(*runWakeMs);
    else
        m_timer->wakeAtWallMs(*runWakeMs);
}

} // namespace veltrano
