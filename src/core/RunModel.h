#pragma once

#include "ActionCatalogue.h"
#include "ConditionWatch.h"
#include "InstanceProtocol.h"
#include "RunSchedule.h"
#include "TickEngine.h"

#include <QDateTime>
#include <QObject>

#include <optional>

namespace veltrano {

class Clock;
class WakeTimer;

// The run: what is scheduled, its deadline on the injected clocks, the tick that counts it down
// and fires it, and the alarm that rings afterwards. The window, the tray, the overlay, the
// command line and the instance channels all drive this one object and read its state.
class RunModel final : public QObject
{
    Q_OBJECT

public:
    RunModel(const Clock &clock, WakeTimer *timer, QObject *parent = nullptr);

    // The platform's watches for runs on a condition; set once, before any run.
    void setConditionWatches(const ConditionWatches &watches);
    const ConditionWatches &conditionWatches() const { return m_watches; }

    // Whether a start with this schedule is accepted now: a countdown of at least a minute, a
    // target at least 5 whole minutes ahead, a condition within its bounds that this session
    // can watch, with a latest moment (if any) at least 5 whole minutes ahead.
    bool accepts(const RunSchedule &schedule) const;
    // Why accepts() refuses the schedule, in the window's words; empty when it accepts it.
    QString refusal(const RunSchedule &schedule) const;
    // Starts a run; false, with nothing changed, when the schedule is refused or a run goes.
    // A refusal of the system's (no such process) is written to *refusal.
    bool start(const RunSchedule &schedule, QString *refusal = nullptr);
    // The user's stop: the run ends without its action.
    void stop();
    // The action list may change during a run; the firing performs what it shows then.
    void setAction(ActionKind action);
    // Silences a ringing alarm.
    void stopAlarm();
    // Stops whatever goes, the run and a ringing alarm; false when there was nothing.
    bool cancel();
    // The alarm that a firing started rings from now on (the window plays it).
    void startAlarm();
    // Moves the run's deadline later by whole minutes; the tick's outcome follows at once.
    InstanceAnswer postpone(qint64 minutes);
    // Silences the ringing alarm and lets it ring again after whole minutes, beside any run.
    InstanceAnswer snooze(qint64 minutes);

    bool isRunning() const { return m_running; }
    // A run on a condition that has not been met: there is no deadline (but its latest
    // moment), no tick, and the progress text stands where the digits do.
    bool isWaitingForCondition() const { return m_running && m_waiting; }
    QString conditionProgressText() const { return m_progress; }
    // The run's last minute before an action that warns (or the minute after a wake past its
    // deadline): the user is warned until warningEnded().
    bool isWarning() const { return m_warning; }
    // The machine slept through the deadline of an action that ends the session: the run now
    // ends a minute after the wake, warned.
    bool wokePastDeadline() const { return m_wokePastDeadline; }
    bool isAlarmRinging() const { return m_alarmSince.isValid(); }
    bool isAlarmSnoozed() const { return m_snoozeUntilBootMs.has_value(); }
    const RunSchedule &schedule() const { return m_schedule; }
    // What is scheduled, with the same whole seconds the digits and the overlay show.
    ScheduleStatus status() const;

    // The settings a tick reads, as the settings page last set them.
    void setOptions(const TickOptions &options);
    const TickOptions &options() const { return m_options; }

    // One tick of the run: the wake timer's handler calls it when the timer wakes.
    void tick();

Q_SIGNALS:
    void started();
    // A waiting run's progress text changed (also at its start and when it waits again).
    void conditionProgress(const QString &text);
    // The condition was met: the run now counts down to its action like a clock run.
    void conditionMet();
    // A tick that did not end the run.
    void ticked(const TickOutcome &outcome);
    // The schedule was reached: the run has ended and its action is due.
    void fired(ActionKind action, const TickOutcome &outcome);
    // The user (or a caller) stopped the run; nothing is performed.
    void stopped();
    void alarmStarted();
    void alarmStopped();
    // The warning minute began; ticks go on through ticked() and status().
    void warningStarted();
    // The warning minute is over: postponed past it, stopped, or fired (after fired()).
    void warningEnded();

private:
    TickOutcome outcomeNow(const TickOptions &options) const;
    // Arms the timer for whichever comes first, the run's next tick or the snooze's end, on
    // that one's clock; cancels it when neither is left.
    void armNextTick();
    qint64 runLeftMs() const;
    // Whether the machine slept since the last look at the clocks; the look is kept.
    bool sleptSinceLastLook();
    // Enters or leaves the warning minute as the run now stands.
    void updateWarning();
    // How long before a latest moment the waiting run ticks: the warning and the reminder.
    qint64 lastMinuteSeconds() const;
    bool inLastMinute() const;
    void onConditionMet();
    void onConditionLost();
    void onConditionProgress();
    void stopWatching();
    // The deadline goes back to the latest moment, or none.
    void waitForCondition();

    const Clock &m_clock;
    WakeTimer *m_timer;
    TickOptions m_options;
    RunSchedule m_schedule;
    bool m_running = false;
    // The truth of the run's end: a postponement moves these, not the schedule the inputs show.
    // A countdown's (and a met condition's) is on the boot clock, an at-time's on the wall's.
    bool m_hasDeadline = false;
    bool m_onBootClock = true;
    qint64 m_deadlineBootMs = 0;
    QDateTime m_deadline;
    ConditionWatches m_watches;
    ConditionWatch *m_watch = nullptr;
    // The watch's start() is under way, and it said the condition holds already.
    bool m_startingWatch = false;
    bool m_metAtStart = false;
    bool m_waiting = false;
    // The latest moment of a run on a condition, as postponed in its warning.
    QDateTime m_latest;
    QString m_progress;
    bool m_warning = false;
    bool m_wokePastDeadline = false;
    // Where both clocks stood at the last tick, to tell a sleep from a late wake.
    qint64 m_lastBootMs = 0;
    qint64 m_lastAwakeMs = 0;
    QDateTime m_alarmSince;
    std::optional<qint64> m_snoozeUntilBootMs;
};

} // namespace veltrano
