/*
 * Holds one run at a time, on a countdown, a wall-clock moment or a watched condition, and beside
 * it an alarm that may ring or be snoozed. start() turns the schedule into a deadline on the boot
 * clock or the wall clock, or into a wait that gets a short deadline once the watch reports the
 * condition met. tick() compares the clocks with that deadline and either announces the action
 * through fired() or arms the next wake. Methods that move the deadline must afterwards call
 * armNextTick() and updateWarning(), which derive the wake and the warning from the current
 * fields.
 */
#include "RunModel.h"

#include "Clock.h"
#include "CommandLine.h"
#include "ConditionRules.h"
#include "DateTimeText.h"
#include "Log.h"
#include "ScheduleRules.h"
#include "Trace.h"
#include "WakeTimer.h"
#include "WarningRules.h"

#include <utility>

namespace veltrano {

RunModel::RunModel(const Clock &clock, WakeTimer *timer, QObject *parent)
    : QObject(parent)
    , m_clock(clock)
    , m_timer(timer)
{
}

void RunModel::setConditionWatches(const ConditionWatches &watches)
{
    m_watches = watches;
    for (ConditionWatch *watch : {watches.programExits, watches.userIdle, watches.networkQuiet}) {
        if (!watch)
            continue;
        // Several watches are connected for good, so each signal is checked against the watch last
        // started; the others are ignored.
        connect(watch, &ConditionWatch::met, this, [this, watch] {
            if (watch != m_watch)
                return;
            // During watch->start() the run's fields are not set yet, so the signal is only noted;
            // start() acts on it at its very end.
            if (m_startingWatch)
                m_metAtStart = true;
            else
                onConditionMet();
        });
        connect(watch, &ConditionWatch::lost, this, [this, watch] {
            if (watch == m_watch)
                onConditionLost();
        });
        connect(watch, &ConditionWatch::progressChanged, this, [this, watch] {
            if (watch == m_watch)
                onConditionProgress();
        });
    }
}

bool RunModel::accepts(const RunSchedule &schedule) const
{
    return refusal(schedule).isEmpty();
}

QString RunModel::refusal(const RunSchedule &schedule) const
{
    // A plain schedule needs just the start check. A condition passes four hurdles in turn: its
    // own values, a watch for its kind, that watch being available, and a latest moment, if set,
    // that is not too soon. An empty text means accepted.
    if (!schedule.onCondition())
        return IsScheduleStartValid(schedule, m_clock.now()) ? QString() : StartRefusalText();
    const QString invalid = ConditionRefusalText(schedule.condition);
    if (!invalid.isEmpty())
        return invalid;
    const ConditionWatch *watch = m_watches.forKind(schedule.condition.kind);
    if (!watch)
        return ConditionUnavailableText();
    if (const QString reason = watch->unavailableReason(); !reason.isEmpty())
        return reason;
    if (schedule.latest.isValid() && !IsAtTimeStartValid(schedule.latest, m_clock.now()))
        return LatestTooSoonText();
    return {};
}

bool RunModel::start(const RunSchedule &schedule, QString *refusal)
{
    // A second start leaves the current run alone and gives no refusal text.
    if (m_running)
        return false;
    if (const QString refused = this->refusal(schedule); !refused.isEmpty()) {
        if (refusal)
            *refusal = refused;
        return false;
    }
    if (schedule.onCondition()) {
        // refusal() has made sure of the watch; the check keeps -Wnull-dereference content.
        ConditionWatch *watch = m_watches.forKind(schedule.condition.kind);
        // Never null after refusal(); the optimiser cannot tell.
        if (!watch)
            return false;
        // A condition that holds already may be told from inside start(): kept for the run.
        m_watch = watch;
        m_metAtStart = false;
        m_startingWatch = true;
        const QString refused = watch->start(schedule.condition);
        m_startingWatch = false;
        if (!refused.isEmpty()) {
            // Forgetting the watch makes the lambdas drop whatever it still signals, as no run
            // came of it.
            m_watch = nullptr;
            if (refusal)
                *refusal = refused;
            return false;
        }
    }
    TraceMark("run-started");
    m_schedule = schedule;
    m_latest = schedule.latest;
    m_running = true;
    m_wokePastDeadline = false;
    // Called for its side effect: it takes fresh clock readings, so that a sleep before this start
    // is not held against the run at its first tick.
    sleptSinceLastLook();
    if (schedule.onCondition()) {
        waitForCondition();
        m_progress = m_watch->progressText();
    } else {
        m_waiting = false;
        m_hasDeadline = true;
        // A countdown is measured on the boot clock, so setting the wall clock does not shift it;
        // an at-time follows the wall clock.
        m_onBootClock = schedule.countdown;
        if (schedule.countdown)
            m_deadlineBootMs = m_clock.bootMs() + schedule.seconds() * MsPerSecond;
        else
            m_deadline = schedule.target;
    }
    armNextTick();
    Q_EMIT started();
    if (m_waiting)
        Q_EMIT conditionProgress(m_progress);
    updateWarning();
    // Acted on last, so that listeners hear started() before conditionMet(). An action without a
    // warning may fire right here, so the run can be over already when start() returns true.
    if (std::exchange(m_metAtStart, false))
        onConditionMet();
    return true;
}

// Makes the latest moment, if there is one, the wall-clock deadline of the wait. Without one
// m_deadline is invalid, and m_hasDeadline must be checked before it is used.
void RunModel::waitForCondition()
{
    m_waiting = true;
    m_hasDeadline = m_latest.isValid();
    m_onBootClock = false;
    m_deadline = m_latest;
}

void RunModel::stopWatching()
{
    if (m_watch && m_watch->isWatching())
        m_watch->stop();
}

void RunModel::onConditionMet()
{
    if (!m_running || !m_waiting)
        return;
    qCInfo(lcActions) << "the run's condition was met";
    m_waiting = false;
    // Only the user's absence can be lost again, during the warning minute.
    if (m_schedule.condition.kind != ConditionKind::UserIdle)
        stopWatching();
    const qint64 leadMs = ActionWarns(m_schedule.action) ? WarningLeadSeconds * MsPerSecond : 0;
    // The sooner moment wins. With a lead of 60 seconds, a latest moment 40 seconds away stays the
    // deadline, while one ten minutes away gives way to 60 seconds from now. With no lead the
    // deadline is now and the tick() below fires.
    if (!m_hasDeadline || runLeftMs() > leadMs) {
        m_hasDeadline = true;
        m_onBootClock = true;
        m_deadlineBootMs = m_clock.bootMs() + leadMs;
    }
    Q_EMIT conditionMet();
    tick();
}

void RunModel::onConditionLost()
{
    // Applies only between the condition being met and the action firing. postpone() stops the
    // watch, so a deadline the user has postponed is not taken back by new input.
    if (!m_running || m_waiting || m_schedule.condition.kind != ConditionKind::UserIdle || !m_watch
        || !m_watch->isWatching())
        return;
    qCInfo(lcActions) << "input came during the warning: the run waits for the user's absence again";
    // Puts the latest moment back as the deadline in place of the warning's; updateWarning() then
    // ends the warning unless the latest moment is itself that close.
    waitForCondition();
    m_progress = m_watch->progressText();
    armNextTick();
    Q_EMIT conditionProgress(m_progress);
    updateWarning();
}

void RunModel::onConditionProgress()
{
    const QString text = m_watch->progressText();
    if (text == m_progress)
        return;
    m_progress = text;
    if (isWaitingForCondition())
        Q_EMIT conditionProgress(m_progress);
}

void RunModel::stop()
{
    if (!m_running)
        return;
    // Cleared before the watch is stopped, so that a signal arriving from there finds no run to
    // act on.
    m_running = false;
    m_waiting = false;
    stopWatching();
    armNextTick();
    Q_EMIT stopped();
    updateWarning();
}

void RunModel::setOptions(const TickOptions &options)
{
    m_options = options;
    // A waiting run's one wake is the reminder's lead before its latest moment.
    if (isWaitingForCondition())
        armNextTick();
}

void RunModel::setAction(ActionKind action)
{
    m_schedule.action = action;
    // A waiting run's one wake is set by whether the action warns.
    armNextTick();
    updateWarning();
}

void RunModel::startAlarm()
{
    // An alarm that is already ringing keeps its first moment, which status() reports as
    // ringingSince.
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
    // Read before anything is cleared, since the calls below erase what it looks at.
    const bool anything = m_running || isAlarmRinging() || isAlarmSnoozed();
    m_snoozeUntilBootMs.reset();
    stop();
    stopAlarm();
    // stop() returns early when nothing runs and would then leave the timer set for the snooze
    // just dropped.
    armNextTick();
    return anything;
}

InstanceAnswer RunModel::postpone(qint64 minutes)
{
    if (!m_running)
        return {
            ResidentQueryUnanswered, QStringLiteral("veltrano: nothing is scheduled, so nothing was postponed\n"), {}};
    // A waiting run has a deadline to move only when its latest moment is so near that the warning
    // is on.
    if (m_waiting && !m_warning)
        return {CommandLineRefused, PostponeWhileWaitingText(), {}};
    const QString verb = QStringLiteral("postpone");
    if (!IsPostponeLengthValid(minutes))
        return {CommandLineRefused, PostponeLengthRefusalText(verb), {}};
    const qint64 byMs = minutes * MsPerMinute;
    // The limit applies to the total, the time left plus the extension, so repeated postponing
    // cannot get past it.
    if (SecondsLeftRoundedUp(runLeftMs() + byMs) > LongestRemainingSeconds)
        return {CommandLineRefused, PostponeBeyondDigitsText(verb), {}};
    // A met condition is not watched again: the postponed deadline holds.
    if (!m_waiting)
        stopWatching();
    if (m_onBootClock)
        m_deadlineBootMs += byMs;
    else
        m_deadline = m_deadline.addMSecs(byMs);
    // In the latest moment's warning: the run waits on, until the new latest at most.
    if (m_waiting)
        m_latest = m_deadline;
    armNextTick();
    Q_EMIT ticked(outcomeNow(m_options));
    updateWarning();
    // Not status().firesAt: a waiting run's postponed latest moment is no firing moment there.
    const QDateTime firesAt = m_onBootClock ? m_clock.now().addMSecs(runLeftMs()) : m_deadline;
    return {0,
            QStringLiteral("veltrano: the schedule was postponed by %1 min; it now runs out at %2\n")
                .arg(minutes)
                .arg(FormatDateTime(firesAt, DateTimePattern::DateTimeSecond)),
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
    // The alarm is silenced first, then a moment on the boot clock is kept: 5 minutes are 300,000
    // ms from now. tick() rings it again, whether or not a run is active.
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
        // The milliseconds are cut off: at 12:00:00.400 with 90,000 ms left the moment is
        // 12:01:30.400, given as 12:01:30.
        const QDateTime moment = now.addMSecs(leftMs);
        return moment.addMSecs(-moment.time().msec());
    };
    if (isAlarmRinging()) {
        status.alarmRinging = true;
        status.ringingSince = m_alarmSince;
    }
    if (m_snoozeUntilBootMs) {
        // Held at 0 for the gap between the snooze running out and the tick that notices it.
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
    if (m_schedule.onCondition()) {
        status.condition = m_schedule.condition.kind;
        status.conditionTarget = ConditionTargetText(m_schedule.condition);
        status.waiting = m_waiting;
        status.progress = m_waiting ? m_progress : QString();
        status.latest = m_latest;
        // A waiting run has no firing moment, but in its latest moment's last minute.
        if (m_waiting && !m_warning) {
            status.hasDeadline = false;
            return status;
        }
    }
    const qint64 leftMs = runLeftMs();
    status.secondsLeft = SecondsLeftRoundedUp(leftMs);
    status.firesAt = m_onBootClock ? wallMomentIn(leftMs) : m_deadline;
    return status;
}

qint64 RunModel::runLeftMs() const
{
    // No deadline reads as the longest time that can be shown, so comparisons with a lead do not
    // take the run for due. A deadline already past reads as 0, never as negative.
    if (!m_hasDeadline)
        return LongestRemainingSeconds * MsPerSecond;
    const qint64 leftMs = m_onBootClock ? m_deadlineBootMs - m_clock.bootMs() : m_clock.now().msecsTo(m_deadline);
    return qMax<qint64>(0, leftMs);
}

TickOutcome RunModel::outcomeNow(const TickOptions &options) const
{
    if (m_onBootClock)
        return CountdownTick(m_deadlineBootMs, m_clock.bootMs(), options);
    return AtTimeTick(m_deadline, m_clock.now(), options);
}

void RunModel::tick()
{
    // Handled before the run and apart from it, because a snoozed alarm may be all there is to
    // wake for.
    if (m_snoozeUntilBootMs && m_clock.bootMs() >= *m_snoozeUntilBootMs) {
        m_snoozeUntilBootMs.reset();
        startAlarm();
    }
    const bool slept = sleptSinceLastLook();
    if (!m_running || (m_waiting && !inLastMinute())) {
        // A waiting run is woken only for its latest moment's last minute.
        armNextTick();
        updateWarning();
        return;
    }
    const long long began = TraceNow();
    TickOutcome outcome = outcomeNow(m_options);
    // Only a firing that would end the session is held back. The deadline moves to one warning
    // lead from now and the outcome is computed again, so this tick goes on as an ordinary one.
    if (outcome.fire && slept && ActionEndsSession(m_schedule.action)) {
        // The user who opens the lid gets the warning minute before the session ends.
        qCInfo(lcActions) << "the machine slept past the deadline; the action waits a minute";
        m_wokePastDeadline = true;
        if (m_onBootClock)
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
    // The run is ended and the timer rearmed before fired() goes out: a listener may start a new
    // run from it, which start() refuses while m_running is set, and its wake must not be
    // overwritten.
    m_running = false;
    m_waiting = false;
    stopWatching();
    armNextTick();
    Q_EMIT fired(m_schedule.action, outcome);
    updateWarning();
}

bool RunModel::sleptSinceLastLook()
{
    const qint64 bootMs = m_clock.bootMs();
    const qint64 awakeMs = m_clock.awakeMs();
    // The boot clock goes on during sleep and the awake clock does not, so the difference of their
    // advances is the time slept: 3,600,000 ms against 5,000 ms means 3,595,000 ms asleep. Both
    // readings are renewed on every call, so one sleep is reported once.
    const bool slept = (bootMs - m_lastBootMs) - (awakeMs - m_lastAwakeMs) > SleptThresholdMs;
    m_lastBootMs = bootMs;
    m_lastAwakeMs = awakeMs;
    return slept;
}

void RunModel::updateWarning()
{
    // Worked out afresh from the run's state, and signalled only when the result changes, so
    // calling this too often does no harm.
    const bool due = m_running && ActionWarns(m_schedule.action) && m_hasDeadline
        && SecondsLeftRoundedUp(runLeftMs()) <= WarningLeadSeconds;
    if (due == m_warning)
        return;
    m_warning = due;
    if (due)
        Q_EMIT warningStarted();
    else
        Q_EMIT warningEnded();
}

qint64 RunModel::lastMinuteSeconds() const
{
    // The reminder of the last minutes and the warning both want ticks; an action that does not
    // warn is woken at its moment.
    qint64 seconds = ActionWarns(m_schedule.action) ? WarningLeadSeconds : 0;
    // The longer lead wins: a reminder of 5 minutes gives 300 seconds even if the warning needs
    // less.
    if (m_options.reminder && m_options.leadMinutes)
        seconds = qMax<qint64>(seconds, qint64{*m_options.leadMinutes} * 60);
    return seconds;
}

bool RunModel::inLastMinute() const
{
    return m_hasDeadline && runLeftMs() <= lastMinuteSeconds() * MsPerSecond;
}

void RunModel::armNextTick()
{
    if (!m_timer)
        return;
    const qint64 nowBootMs = m_clock.bootMs();
    const qint64 nowWallMs = m_clock.now().toMSecsSinceEpoch();
    std::optional<qint64> runWakeMs;
    // With a latest moment of 18:00 and a lead of 300 seconds, the waiting run is woken at 17:55
    // and from then on takes the branch below.
    if (m_running && m_waiting && m_hasDeadline && !inLastMinute()) {
        // Nothing to count while the run waits: the next wake is the latest moment's last minute.
        runWakeMs = m_deadline.addSecs(-lastMinuteSeconds()).toMSecsSinceEpoch();
    } else if (m_running && m_hasDeadline) {
        runWakeMs = m_onBootClock ? NextCountdownWakeBootMs(m_deadlineBootMs, nowBootMs)
                                  : NextAtTimeWakeMs(m_deadline, m_clock.now());
    }
    // The run's wake and the snooze may be on different clocks, so they are compared as delays
    // from now. One timer serves both and gets the sooner; the tick it causes arms the other. The
    // 0 is not used when the run has no wake.
    const qint64 runInMs = !runWakeMs ? 0 : *runWakeMs - (m_onBootClock ? nowBootMs : nowWallMs);
    if (m_snoozeUntilBootMs && (!runWakeMs || *m_snoozeUntilBootMs - nowBootMs < runInMs))
        m_timer->wakeAtBootMs(*m_snoozeUntilBootMs);
    else if (!runWakeMs)
        m_timer->cancel();
    else if (m_onBootClock)
        m_timer->wakeAtBootMs(*runWakeMs);
    else
        m_timer->wakeAtWallMs(*runWakeMs);
}

} // namespace veltrano
