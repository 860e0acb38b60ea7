#include "RunModel.h"

#include "Clock.h"
#include "DateTimeText.h"
#include "ScheduleRules.h"
#include "Trace.h"
#include "WakeTimer.h"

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
    if (schedule.countdown)
        m_deadlineBootMs = m_clock.bootMs() + schedule.seconds() * MsPerSecond;
    armNextTick();
    Q_EMIT started();
    return true;
}

void RunModel::stop()
{
    if (!m_running)
        return;
    m_running = false;
    if (m_timer)
        m_timer->cancel();
    Q_EMIT stopped();
}

void RunModel::setAction(ActionKind action)
{
    m_schedule.action = action;
}

void RunModel::startAlarm()
{
    if (!isAlarmRinging())
        m_alarmSince = m_clock.now();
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
    const bool anything = m_running || isAlarmRinging();
    stop();
    stopAlarm();
    return anything;
}

ScheduleStatus RunModel::status() const
{
    ScheduleStatus status;
    if (isAlarmRinging()) {
        status.alarmRinging = true;
        status.ringingSince = m_alarmSince;
    }
    if (!m_running)
        return status;
    status.running = true;
    status.action = ActionListText(m_schedule.action);
    status.countdown = m_schedule.countdown;
    const QDateTime now = m_clock.now();
    if (m_schedule.countdown) {
        const qint64 leftMs = qMax<qint64>(0, m_deadlineBootMs - m_clock.bootMs());
        status.secondsLeft = SecondsLeftRoundedUp(leftMs);
        status.firesAt = now.addMSecs(leftMs);
        // Whole seconds, as the countdown shows them.
        status.firesAt = status.firesAt.addMSecs(-status.firesAt.time().msec());
    } else {
        const qint64 leftMs = qMax<qint64>(0, now.msecsTo(m_schedule.target));
        status.secondsLeft = SecondsLeftRoundedUp(leftMs);
        status.firesAt = m_schedule.target;
    }
    return status;
}

TickOutcome RunModel::outcomeNow(const TickOptions &options) const
{
    if (m_schedule.countdown)
        return CountdownTick(m_deadlineBootMs, m_clock.bootMs(), options);
    return AtTimeTick(m_schedule.target, m_clock.now(), options);
}

void RunModel::tick()
{
    if (!m_running)
        return;
    const long long began = TraceNow();
    const TickOutcome outcome = outcomeNow(m_options);
    if (!outcome.fire) {
        armNextTick();
        Q_EMIT ticked(outcome);
        return;
    }
    TraceMark("firing-tick", began);
    m_running = false;
    if (m_timer)
        m_timer->cancel();
    Q_EMIT fired(m_schedule.action, outcome);
}

void RunModel::armNextTick()
{
    if (!m_timer || !m_running)
        return;
    if (m_schedule.countdown)
        m_timer->wakeAtBootMs(NextCountdownWakeBootMs(m_deadlineBootMs, m_clock.bootMs()));
    else
        m_timer->wakeAtWallMs(NextAtTimeWakeMs(m_schedule.target, m_clock.now()));
}

} // namespace veltrano
