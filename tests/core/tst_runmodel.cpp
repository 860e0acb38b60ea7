// The run model on a fake clock: start, stop, firing, the alarm it leaves ringing, the action
// changed during a run, the status every entrance reads, in both kinds of schedule, the warning
// minute, a deadline the machine slept through, and runs that wait for a condition on fake
// watches.
#include "ConditionRules.h"
#include "DateTimeText.h"
#include "FakeConditionWatch.h"
#include "RunModel.h"
#include "TestSupport.h"
#include "WarningRules.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;

// QFETCH and the data columns carry values by their meta type. The macro has to stand at global
// scope, hence the qualified names.
Q_DECLARE_METATYPE(veltrano::RunSchedule)
Q_DECLARE_METATYPE(std::optional<veltrano::RunSchedule>)
Q_DECLARE_METATYPE(std::function<void(veltrano::RunModel &)>)

namespace {

// 12:00:30.4 on the wall clock: off the whole second, as a user's click is.
QDateTime clickMoment()
{
    // The next whole minute, 12:01, is 29.6 s away. The odd 600 ms in the expected times of the
    // at-time rows, such as 329'600 and 569'600, come from here.
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0, 30, 400));
}

// Splits the minutes into the hours and minutes of the schedule's length: 90 becomes {1, 30}, 98 *
// 60 becomes {98, 0}. The true marks a countdown, so the target stays empty. The braces fill the
// fields in their declared order.
RunSchedule countdown(int minutes, ActionKind action = ActionKind::PowerOff)
{
    return {action, true, {minutes / 60, minutes % 60}, {}};
}

// The counterpart of countdown(): the flag is false, the length stays empty and the target carries
// the moment. Passing {} gives an invalid QDateTime, which accepts_data() uses for a schedule
// without a target.
RunSchedule atTime(const QDateTime &target, ActionKind action = ActionKind::PowerOff)
{
    return {action, false, {}, target};
}

// 12:10 on the click's day: 9 min 29.6 s after it.
QDateTime at1210()
{
    return QDateTime(QDate(2024, 5, 1), QTime(12, 10));
}

// Builds a condition that start() accepts for each of the three kinds, so that a test can break
// one field at a time. Waiting for a program needs a name and no duration; the other two get 300
// s, inside their range of 1 minute to 24 hours, and the network kind also needs a rate.
RunCondition conditionOf(ConditionKind kind)
{
    RunCondition condition;
    condition.kind = kind;
    if (kind == ConditionKind::ProgramExits)
        condition.program = u"ffmpeg"_s;
    if (kind == ConditionKind::NetworkQuiet)
        condition.rateKiBps = 50;
    condition.seconds = kind == ConditionKind::ProgramExits ? 0 : 300;
    return condition;
}

// The countdown flag is true but the length is zero: with a condition set, the run gets its
// deadline when the condition is met or from the latest moment, not from a length. An invalid
// latest, the default, means there is no such moment and the run may wait for good.
RunSchedule onCondition(const RunCondition &condition, ActionKind action = ActionKind::PowerOff,
                        const QDateTime &latest = {})
{
    return {action, true, {}, {}, condition, latest};
}

RunSchedule onCondition(ConditionKind kind, ActionKind action = ActionKind::PowerOff, const QDateTime &latest = {})
{
    return onCondition(conditionOf(kind), action, latest);
}

} // namespace

// Drives a RunModel by hand. Time passes only when a test moves m_clock, and the model hears of it
// only when m_timer's fireDue() emits woke, which makeRun() connects to tick(). The watches report
// just what a test makes them report. Tests therefore state exact milliseconds, and a late or
// missing tick shows up as a different number instead of a slow test.
class TestRunModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void accepts_data();
    void accepts();
    void firesAtItsDeadline_data();
    void firesAtItsDeadline();
    void statusMatchesTheDigits_data();
    void statusMatchesTheDigits();
    void stopPerformsNothing();
    void alarmRingsUntilCancelled();
    void actionChangedDuringRun();
    void postpone_data();
    void postpone();
    void snoozeRingsAgain_data();
    void snoozeRingsAgain();
    void snoozeRefused_data();
    void snoozeRefused();
    void warningMinute_data();
    void warningMinute();
    void warningEndsWithoutFiring_data();
    void warningEndsWithoutFiring();
    void wakePastDeadline_data();
    void wakePastDeadline();
    void conditionMet_data();
    void conditionMet();
    void userBackDuringWarning_data();
    void userBackDuringWarning();
    void latestComesFirst_data();
    void latestComesFirst();
    void postponeOnCondition_data();
    void postponeOnCondition();
    void postponedLatestHolds();
    void stopEndsTheWatch_data();
    void stopEndsTheWatch();
    void conditionRefused_data();
    void conditionRefused();
    void metAtItsStart_data();
    void metAtItsStart();
    void actionChangedWhileWaiting_data();
    void actionChangedWhileWaiting();
    void reminderSetWhileWaiting();

private:
    // Moves the clocks from one armed moment to the next, firing the timer, until done() holds
    // or limitMs has passed; the milliseconds it took, -1 if the timer went idle first.
    qint64 advanceUntil(const std::function<bool()> &done, qint64 limitMs);
    qint64 runUntilEnd(qint64 limitMs)
    {
        return advanceUntil([this] { return !m_run->isRunning(); }, limitMs);
    }
    // Moves the clocks by ms, firing the timer at each armed moment on the way.
    void advanceBy(qint64 ms);
    FakeConditionWatch &watchFor(ConditionKind kind);
    void makeRun(const ConditionWatches &watches);

    // The model is declared last and so destroyed first: it was given the clock, the timer and the
    // watches by reference or pointer, and they have to outlive it.
    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeWakeTimer> m_timer;
    std::unique_ptr<FakeConditionWatch> m_programExits;
    std::unique_ptr<FakeConditionWatch> m_userIdle;
    std::unique_ptr<FakeConditionWatch> m_networkQuiet;
    std::unique_ptr<RunModel> m_run;
};

// Qt Test calls this before each test function and again before each data row, so no clock time,
// armed timer or watch state passes from one row to the next.
void TestRunModel::init()
{
    m_clock = std::make_unique<FakeClock>();
    m_clock->setNow(clickMoment());
    m_timer = std::make_unique<FakeWakeTimer>(*m_clock);
    // The model of the previous row goes before the watches it was handed as plain pointers are
    // replaced.
    m_run.reset();
    m_programExits = std::make_unique<FakeConditionWatch>();
    m_userIdle = std::make_unique<FakeConditionWatch>();
    m_networkQuiet = std::make_unique<FakeConditionWatch>();
    makeRun({m_programExits.get(), m_userIdle.get(), m_networkQuiet.get()});
}

// Also called by conditionRefused() to swap in a model without watches. Assigning the new model
// destroys the old one, and Qt drops the old one's connection to the timer with it, so a wake
// reaches one model only. Spies belong to the model they were made on and have to be created after
// this call.
void TestRunModel::makeRun(const ConditionWatches &watches)
{
    m_run = std::make_unique<RunModel>(*m_clock, m_timer.get());
    m_run->setConditionWatches(watches);
    // The timer does not call the model itself. Without this connection fireDue() would find the
    // moment due and nothing would tick.
    connect(m_timer.get(), &WakeTimer::woke, m_run.get(), &RunModel::tick);
}

// Gives the fixture's own fake, whether or not the current model was handed it. None shares the
// watch for programs, so that callers get a valid reference for each kind.
FakeConditionWatch &TestRunModel::watchFor(ConditionKind kind)
{
    switch (kind) {
    case ConditionKind::UserIdle:
        return *m_userIdle;
    case ConditionKind::NetworkQuiet:
        return *m_networkQuiet;
    case ConditionKind::ProgramExits:
    case ConditionKind::None:
        break;
    }
    return *m_programExits;
}

// Walks to the end of the span in steps, each one ending at the armed moment or at the end,
// whichever is nearer. With 1000 ms to go and the timer armed 400 ms ahead, it moves 400, fires,
// then goes on with 600 and whatever the model armed next. With an idle timer it is one single
// step.
void TestRunModel::advanceBy(qint64 ms)
{
    qint64 left = ms;
    // A model that re-armed the moment it just fired for would never let the clock move.
    for (int wakes = 0; wakes < 100'000; ++wakes) {
        qint64 step = left;
        if (m_timer->isArmed()) {
            // The distance has to be taken on the clock the timer was armed on: a countdown is
            // armed on the boot clock, an at-time or a latest moment on the wall clock, and their
            // milliseconds have nothing in common.
            const qint64 now = m_timer->armedOnBootClock() ? m_clock->bootMs() : m_clock->now().toMSecsSinceEpoch();
            // An armed moment already behind gives a step of 0, so the clock does not run
            // backwards and the overdue wake fires at once. The upper bound keeps the walk from
            // passing the end of the span.
            step = qBound<qint64>(0, m_timer->armedAt() - now, left);
        }
        m_clock->advanceMs(step);
        left -= step;
        // Both halves are needed. A wake due exactly at the end of the span is still delivered,
        // and the loop goes round once more in case the model armed another for that same moment.
        if (!m_timer->fireDue() && left == 0)
            return;
    }
    QFAIL("the timer fired without end");
}

// Unlike advanceBy() it aims at an event, not a time. If done() holds already, it returns 0
// without touching the clock. The limit is looked at between wakes only, so the last jump may end
// beyond it, and reaching the limit returns the time passed as well: callers compare the number
// with the one they expect, since it does not by itself say that done() holds.
qint64 TestRunModel::advanceUntil(const std::function<bool()> &done, qint64 limitMs)
{
    qint64 passed = 0;
    while (!done() && passed < limitMs) {
        // Jump to the armed moment: the timer never fires early, and the model re-arms itself.
        const qint64 armedAt = m_timer->armedAt();
        const qint64 now = m_timer->armedOnBootClock() ? m_clock->bootMs() : m_clock->now().toMSecsSinceEpoch();
        // A test may have moved the clock past the armed moment by itself. The step is then 0 and
        // the overdue wake fires without adding to the time counted.
        const qint64 step = qMax<qint64>(armedAt - now, 0);
        m_clock->advanceMs(step);
        passed += step;
        if (!m_timer->fireDue())
            return -1;
    }
    return passed;
}

void TestRunModel::accepts_data()
{
    QTest::addColumn<RunSchedule>("schedule");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("countdown 1 min") << countdown(1) << true;
    QTest::newRow("countdown 0 min") << countdown(0) << false;
    // Neither part is zero but together they are: 60 - 60 = 0 minutes, refused like the plain zero
    // above.
    QTest::newRow("countdown 1 h less 60 min") << RunSchedule{ActionKind::PowerOff, true, {1, -60}, {}} << false;
    // 12:00:30.4 plus 330 s less 400 ms is exactly 12:06:00, 5 min 29.6 s ahead. In the next row
    // 12:05:00 is only 4 min 29.6 s ahead, short of the five minutes an at-time needs.
    QTest::newRow("at 12:06, now 12:00:30") << atTime(clickMoment().addSecs(330).addMSecs(-400)) << true;
    QTest::newRow("at 12:05, now 12:00:30") << atTime(clickMoment().addSecs(270).addMSecs(-400)) << false;
    QTest::newRow("at-time without a target") << atTime({}) << false;
}

// Checks that the question and the deed agree: accepts() answers without starting anything, and
// start() then has to give the same answer. A refused start leaves no trace: not running, no
// started signal, no armed timer.
void TestRunModel::accepts()
{
    QFETCH(RunSchedule, schedule);
    QFETCH(bool, accepted);
    QSignalSpy started(m_run.get(), &RunModel::started);
    QCOMPARE(m_run->accepts(schedule), accepted);
    QCOMPARE(m_run->start(schedule), accepted);
    QCOMPARE(m_run->isRunning(), accepted);
    QCOMPARE(started.size(), accepted ? 1 : 0);
    QCOMPARE(m_timer->isArmed(), accepted);
    // A second start while one runs changes nothing.
    if (accepted)
        QVERIFY(!m_run->start(countdown(2)));
}

void TestRunModel::firesAtItsDeadline_data()
{
    QTest::addColumn<RunSchedule>("schedule");
    QTest::addColumn<qint64>("expectedMs");
    QTest::newRow("countdown 1 min") << countdown(1) << qint64(60'000);
    QTest::newRow("countdown 1 h 30 min") << countdown(90) << qint64(5'400'000);
    // An at-time fires at the first moment of its minute, whatever the click's milliseconds.
    QTest::newRow("at 12:06") << atTime(QDateTime(QDate(2024, 5, 1), QTime(12, 6))) << qint64(329'600);
}

void TestRunModel::firesAtItsDeadline()
{
    QFETCH(RunSchedule, schedule);
    QFETCH(qint64, expectedMs);
    QSignalSpy fired(m_run.get(), &RunModel::fired);
    QSignalSpy stopped(m_run.get(), &RunModel::stopped);
    QSignalSpy ticked(m_run.get(), &RunModel::ticked);
    QVERIFY(m_run->start(schedule));
    // The limit lies 5 s beyond the expected moment so that a run firing a little late is still
    // followed to its end and the comparison shows by how much.
    QCOMPARE(runUntilEnd(expectedMs + 5000), expectedMs);
    QCOMPARE(fired.size(), 1);
    QCOMPARE(fired.first().first().value<ActionKind>(), ActionKind::PowerOff);
    QVERIFY(fired.first().at(1).value<TickOutcome>().fire);
    // Fired, not stopped by someone; the timer is idle afterwards.
    QCOMPARE(stopped.size(), 0);
    QVERIFY(!m_run->isRunning());
    QVERIFY(!m_timer->isArmed());
    QVERIFY(!ticked.isEmpty());
    // The firing is told by the fired signal alone. The last ordinary tick still carries fire ==
    // false, so a listener to ticked does not see the action a second time.
    QVERIFY(!ticked.last().first().value<TickOutcome>().fire);
    QCOMPARE(m_run->status(), ScheduleStatus{});
}

// The remaining time is rounded up to whole seconds. 1.5 s into ten minutes leaves 598.5 s, shown
// as 00:09:59; from the click to 12:10:05 it is 574.6 s, shown as 00:09:35.
void TestRunModel::statusMatchesTheDigits_data()
{
    QTest::addColumn<RunSchedule>("schedule");
    QTest::addColumn<qint64>("afterMs");
    QTest::addColumn<QString>("remaining");
    QTest::newRow("countdown at its start") << countdown(10) << qint64(0) << u"00:10:00"_s;
    QTest::newRow("countdown mid-second") << countdown(10) << qint64(1500) << u"00:09:59"_s;
    // The date-time case once a second short: 12:10 from 12:00:30.4 is 9 min 29.6 s.
    QTest::newRow("at-time mid-second") << atTime(QDateTime(QDate(2024, 5, 1), QTime(12, 10))) << qint64(0)
                                        << u"00:09:30"_s;
    QTest::newRow("at-time 00:09:35") << atTime(QDateTime(QDate(2024, 5, 1), QTime(12, 10, 5))) << qint64(0)
                                      << u"00:09:35"_s;
}

void TestRunModel::statusMatchesTheDigits()
{
    QFETCH(RunSchedule, schedule);
    QFETCH(qint64, afterMs);
    QFETCH(QString, remaining);
    const qint64 startBootMs = m_clock->bootMs();
    QVERIFY(m_run->start(schedule));
    // The clock moves but the timer is not fired, so no tick has run since the start. status() has
    // to work out the time left from the clock when asked, not repeat the last tick.
    m_clock->advanceMs(afterMs);
    const ScheduleStatus status = m_run->status();
    QVERIFY(status.running);
    QCOMPARE(status.action, u"关机"_s);
    QCOMPARE(status.countdown, schedule.countdown);
    QCOMPARE(ScheduleToMap(status).value(u"remaining"_s).toString(), remaining);
    // The digits, the overlay and the tray's hint show the same whole seconds.
    const TickOutcome shown = schedule.countdown
        ? CountdownTick(startBootMs + schedule.seconds() * 1000, m_clock->bootMs(), {})
        : AtTimeTick(schedule.target, m_clock->now(), {});
    QCOMPARE(shown.remainingText, remaining);
}

// Stops halfway through a one-minute run, then moves the clock to 90 s, well past the old
// deadline. The timer has to be disarmed, not merely ignored: fireDue() finds nothing to fire.
void TestRunModel::stopPerformsNothing()
{
    QSignalSpy fired(m_run.get(), &RunModel::fired);
    QSignalSpy stopped(m_run.get(), &RunModel::stopped);
    QVERIFY(m_run->start(countdown(1)));
    m_clock->advanceMs(30'000);
    m_run->stop();
    QCOMPARE(stopped.size(), 1);
    QVERIFY(!m_timer->isArmed());
    m_clock->advanceMs(60'000);
    QVERIFY(!m_timer->fireDue());
    QCOMPARE(fired.size(), 0);
    // false is the answer for having had nothing to stop; in alarmRingsUntilCancelled() the same
    // call returns true.
    QVERIFY(!m_run->cancel()); // nothing left to stop
}

void TestRunModel::alarmRingsUntilCancelled()
{
    // The window starts the alarm when an alarm run fires; the model then reports it until
    // someone (the small button, --cancel) stops it.
    connect(m_run.get(), &RunModel::fired, m_run.get(), [this](ActionKind action) {
        if (action == ActionKind::Alarm)
            m_run->startAlarm();
    });
    QSignalSpy stoppedRinging(m_run.get(), &RunModel::alarmStopped);
    QVERIFY(m_run->start(countdown(1, ActionKind::Alarm)));
    QCOMPARE(runUntilEnd(61'000), 60'000);
    QVERIFY(m_run->isAlarmRinging());
    const ScheduleStatus ringing = m_run->status();
    QVERIFY(!ringing.running);
    QVERIFY(ringing.alarmRinging);
    // The ringing is dated from the moment of firing, 12:01:30.4, milliseconds included.
    QCOMPARE(ringing.ringingSince, clickMoment().addSecs(60));
    // A new run may start while it rings; status then tells both, and cancel stops both.
    QVERIFY(m_run->start(countdown(2)));
    QVERIFY(m_run->status().running && m_run->status().alarmRinging);
    QVERIFY(m_run->cancel());
    QCOMPARE(stoppedRinging.size(), 1);
    QCOMPARE(m_run->status(), ScheduleStatus{});
    QVERIFY(!m_run->cancel());
}

// Changing the action must leave the deadline alone: the run still ends 60 s after its start, and
// fired carries the action in force at that moment, not the one the run was started with.
void TestRunModel::actionChangedDuringRun()
{
    QSignalSpy fired(m_run.get(), &RunModel::fired);
    QVERIFY(m_run->start(countdown(1)));
    m_run->setAction(ActionKind::Lock);
    QCOMPARE(m_run->status().action, u"锁定"_s);
    QCOMPARE(runUntilEnd(61'000), 60'000);
    QCOMPARE(fired.first().first().value<ActionKind>(), ActionKind::Lock);
}

// The times follow from one rule: a postponement moves the deadline, not the present moment. At
// 480 s of a ten-minute countdown 2 minutes are left; 10 more make 12, beyond the five-minute
// lead, and the run fires at 1,200 s. The status is 0 when it moved, 1 when nothing runs and 2
// when the amount is refused; a refused row keeps its first deadline.
void TestRunModel::postpone_data()
{
    QTest::addColumn<RunSchedule>("schedule");
    QTest::addColumn<qint64>("afterMs");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("remaining");   // shown at once; empty when refused
    QTest::addColumn<bool>("inReminder");     // with a lead of 5 minutes
    QTest::addColumn<qint64>("firesAfterMs"); // from the start; -1 when nothing runs
    // This local hides the helper at1210() within the function: the helper gives the moment, this
    // one a whole schedule aimed at it.
    const RunSchedule at1210 = atTime(QDateTime(QDate(2024, 5, 1), QTime(12, 10)));
    QTest::newRow("countdown") << countdown(10) << qint64(0) << qint64(10) << 0 << u"00:20:00"_s << false
                               << qint64(1'200'000);
    QTest::newRow("countdown leaves the reminder")
        << countdown(10) << qint64(480'000) << qint64(10) << 0 << u"00:12:00"_s << false << qint64(1'200'000);
    QTest::newRow("countdown stays in the reminder")
        << countdown(10) << qint64(540'000) << qint64(1) << 0 << u"00:02:00"_s << true << qint64(660'000);
    // 0.4 s are left, 60 s are added: 60.4 s, rounded up to 00:01:01.
    QTest::newRow("countdown at its last second")
        << countdown(10) << qint64(599'600) << qint64(1) << 0 << u"00:01:01"_s << true << qint64(660'000);
    // The deadline has come but the timer has not fired yet, so the run can still be moved:
    // nothing left plus one minute is 00:01:00.
    QTest::newRow("countdown at its deadline, unfired")
        << countdown(10) << qint64(600'000) << qint64(1) << 0 << u"00:01:00"_s << true << qint64(660'000);
    QTest::newRow("at-time") << at1210 << qint64(0) << qint64(10) << 0 << u"00:19:30"_s << false << qint64(1'169'600);
    QTest::newRow("at-time leaves the reminder")
        << at1210 << qint64(480'000) << qint64(10) << 0 << u"00:11:30"_s << false << qint64(1'169'600);
    QTest::newRow("at-time at its last second")
        << at1210 << qint64(569'000) << qint64(1) << 0 << u"00:01:01"_s << true << qint64(629'600);
    QTest::newRow("24 h") << countdown(60) << qint64(0) << qint64(24 * 60) << 0 << u"25:00:00"_s << false
                          << qint64(90'000'000);
    // 98 h and 119 min are 99:59:00, the last whole minute that fits in two digits of hours. One
    // minute more would be 100:00:00, so the next row is refused and stays at its 98 h, 352,800 s.
    QTest::newRow("up to 99:59:00") << countdown(98 * 60) << qint64(0) << qint64(119) << 0 << u"99:59:00"_s << false
                                    << qint64(359'940'000);
    QTest::newRow("past 99:59:59") << countdown(98 * 60) << qint64(0) << qint64(120) << 2 << QString() << false
                                   << qint64(352'800'000);
    QTest::newRow("0 min") << countdown(10) << qint64(0) << qint64(0) << 2 << QString() << false << qint64(600'000);
    QTest::newRow("25 h") << countdown(10) << qint64(0) << qint64(25 * 60) << 2 << QString() << false
                          << qint64(600'000);
    // A countdown of zero is refused by start(), which leaves the model idle for the postponement.
    QTest::newRow("nothing runs") << countdown(0) << qint64(0) << qint64(10) << 1 << QString() << false << qint64(-1);
}

// Each row runs with a five-minute reminder set, so that the tick sent out by postpone() also
// shows whether the overlay stays or goes. Accepted rows check the new time at once, in the tick
// and in the status; refused rows check that nothing moved. Both are then followed to the deadline
// that holds.
void TestRunModel::postpone()
{
    QFETCH(RunSchedule, schedule);
    QFETCH(qint64, afterMs);
    QFETCH(qint64, minutes);
    QFETCH(int, status);
    QFETCH(QString, remaining);
    QFETCH(bool, inReminder);
    QFETCH(qint64, firesAfterMs);
    TickOptions options;
    options.reminder = true;
    options.leadMinutes = 5;
    m_run->setOptions(options);
    QCOMPARE(m_run->start(schedule), firesAfterMs >= 0);
    // The clock jumps without firing the timer. That is what lets a row stand exactly on its
    // deadline with the run still alive.
    m_clock->advanceMs(afterMs);
    const ScheduleStatus before = m_run->status();
    // Created after the start, so it counts only what postpone() itself sends out.
    QSignalSpy ticked(m_run.get(), &RunModel::ticked);

    const InstanceAnswer answer = m_run->postpone(minutes);
    QCOMPARE(answer.status, status);
    QVERIFY(!answer.message.isEmpty());
    if (status == 2)
        QVERIFY2(answer.message.contains(minutes > 24 * 60 || minutes < 1 ? u"24 hours"_s : u"99:59:59"_s),
                 qPrintable(answer.message));
    if (status != 0) {
        QCOMPARE(m_run->status(), before);
        QCOMPARE(ticked.size(), 0);
    } else {
        // The digits, the overlay and the tray follow at once, and so does --status.
        QCOMPARE(ticked.size(), 1);
        const TickOutcome shown = ticked.first().first().value<TickOutcome>();
        QCOMPARE(shown.remainingText, remaining);
        QCOMPARE(shown.showOverlay, inReminder);
        QCOMPARE(ScheduleToMap(m_run->status()).value(u"remaining"_s).toString(), remaining);
        // Measured from the old deadline, not from the moment of asking.
        QCOMPARE(m_run->status().firesAt, before.firesAt.addSecs(minutes * 60));
    }
    // The inputs keep what the user asked for; the run fires at its deadline.
    QCOMPARE(m_run->schedule().target, schedule.target);
    QCOMPARE(m_run->schedule().length, schedule.length);
    if (firesAfterMs < 0)
        return;
    // Adding 999 before the whole-number division rounds up: 660,000 - 599,600 = 60,400 ms gives
    // 61,399 / 1,000 = 61. Refused rows carry their first deadline in firesAfterMs, so the same
    // line serves them.
    QCOMPARE(m_run->status().secondsLeft, (firesAfterMs - afterMs + 999) / 1000);
    // Ticking through a day of seconds would only slow the suite down.
    if (firesAfterMs <= 3'600'000)
        QCOMPARE(afterMs + runUntilEnd(firesAfterMs + 5000), firesAfterMs);
}

void TestRunModel::snoozeRingsAgain_data()
{
    QTest::addColumn<std::optional<RunSchedule>>("run");
    QTest::newRow("alone") << std::optional<RunSchedule>();
    QTest::newRow("beside a countdown") << std::optional(countdown(5));
    QTest::newRow("beside an at-time") << std::optional(atTime(QDateTime(QDate(2024, 5, 1), QTime(12, 10))));
}

// An alarm and a run live side by side in one model and share one timer. The alarm starts at
// 12:00:30.4; 250 ms later the run starts and the alarm is snoozed for a minute, so it has to ring
// again at 60,250 ms after the click, whatever the run does in between.
void TestRunModel::snoozeRingsAgain()
{
    QFETCH(std::optional<RunSchedule>, run);
    m_run->startAlarm();
    m_clock->advanceMs(250);
    if (run)
        QVERIFY(m_run->start(*run));
    QSignalSpy rang(m_run.get(), &RunModel::alarmStarted);
    QSignalSpy silenced(m_run.get(), &RunModel::alarmStopped);
    QCOMPARE(m_run->snooze(1).status, 0);
    QCOMPARE(silenced.size(), 1);
    QVERIFY(!m_run->isAlarmRinging());
    QVERIFY(m_run->status().alarmSnoozed);
    QCOMPARE(m_run->status().snoozeSecondsLeft, 60);
    QCOMPARE(m_run->snooze(1).status, 1); // it no longer rings
    // A postponement moves the run, never the alarm; with no run it has nothing to act on.
    QCOMPARE(m_run->postpone(10).status, run ? 0 : 1);
    QCOMPARE(m_run->status().snoozeSecondsLeft, 60);
    QCOMPARE(m_run->status().running, run.has_value());

    // The test waits for the signal and not for the end of a run, because beside a run the timer
    // wakes for ordinary ticks as well, and alone there is no run to end.
    QCOMPARE(advanceUntil([&rang] { return !rang.isEmpty(); }, 120'000), 60'000);
    QCOMPARE(rang.size(), 1);
    QVERIFY(m_run->isAlarmRinging());
    QVERIFY(!m_run->status().alarmSnoozed);
    QCOMPARE(m_run->status().ringingSince, clickMoment().addMSecs(60'250));
    // The run goes on, postponed; alone, nothing is left to wake for.
    QCOMPARE(m_run->isRunning(), run.has_value());
    QCOMPARE(m_timer->isArmed(), run.has_value());
    if (run)
        QCOMPARE(m_run->status().secondsLeft, run->countdown ? 14 * 60 : 18 * 60 + 30);

    // --cancel stops a snoozed alarm too.
    QCOMPARE(m_run->snooze(1).status, 0);
    QVERIFY(m_run->cancel());
    QCOMPARE(m_run->status(), ScheduleStatus{});
    QVERIFY(!m_timer->isArmed());
}

// The statuses mean what they do for postpone(): 1 when there is nothing to act on, 2 when the
// amount is out of range. 25 h are 1,500 minutes, over the 1,440 allowed.
void TestRunModel::snoozeRefused_data()
{
    QTest::addColumn<bool>("ringing");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<int>("status");
    QTest::newRow("nothing rings") << false << qint64(10) << 1;
    QTest::newRow("0 min") << true << qint64(0) << 2;
    QTest::newRow("25 h") << true << qint64(25 * 60) << 2;
}

void TestRunModel::snoozeRefused()
{
    QFETCH(bool, ringing);
    QFETCH(qint64, minutes);
    QFETCH(int, status);
    // A run goes beside it: a snooze never acts on the run.
    QVERIFY(m_run->start(countdown(10)));
    if (ringing)
        m_run->startAlarm();
    const ScheduleStatus before = m_run->status();
    const InstanceAnswer answer = m_run->snooze(minutes);
    QCOMPARE(answer.status, status);
    if (status == 2)
        QVERIFY2(answer.message.contains(u"24 hours"_s), qPrintable(answer.message));
    // Comparing the whole status covers the run beside it as well: its deadline, its action and
    // the ringing are all as they were.
    QCOMPARE(m_run->status(), before);
    QCOMPARE(m_run->isAlarmRinging(), ringing);
}

// Whether a minute's warning comes depends on the action, not on the kind of schedule. Where it
// does, it begins 60 s before the deadline: for 12:06 that is 12:05, 269.6 s after the click. A
// run of just one minute is inside it from the start.
void TestRunModel::warningMinute_data()
{
    QTest::addColumn<RunSchedule>("schedule");
    QTest::addColumn<qint64>("warnsAfterMs"); // -1: never
    QTest::addColumn<qint64>("firesAfterMs");
    QTest::newRow("关机 in 10 min") << countdown(10) << qint64(540'000) << qint64(600'000);
    QTest::newRow("关机 in 1 min: at once") << countdown(1) << qint64(0) << qint64(60'000);
    QTest::newRow("注销 at 12:06") << atTime(QDateTime(QDate(2024, 5, 1), QTime(12, 6)), ActionKind::LogOff)
                                   << qint64(269'600) << qint64(329'600);
    QTest::newRow("睡眠") << countdown(2, ActionKind::Sleep) << qint64(60'000) << qint64(120'000);
    QTest::newRow("闹铃") << countdown(2, ActionKind::Alarm) << qint64(-1) << qint64(120'000);
    QTest::newRow("关闭显示器") << countdown(2, ActionKind::MonitorOff) << qint64(-1) << qint64(120'000);
    QTest::newRow("锁定") << countdown(2, ActionKind::Lock) << qint64(-1) << qint64(120'000);
}

void TestRunModel::warningMinute()
{
    QFETCH(RunSchedule, schedule);
    QFETCH(qint64, warnsAfterMs);
    QFETCH(qint64, firesAfterMs);
    // One list shared by the three signals keeps their order, which separate spies could not show.
    // The connections come before start(), because a one-minute run warns during that call.
    QStringList events;
    connect(m_run.get(), &RunModel::warningStarted, this, [&] { events << u"warned"_s; });
    connect(m_run.get(), &RunModel::warningEnded, this, [&] { events << u"unwarned"_s; });
    connect(m_run.get(), &RunModel::fired, this, [&] { events << u"fired"_s; });
    QVERIFY(m_run->start(schedule));
    // A run that does not warn goes on to its end here, so warnedAt is then the whole time to the
    // firing and runUntilEnd() below adds 0. The sum therefore holds for both kinds of row.
    const qint64 warnedAt = advanceUntil([this] { return m_run->isWarning() || !m_run->isRunning(); }, firesAfterMs);
    if (warnsAfterMs >= 0) {
        QCOMPARE(warnedAt, warnsAfterMs);
        QCOMPARE(m_run->status().secondsLeft, (firesAfterMs - warnsAfterMs + 999) / 1000);
    }
    QCOMPARE(warnedAt + runUntilEnd(firesAfterMs), firesAfterMs);
    // The action goes out first; the warning closes after it.
    const QStringList expected =
        warnsAfterMs >= 0 ? QStringList{u"warned"_s, u"fired"_s, u"unwarned"_s} : QStringList{u"fired"_s};
    QCOMPARE(events, expected);
    QVERIFY(!m_run->isWarning());
}

// The column holds a function, so each way of leaving the warning is one row, and the test calls
// it without knowing which one it is. Only stopping and cancelling end the run itself.
void TestRunModel::warningEndsWithoutFiring_data()
{
    QTest::addColumn<std::function<void(RunModel &)>>("answer");
    QTest::addColumn<bool>("running");
    QTest::newRow("postponed 10 min") << std::function<void(RunModel &)>([](RunModel &run) { run.postpone(10); })
                                      << true;
    QTest::newRow("stopped") << std::function<void(RunModel &)>([](RunModel &run) { run.stop(); }) << false;
    QTest::newRow("cancelled") << std::function<void(RunModel &)>([](RunModel &run) { run.cancel(); }) << false;
    QTest::newRow("action changed to 锁定")
        << std::function<void(RunModel &)>([](RunModel &run) { run.setAction(ActionKind::Lock); }) << true;
}

void TestRunModel::warningEndsWithoutFiring()
{
    QFETCH(std::function<void(RunModel &)>, answer);
    QFETCH(bool, running);
    QSignalSpy started(m_run.get(), &RunModel::warningStarted);
    QSignalSpy ended(m_run.get(), &RunModel::warningEnded);
    QSignalSpy fired(m_run.get(), &RunModel::fired);
    QVERIFY(m_run->start(countdown(1)));
    QVERIFY(m_run->isWarning());
    m_clock->advanceMs(30'000);
    // A tick in the middle of the warning must leave it open, so that the end counted below comes
    // from the answer alone.
    QVERIFY(m_timer->fireDue());
    answer(*m_run);
    // Each of the answers closes the warning once. A second signal would have the listener close
    // what is already closed.
    QCOMPARE(ended.size(), 1);
    QVERIFY(!m_run->isWarning());
    QCOMPARE(m_run->isRunning(), running);
    // Ticks that follow do not warn again before the new last minute.
    m_clock->advanceMs(1000);
    // The result is not checked, since it depends on the row: stopped runs have left the timer
    // idle, while the others may have a wake due. Neither may bring a second warning.
    m_timer->fireDue();
    QCOMPARE(started.size(), 1);
    QCOMPARE(fired.size(), 0);
}

// The extra minute needs both a sleep past the deadline and an action that warns. A process that
// was only frozen fires on its first wake, as does an action without a warning, however long the
// machine slept. The two rows with a condition show that a latest moment follows the same split.
void TestRunModel::wakePastDeadline_data()
{
    QTest::addColumn<RunSchedule>("schedule");
    QTest::addColumn<bool>("asleep"); // false: the process was only frozen
    QTest::addColumn<qint64>("outMs");
    QTest::addColumn<bool>("warned"); // true: fires a minute after the wake
    const RunSchedule at1210 = atTime(QDateTime(QDate(2024, 5, 1), QTime(12, 10)));
    QTest::newRow("关机 countdown, slept past") << countdown(10) << true << qint64(3'600'000) << true;
    QTest::newRow("关机 at-time, slept past") << at1210 << true << qint64(3'600'000) << true;
    // 60 s awake and 540 s asleep add up to the 600 s of the countdown: the shortest absence in
    // these rows that still earns the warning minute.
    QTest::newRow("重启, slept past by a second")
        << countdown(10, ActionKind::Restart) << true << qint64(540'000) << true;
    QTest::newRow("休眠, slept past") << countdown(10, ActionKind::Hibernate) << true << qint64(3'600'000) << true;
    QTest::newRow("关机, frozen past") << countdown(10) << false << qint64(3'600'000) << false;
    QTest::newRow("锁定, slept past") << countdown(10, ActionKind::Lock) << true << qint64(3'600'000) << false;
    QTest::newRow("闹铃, slept past") << countdown(10, ActionKind::Alarm) << true << qint64(3'600'000) << false;
    QTest::newRow("关闭显示器, slept past")
        << countdown(10, ActionKind::MonitorOff) << true << qint64(3'600'000) << false;
    // A run that waits is woken by its latest moment as an at-time is.
    QTest::newRow("关机 on a condition, slept past its latest")
        << onCondition(ConditionKind::ProgramExits, ActionKind::PowerOff, at1210.target) << true << qint64(3'600'000)
        << true;
    QTest::newRow("锁定 on a condition, slept past its latest")
        << onCondition(ConditionKind::UserIdle, ActionKind::Lock, at1210.target) << true << qint64(3'600'000) << false;
}

void TestRunModel::wakePastDeadline()
{
    QFETCH(RunSchedule, schedule);
    QFETCH(bool, asleep);
    QFETCH(qint64, outMs);
    QFETCH(bool, warned);
    QSignalSpy fired(m_run.get(), &RunModel::fired);
    QVERIFY(m_run->start(schedule));
    // A minute of ticks awake, then the machine is away until past the deadline.
    advanceBy(60'000);
    // The two branches differ only in how the fake clock moves, so whatever the model learns of
    // the sleep it learns from its clocks.
    if (asleep)
        m_clock->sleepMs(outMs);
    else
        m_clock->advanceMs(outMs);
    // One overdue wake stands for the first moment after the absence. For a countdown or an
    // at-time it is the next tick; for a waiting run it is the wake armed for its latest moment.
    QVERIFY(m_timer->fireDue());
    if (!warned) {
        QCOMPARE(fired.size(), 1);
        QVERIFY(!m_run->wokePastDeadline());
        return;
    }
    QCOMPARE(fired.size(), 0);
    QVERIFY(m_run->isWarning());
    QVERIFY(m_run->wokePastDeadline());
    // A full minute counted from the wake, not the time left to the old deadline, which is already
    // behind.
    QCOMPARE(m_run->status().secondsLeft, 60);
    QCOMPARE(runUntilEnd(61'000), 60'000);
    QCOMPARE(fired.size(), 1);
}

// Each kind comes twice, once with an action that warns and once with one that does not, since
// what follows the condition depends on the action alone.
void TestRunModel::conditionMet_data()
{
    QTest::addColumn<ConditionKind>("kind");
    QTest::addColumn<ActionKind>("action");
    QTest::addColumn<bool>("warns");
    QTest::newRow("程序退出, 关机") << ConditionKind::ProgramExits << ActionKind::PowerOff << true;
    QTest::newRow("无人操作, 注销") << ConditionKind::UserIdle << ActionKind::LogOff << true;
    QTest::newRow("网络空闲, 睡眠") << ConditionKind::NetworkQuiet << ActionKind::Sleep << true;
    QTest::newRow("程序退出, 闹铃") << ConditionKind::ProgramExits << ActionKind::Alarm << false;
    QTest::newRow("无人操作, 关闭显示器") << ConditionKind::UserIdle << ActionKind::MonitorOff << false;
    QTest::newRow("网络空闲, 锁定") << ConditionKind::NetworkQuiet << ActionKind::Lock << false;
}

// Follows a run through its three states. It waits with nothing armed; once the watch reports, it
// either fires on the spot or counts down a last minute; then it ends with watch and timer idle.
// There is no latest moment here, so while waiting only the watch can move the run on.
void TestRunModel::conditionMet()
{
    QFETCH(ConditionKind, kind);
    QFETCH(ActionKind, action);
    QFETCH(bool, warns);
    FakeConditionWatch &watch = watchFor(kind);
    QSignalSpy progress(m_run.get(), &RunModel::conditionProgress);
    QSignalSpy met(m_run.get(), &RunModel::conditionMet);
    QSignalSpy warned(m_run.get(), &RunModel::warningStarted);
    QSignalSpy fired(m_run.get(), &RunModel::fired);
    const RunSchedule schedule = onCondition(kind, action);
    QVERIFY(m_run->start(schedule));
    QVERIFY(watch.isWatching());
    // The watch has to get the condition whole, as the user set it.
    QCOMPARE(watch.condition(), schedule.condition);

    // Waiting costs nothing: no tick is armed, and there is no moment to show.
    QVERIFY(m_run->isWaitingForCondition());
    QVERIFY(!m_timer->isArmed());
    QCOMPARE(progress.size(), 1);
    // The text is the fake watch's own and the same for each kind: the model passes on what the
    // watch says and does not word it itself.
    QCOMPARE(progress.first().first().toString(), u"等待 ffmpeg 退出"_s);
    const ScheduleStatus waiting = m_run->status();
    QVERIFY(waiting.running);
    QVERIFY(waiting.waiting);
    QCOMPARE(waiting.condition, kind);
    QCOMPARE(waiting.conditionTarget, ConditionTargetText(schedule.condition));
    QCOMPARE(waiting.progress, u"等待 ffmpeg 退出"_s);
    QVERIFY(!waiting.hasDeadline);
    QVERIFY(!waiting.firesAt.isValid());
    QVERIFY(!ScheduleToMap(waiting).contains(u"firesAt"_s));
    // Each new text reaches every entrance once.
    watch.setProgress(u"网速 12 KB/s，低于 50 KB/s 已 3:20/5:00"_s);
    // The same text again on purpose: the count goes from 1 to 2, not 3, so an unchanged text is
    // not sent out.
    watch.setProgress(u"网速 12 KB/s，低于 50 KB/s 已 3:20/5:00"_s);
    QCOMPARE(progress.size(), 2);
    QCOMPARE(m_run->conditionProgressText(), u"网速 12 KB/s，低于 50 KB/s 已 3:20/5:00"_s);
    QCOMPARE(m_run->status().progress, m_run->conditionProgressText());
    // An hour without the condition: not a tick, not a warning.
    m_clock->advanceMs(3'600'000);
    QVERIFY(!m_timer->fireDue());
    QCOMPARE(warned.size(), 0);
    QCOMPARE(fired.size(), 0);

    watch.meet();
    QCOMPARE(met.size(), 1);
    QVERIFY(!m_run->isWaitingForCondition());
    // Being met sends no further progress text; the listeners turn to the countdown or the firing
    // instead.
    QCOMPARE(progress.size(), 2);
    if (!warns) {
        // All of this has happened inside meet(): no wake was needed, and the timer was not armed
        // for one.
        QCOMPARE(fired.size(), 1);
        QCOMPARE(fired.first().first().value<ActionKind>(), action);
        QCOMPARE(warned.size(), 0);
        QVERIFY(!m_run->isRunning());
        QVERIFY(!m_timer->isArmed());
        QVERIFY(!watch.isWatching());
        return;
    }
    // The last minute of a clock run, from the moment it was met.
    QCOMPARE(warned.size(), 1);
    QVERIFY(m_run->isWarning());
    // Only the user's absence is watched on: input now means the user is back.
    QCOMPARE(watch.isWatching(), kind == ConditionKind::UserIdle);
    const ScheduleStatus counting = m_run->status();
    QVERIFY(!counting.waiting);
    QVERIFY(counting.hasDeadline);
    QVERIFY(counting.progress.isEmpty());
    QCOMPARE(counting.secondsLeft, 60);
    // Met an hour after the click, at 13:00:30.4, and a minute on from there. The status gives the
    // moment in whole seconds, without the 400 ms.
    QCOMPARE(counting.firesAt, QDateTime(QDate(2024, 5, 1), QTime(13, 1, 30)));
    QCOMPARE(ScheduleToMap(counting).value(u"remaining"_s).toString(), u"00:01:00"_s);
    QCOMPARE(runUntilEnd(61'000), 60'000);
    QCOMPARE(fired.size(), 1);
    QCOMPARE(fired.first().first().value<ActionKind>(), action);
    // For the user's absence the watch outlived the condition by a minute; the firing has to end
    // it, or later input would reach a run that is over.
    QVERIFY(!watch.isWatching());
    QVERIFY(!m_timer->isArmed());
}

void TestRunModel::userBackDuringWarning_data()
{
    QTest::addColumn<QDateTime>("latest");
    QTest::newRow("without a latest moment") << QDateTime();
    QTest::newRow("by 13:00") << QDateTime(QDate(2024, 5, 1), QTime(13, 0));
}

// The user goes, comes back 20 s into the warning and goes again. Coming back sends the run to
// waiting, with no part of the used minute kept. The second absence begins at 12:07:50.4, far
// before 13:00, so the latest moment has no say in the firing and both rows end alike.
void TestRunModel::userBackDuringWarning()
{
    QFETCH(QDateTime, latest);
    QSignalSpy progress(m_run.get(), &RunModel::conditionProgress);
    QSignalSpy warned(m_run.get(), &RunModel::warningStarted);
    QSignalSpy unwarned(m_run.get(), &RunModel::warningEnded);
    QSignalSpy fired(m_run.get(), &RunModel::fired);
    QVERIFY(m_run->start(onCondition(ConditionKind::UserIdle, ActionKind::PowerOff, latest)));
    // What must hold once the run has gone back to waiting: no deadline, the watch still on, and
    // the timer armed again for the latest moment or not at all. Leaving the countdown's wake
    // armed would tick a run that has nothing to count.
    const auto waitsAgain = [&] {
        QVERIFY(m_run->isWaitingForCondition());
        QVERIFY(!m_run->isWarning());
        QVERIFY(!m_run->status().hasDeadline);
        QVERIFY(m_userIdle->isWatching());
        // Asleep again until the latest moment's last minute, or for good.
        QCOMPARE(m_timer->isArmed(), latest.isValid());
        if (latest.isValid()) {
            QVERIFY(!m_timer->armedOnBootClock());
            // With 13:00 as the latest moment that is 12:59 on the wall clock, since this action
            // warns for a minute.
            QCOMPARE(m_timer->armedAt(), latest.addSecs(-60).toMSecsSinceEpoch());
        }
    };
    advanceBy(300'000);
    m_userIdle->meet();
    QCOMPARE(warned.size(), 1);
    advanceBy(20'000);
    // Set before lose(), so that the text is already there when the model turns back to it.
    m_userIdle->setProgress(u"无人操作 0/5 分钟"_s);
    m_userIdle->lose();
    QCOMPARE(unwarned.size(), 1);
    waitsAgain();
    // The text the user is back to, at once.
    QCOMPARE(progress.last().first().toString(), u"无人操作 0/5 分钟"_s);
    QCOMPARE(m_run->status().progress, u"无人操作 0/5 分钟"_s);
    advanceBy(120'000);
    QCOMPARE(fired.size(), 0);
    // Once more away: a whole new minute from then.
    m_userIdle->meet();
    QCOMPARE(warned.size(), 2);
    QCOMPARE(m_run->status().secondsLeft, 60);
    // 60 s and not the 40 s that were left when the user came back.
    QCOMPARE(runUntilEnd(61'000), 60'000);
    QCOMPARE(fired.size(), 1);
    // One end for the user's return, one after the firing: each warning is closed once.
    QCOMPARE(unwarned.size(), 2);
}

// Two moments compete: a minute after the condition is met, and the latest moment. The earlier one
// wins. Met at 300 s gives 360 s; met at 540 s would give 600 s, which is later than 569.6 s, so
// the latest holds. An action without a warning fires as soon as it is met.
void TestRunModel::latestComesFirst_data()
{
    QTest::addColumn<ActionKind>("action");
    QTest::addColumn<qint64>("metAfterMs");   // -1: never
    QTest::addColumn<qint64>("warnsAfterMs"); // -1: never
    QTest::addColumn<qint64>("firesAfterMs");
    // From 12:00:30.4 the latest, 12:10, is 569.6 s away; its last minute begins at 509.6 s.
    QTest::newRow("关机, never met") << ActionKind::PowerOff << qint64(-1) << qint64(509'600) << qint64(569'600);
    QTest::newRow("闹铃, never met") << ActionKind::Alarm << qint64(-1) << qint64(-1) << qint64(569'600);
    QTest::newRow("关机, met before the last minute")
        << ActionKind::PowerOff << qint64(300'000) << qint64(300'000) << qint64(360'000);
    // A minute and a second before the latest: the minute from then ends first.
    QTest::newRow("关机, met a second before the last minute")
        << ActionKind::PowerOff << qint64(508'600) << qint64(508'600) << qint64(568'600);
    QTest::newRow("关机, met inside the last minute: the latest holds")
        << ActionKind::PowerOff << qint64(540'000) << qint64(509'600) << qint64(569'600);
    QTest::newRow("闹铃, met before the latest")
        << ActionKind::Alarm << qint64(540'000) << qint64(-1) << qint64(540'000);
}

// Checks a row in three stretches: up to 1 ms before the first event, where the run must still be
// asleep; to the moment the condition is met, if the row has one; and to 5 s past the expected
// firing, where everything must be over and idle.
void TestRunModel::latestComesFirst()
{
    QFETCH(ActionKind, action);
    QFETCH(qint64, metAfterMs);
    QFETCH(qint64, warnsAfterMs);
    QFETCH(qint64, firesAfterMs);
    const qint64 startBootMs = m_clock->bootMs();
    qint64 warnedAfterMs = -1;
    qint64 firedAfterMs = -1;
    // Connected before the start and read off the boot clock, so the moments count from the same
    // zero as the columns.
    connect(m_run.get(), &RunModel::warningStarted, this, [&] {
        if (warnedAfterMs < 0)
            warnedAfterMs = m_clock->bootMs() - startBootMs;
    });
    connect(m_run.get(), &RunModel::fired, this, [&] { firedAfterMs = m_clock->bootMs() - startBootMs; });
    QSignalSpy wakes(m_timer.get(), &WakeTimer::woke);
    QSignalSpy warned(m_run.get(), &RunModel::warningStarted);
    QSignalSpy unwarned(m_run.get(), &RunModel::warningEnded);
    QSignalSpy fired(m_run.get(), &RunModel::fired);
    QVERIFY(m_run->start(onCondition(ConditionKind::NetworkQuiet, action, at1210())));
    // While it waits, one wake at the latest moment's last minute (at the moment itself for the
    // alarm), on the wall clock as an at-time's: never a tick a second.
    QVERIFY(m_timer->isArmed());
    QVERIFY(!m_timer->armedOnBootClock());
    QCOMPARE(m_timer->armedAt(), at1210().addSecs(ActionWarns(action) ? -60 : 0).toMSecsSinceEpoch());
    QVERIFY(!m_run->status().hasDeadline);
    QCOMPARE(m_run->status().latest, at1210());
    qint64 firstMs = firesAfterMs;
    // The first event is the earliest of being met, warning and firing. The -1 of a row without
    // one must be left out, or it would win the comparison.
    for (const qint64 ms : {metAfterMs, warnsAfterMs}) {
        if (ms >= 0)
            firstMs = qMin(firstMs, ms);
    }
    advanceBy(firstMs - 1);
    QCOMPARE(wakes.size(), 0);
    QVERIFY(m_run->isWaitingForCondition());
    if (metAfterMs >= 0) {
        // Makes up for the 1 ms held back, so that the condition is met at exactly metAfterMs from
        // the start. For 540'000 with a warning at 509'600: 509,599 + 30,401.
        advanceBy(metAfterMs - firstMs + 1);
        m_networkQuiet->meet();
        // For this kind the watch ends with the condition, even when it is met inside the latest
        // moment's own warning.
        QVERIFY(!m_networkQuiet->isWatching());
    }
    // The length is worked out from the time already passed, so the walk ends at the same moment
    // whether or not the row had a condition met on the way.
    advanceBy(firesAfterMs + 5000 - (m_clock->bootMs() - startBootMs));
    QCOMPARE(warnedAfterMs, warnsAfterMs);
    QCOMPARE(firedAfterMs, firesAfterMs);
    QCOMPARE(fired.size(), 1);
    QCOMPARE(fired.first().first().value<ActionKind>(), action);
    // One warning, whichever came first, closed once after the action.
    QCOMPARE(warned.size(), warnsAfterMs >= 0 ? 1 : 0);
    QCOMPARE(unwarned.size(), warned.size());
    QVERIFY(!m_run->isRunning());
    QVERIFY(!m_networkQuiet->isWatching());
    QVERIFY(!m_timer->isArmed());
}

// Only a deadline can be moved, so a run that merely waits refuses with status 2, even when it has
// a latest moment. Met at 60 s the deadline is 120 s, and ten minutes more give 720 s. In the
// warning of 12:10 it is the latest moment that moves, from 569.6 s to 1,169.6 s.
void TestRunModel::postponeOnCondition_data()
{
    QTest::addColumn<RunSchedule>("schedule");
    QTest::addColumn<qint64>("metAfterMs"); // -1: never
    QTest::addColumn<qint64>("postponeAfterMs");
    QTest::addColumn<int>("status");
    QTest::addColumn<qint64>("firesAfterMs"); // -1: waits on
    QTest::addColumn<bool>("watching");       // after the answer
    const RunSchedule exits = onCondition(ConditionKind::ProgramExits);
    const RunSchedule idle = onCondition(ConditionKind::UserIdle);
    const RunSchedule exitsBy1210 = onCondition(ConditionKind::ProgramExits, ActionKind::PowerOff, at1210());
    QTest::newRow("waiting") << exits << qint64(-1) << qint64(60'000) << 2 << qint64(-1) << true;
    QTest::newRow("waiting, before the latest's last minute")
        << exitsBy1210 << qint64(-1) << qint64(300'000) << 2 << qint64(569'600) << true;
    // The latest moment's warning is a warning like any: it moves, and the condition may still come.
    QTest::newRow("waiting, in the latest's warning")
        << exitsBy1210 << qint64(-1) << qint64(540'000) << 0 << qint64(1'169'600) << true;
    // The condition is not watched again: input after it cannot undo the postponed deadline.
    QTest::newRow("无人操作 met") << idle << qint64(60'000) << qint64(90'000) << 0 << qint64(720'000) << false;
    QTest::newRow("程序退出 met") << exits << qint64(60'000) << qint64(90'000) << 0 << qint64(720'000) << false;
}

void TestRunModel::postponeOnCondition()
{
    QFETCH(RunSchedule, schedule);
    QFETCH(qint64, metAfterMs);
    QFETCH(qint64, postponeAfterMs);
    QFETCH(int, status);
    QFETCH(qint64, firesAfterMs);
    QFETCH(bool, watching);
    FakeConditionWatch &watch = watchFor(schedule.condition.kind);
    QVERIFY(m_run->start(schedule));
    if (metAfterMs >= 0) {
        advanceBy(metAfterMs);
        watch.meet();
    }
    // Both columns count from the start, so the time already walked is taken off; qMax turns the
    // -1 of a condition that is not met into 0.
    advanceBy(postponeAfterMs - qMax<qint64>(metAfterMs, 0));
    const ScheduleStatus before = m_run->status();
    QSignalSpy unwarned(m_run.get(), &RunModel::warningEnded);

    const InstanceAnswer answer = m_run->postpone(10);
    QCOMPARE(answer.status, status);
    QCOMPARE(watch.isWatching(), watching);
    if (status != 0) {
        QCOMPARE(answer.message, PostponeWhileWaitingText());
        QCOMPARE(m_run->status(), before);
    } else {
        // The message names the moment the run now acts at.
        const QDateTime firesAt = clickMoment().addMSecs(firesAfterMs);
        QVERIFY2(answer.message.contains(FormatDateTime(firesAt, DateTimePattern::DateTimeSecond)),
                 qPrintable(answer.message));
        // Ten more minutes put the run outside its last minute, so the open warning has to close.
        QCOMPARE(unwarned.size(), 1);
        // After a met condition this checks that the user's return no longer counts: the run keeps
        // its postponed deadline and does not go back to waiting. For a condition still awaited,
        // losing it changes nothing.
        watch.lose();
        QVERIFY(!m_run->isWarning());
        QCOMPARE(m_run->isWaitingForCondition(), metAfterMs < 0);
    }
    // Waiting without a latest moment has no end to run to, so an idle timer is all there is to
    // check. The refused row with a latest moment goes on below and still fires at 12:10.
    if (firesAfterMs < 0) {
        QVERIFY(!m_timer->isArmed());
        return;
    }
    QCOMPARE(postponeAfterMs + runUntilEnd(firesAfterMs), firesAfterMs);
}

// The new latest moment has to be kept apart from the one in the schedule, which the run could
// fall back on when it returns to waiting. Postponed at 540 s, met at 900 s with a deadline of 960
// s, lost at 930 s: the run must then wait for 12:20, 1,169.6 s from the start.
void TestRunModel::postponedLatestHolds()
{
    // Postponed in the warning of 12:10, the run waits on until 12:20 at the latest; the user
    // away and back in the meantime does not bring 12:10 back.
    QSignalSpy fired(m_run.get(), &RunModel::fired);
    QVERIFY(m_run->start(onCondition(ConditionKind::UserIdle, ActionKind::PowerOff, at1210())));
    advanceBy(540'000);
    QVERIFY(m_run->isWarning());
    QCOMPARE(m_run->postpone(10).status, 0);
    QCOMPARE(m_run->status().latest, at1210().addSecs(600));
    advanceBy(360'000);
    m_userIdle->meet();
    advanceBy(30'000);
    m_userIdle->lose();
    QVERIFY(m_run->isWaitingForCondition());
    QVERIFY(!m_run->isWarning());
    QCOMPARE(m_run->status().latest, at1210().addSecs(600));
    QCOMPARE(930'000 + runUntilEnd(600'000), qint64(1'169'600));
    QCOMPARE(fired.size(), 1);
}

// Stops a run in each state a condition can bring it to: waiting, in the minute after the
// condition was met, and in the latest moment's warning, which is open at 540 s because it began
// at 509.6 s.
void TestRunModel::stopEndsTheWatch_data()
{
    QTest::addColumn<RunSchedule>("schedule");
    QTest::addColumn<qint64>("metAfterMs"); // -1: never
    QTest::addColumn<qint64>("stopAfterMs");
    QTest::addColumn<std::function<void(RunModel &)>>("answer");
    QTest::addColumn<bool>("warning"); // when the answer comes
    const std::function<void(RunModel &)> stop = [](RunModel &run) {
        run.stop();
    };
    // Here the answer itself is checked too: cancel() must report that it stopped something, also
    // for a run that only waits.
    const std::function<void(RunModel &)> cancel = [](RunModel &run) {
        QVERIFY(run.cancel());
    };
    const RunSchedule idle = onCondition(ConditionKind::UserIdle);
    QTest::newRow("waiting, stopped") << idle << qint64(-1) << qint64(60'000) << stop << false;
    QTest::newRow("waiting, --cancel") << onCondition(ConditionKind::NetworkQuiet) << qint64(-1) << qint64(60'000)
                                       << cancel << false;
    // The warning's "取消" stops the run.
    QTest::newRow("无人操作 met, 取消") << idle << qint64(60'000) << qint64(90'000) << stop << true;
    QTest::newRow("程序退出 met, --cancel")
        << onCondition(ConditionKind::ProgramExits) << qint64(60'000) << qint64(90'000) << cancel << true;
    QTest::newRow("the latest's warning, 取消") << onCondition(ConditionKind::UserIdle, ActionKind::Restart, at1210())
                                                << qint64(-1) << qint64(540'000) << stop << true;
}

// Ends the run, then keeps talking through the watch it used. The model has to let go of both the
// watch and the timer, and must also take no notice of a report that still arrives.
void TestRunModel::stopEndsTheWatch()
{
    QFETCH(RunSchedule, schedule);
    QFETCH(qint64, metAfterMs);
    QFETCH(qint64, stopAfterMs);
    QFETCH(std::function<void(RunModel &)>, answer);
    QFETCH(bool, warning);
    FakeConditionWatch &watch = watchFor(schedule.condition.kind);
    QSignalSpy met(m_run.get(), &RunModel::conditionMet);
    QSignalSpy progress(m_run.get(), &RunModel::conditionProgress);
    QSignalSpy stopped(m_run.get(), &RunModel::stopped);
    QSignalSpy unwarned(m_run.get(), &RunModel::warningEnded);
    QSignalSpy fired(m_run.get(), &RunModel::fired);
    QVERIFY(m_run->start(schedule));
    if (metAfterMs >= 0) {
        advanceBy(metAfterMs);
        watch.meet();
    }
    advanceBy(stopAfterMs - qMax<qint64>(metAfterMs, 0));
    QCOMPARE(m_run->isWarning(), warning);

    answer(*m_run);
    QCOMPARE(stopped.size(), 1);
    QCOMPARE(unwarned.size(), warning ? 1 : 0);
    QVERIFY(!m_run->isRunning());
    QVERIFY(!watch.isWatching());
    QVERIFY(!m_timer->isArmed());
    QCOMPARE(m_run->status(), ScheduleStatus{});
    // Whatever the watch still says reaches no run.
    const qsizetype metBefore = met.size();
    const qsizetype progressBefore = progress.size();
    watch.setProgress(u"等待 ffmpeg 退出 (2)"_s);
    watch.meet();
    watch.lose();
    // With nothing armed this is one step, so a whole day costs no more than a second.
    advanceBy(24 * 3'600'000);
    QCOMPARE(met.size(), metBefore);
    QCOMPARE(progress.size(), progressBefore);
    QCOMPARE(fired.size(), 0);
    QVERIFY(!m_run->isRunning());
}

// The refusals come from three places: the condition's own values, the watch for its kind, missing
// or unavailable, and the system when the watch is started. The columns keep the last two apart
// because the third becomes known only during start(). An empty refusal marks the rows that start.
void TestRunModel::conditionRefused_data()
{
    QTest::addColumn<RunSchedule>("schedule");
    QTest::addColumn<QString>("unavailable");  // the watch's reason for the whole kind
    QTest::addColumn<QString>("startRefusal"); // the watch's refusal of this condition
    QTest::addColumn<bool>("watched");         // false: no watch for any kind
    QTest::addColumn<QString>("refusal");      // empty: started
    // Begins with a condition that would be accepted and changes one thing, so that the refusal
    // can have no other cause.
    const auto with = [](ConditionKind kind, const std::function<void(RunCondition &)> &change) {
        RunCondition condition = conditionOf(kind);
        change(condition);
        return onCondition(condition);
    };
    const QString program = u"请选择要等待退出的程序！"_s;
    const QString idle = u"无人操作的时间须在1分钟到24小时之间！"_s;
    QTest::newRow("程序退出 without a program")
        << with(ConditionKind::ProgramExits, [](RunCondition &c) { c.program.clear(); }) << QString() << QString()
        << true << program;
    QTest::newRow("程序退出, a blank name")
        << with(ConditionKind::ProgramExits, [](RunCondition &c) { c.program = u"  "_s; }) << QString() << QString()
        << true << program;
    // The name is still ffmpeg, yet a negative id is refused all the same: a name does not make up
    // for it.
    QTest::newRow("程序退出, a negative id") << with(ConditionKind::ProgramExits, [](RunCondition &c) { c.pid = -5; })
                                             << QString() << QString() << true << program;
    QTest::newRow("无人操作 59 s") << with(ConditionKind::UserIdle, [](RunCondition &c) { c.seconds = 59; })
                                   << QString() << QString() << true << idle;
    // 86,401 s, one over the upper limit, as the 59 s above are one under the lower.
    QTest::newRow("无人操作 24 h 1 s") << with(ConditionKind::UserIdle,
                                               [](RunCondition &c) { c.seconds = 24 * 3600 + 1; })
                                       << QString() << QString() << true << idle;
    QTest::newRow("网络空闲 0 KB/s") << with(ConditionKind::NetworkQuiet, [](RunCondition &c) { c.rateKiBps = 0; })
                                     << QString() << QString() << true << u"网速须在1 KB/s到1048576 KB/s之间！"_s;
    QTest::newRow("网络空闲 1048577 KB/s")
        << with(ConditionKind::NetworkQuiet, [](RunCondition &c) { c.rateKiBps = 1024 * 1024 + 1; }) << QString()
        << QString() << true << u"网速须在1 KB/s到1048576 KB/s之间！"_s;
    QTest::newRow("网络空闲 for 0 s") << with(ConditionKind::NetworkQuiet, [](RunCondition &c) { c.seconds = 0; })
                                      << QString() << QString() << true << u"网络空闲的时间须在1分钟到24小时之间！"_s;
    QTest::newRow("no watch for the kind")
        << onCondition(ConditionKind::UserIdle) << QString() << QString() << false << ConditionUnavailableText();
    QTest::newRow("the kind unavailable here")
        << onCondition(ConditionKind::UserIdle) << u"此会话没有无人操作的来源！"_s << QString() << true
        << u"此会话没有无人操作的来源！"_s;
    QTest::newRow("the system refuses: no such process")
        << onCondition(ConditionKind::ProgramExits) << QString() << u"没有这个进程！"_s << true << u"没有这个进程！"_s;
    // The latest moment is judged as an at-time target: 5 whole minutes ahead.
    QTest::newRow("by 12:05: too soon") << onCondition(ConditionKind::ProgramExits, ActionKind::PowerOff,
                                                       QDateTime(QDate(2024, 5, 1), QTime(12, 5)))
                                        << QString() << QString() << true << LatestTooSoonText();
    QTest::newRow("by 11:00: passed") << onCondition(ConditionKind::ProgramExits, ActionKind::PowerOff,
                                                     QDateTime(QDate(2024, 5, 1), QTime(11, 0)))
                                      << QString() << QString() << true << LatestTooSoonText();
    QTest::newRow("by 12:06: started") << onCondition(ConditionKind::ProgramExits, ActionKind::PowerOff,
                                                      QDateTime(QDate(2024, 5, 1), QTime(12, 6)))
                                       << QString() << QString() << true << QString();
    // A process id is enough without a name.
    QTest::newRow("程序退出 by id: started") << with(ConditionKind::ProgramExits, [](RunCondition &c) {
        c.program.clear();
        c.pid = 4711;
    }) << QString() << QString() << true << QString();
}

void TestRunModel::conditionRefused()
{
    QFETCH(RunSchedule, schedule);
    QFETCH(QString, unavailable);
    QFETCH(QString, startRefusal);
    QFETCH(bool, watched);
    QFETCH(QString, refusal);
    if (!watched)
        makeRun({});
    FakeConditionWatch &watch = watchFor(schedule.condition.kind);
    watch.setUnavailable(unavailable);
    watch.refuseStarts(startRefusal);
    QSignalSpy started(m_run.get(), &RunModel::started);
    QSignalSpy progress(m_run.get(), &RunModel::conditionProgress);
    // What the system says is known only at the start.
    QCOMPARE(m_run->refusal(schedule), startRefusal.isEmpty() ? refusal : QString());
    QCOMPARE(m_run->accepts(schedule), refusal.isEmpty() || !startRefusal.isEmpty());

    QString told;
    QCOMPARE(m_run->start(schedule, &told), refusal.isEmpty());
    QCOMPARE(told, refusal);
    if (refusal.isEmpty()) {
        QVERIFY(watch.isWatching());
        QVERIFY(m_run->isWaitingForCondition());
        return;
    }
    QCOMPARE(started.size(), 0);
    QCOMPARE(progress.size(), 0);
    QVERIFY(!m_run->isRunning());
    // A refused schedule is not kept: schedule() and status() are those of a model that was not
    // asked to start anything.
    QCOMPARE(m_run->schedule(), RunSchedule{});
    QCOMPARE(m_run->status(), ScheduleStatus{});
    QVERIFY(!m_timer->isArmed());
    QVERIFY(!watch.isWatching());
    // Only a condition the run accepts goes to the system.
    QCOMPARE(watch.starts(), startRefusal.isEmpty() ? 0 : 1);
    // Asked after the count of starts, since it may reach the watch again. It also leaves out the
    // place for the reason, which is optional.
    QVERIFY(!m_run->start(schedule));
}

void TestRunModel::metAtItsStart_data()
{
    QTest::addColumn<ActionKind>("action");
    QTest::newRow("关机") << ActionKind::PowerOff;
    QTest::newRow("锁定") << ActionKind::Lock;
}

// The watch reports from inside start(), before the call has returned. The run has to be ready for
// that by then: it still announces its start once, and for an action without a warning it has
// already fired when start() answers true.
void TestRunModel::metAtItsStart()
{
    QFETCH(ActionKind, action);
    // The user has been away long enough when the run starts: a watch may say so at once.
    m_userIdle->meetOnStart();
    QSignalSpy started(m_run.get(), &RunModel::started);
    QSignalSpy met(m_run.get(), &RunModel::conditionMet);
    QSignalSpy fired(m_run.get(), &RunModel::fired);
    QVERIFY(m_run->start(onCondition(ConditionKind::UserIdle, action)));
    QCOMPARE(started.size(), 1);
    QCOMPARE(met.size(), 1);
    QVERIFY(!m_run->isWaitingForCondition());
    // No clock has moved so far, so this firing belongs to the start itself.
    if (!ActionWarns(action)) {
        QCOMPARE(fired.size(), 1);
        return;
    }
    QVERIFY(m_run->isWarning());
    QCOMPARE(runUntilEnd(61'000), 60'000);
    QCOMPARE(fired.size(), 1);
}

// The wake for 12:10 depends on the action: a minute early for one that warns, at the moment
// itself for one that does not. Changing the action while waiting therefore has to arm the timer
// anew, or the first row would get its warning too late.
void TestRunModel::actionChangedWhileWaiting_data()
{
    QTest::addColumn<ActionKind>("from");
    QTest::addColumn<ActionKind>("to");
    QTest::addColumn<qint64>("warnsAfterMs"); // -1: never
    QTest::newRow("闹铃 to 关机: the latest's warning comes")
        << ActionKind::Alarm << ActionKind::PowerOff << qint64(509'600);
    QTest::newRow("关机 to 锁定: no warning") << ActionKind::PowerOff << ActionKind::Lock << qint64(-1);
}

void TestRunModel::actionChangedWhileWaiting()
{
    QFETCH(ActionKind, from);
    QFETCH(ActionKind, to);
    QFETCH(qint64, warnsAfterMs);
    QSignalSpy fired(m_run.get(), &RunModel::fired);
    QVERIFY(m_run->start(onCondition(ConditionKind::ProgramExits, from, at1210())));
    advanceBy(60'000);
    m_run->setAction(to);
    // Counts from the change at 60 s, hence the 60'000 added below. Without a warning it runs to
    // the end, 509,600 ms on, and the second walk adds 0.
    const qint64 warnedAt = advanceUntil([this] { return m_run->isWarning() || !m_run->isRunning(); }, 600'000);
    if (warnsAfterMs >= 0)
        QCOMPARE(60'000 + warnedAt, warnsAfterMs);
    QCOMPARE(60'000 + warnedAt + runUntilEnd(600'000), qint64(569'600));
    QCOMPARE(fired.size(), 1);
    QCOMPARE(fired.first().first().value<ActionKind>(), to);
}

// New options must reach a run that is asleep. Its wake stands at 12:10, and a five-minute lead
// has to bring it forward to 12:05, 269.6 s after the click; if the timer were not armed again,
// the reminder would be slept through.
void TestRunModel::reminderSetWhileWaiting()
{
    // The alarm by 12:10 wakes only at its moment, until a 5-minute reminder is set.
    QVERIFY(m_run->start(onCondition(ConditionKind::ProgramExits, ActionKind::Alarm, at1210())));
    const qint64 startBootMs = m_clock->bootMs();
    qint64 tickedAfterMs = -1;
    connect(m_run.get(), &RunModel::ticked, this, [&] {
        // Only the first tick is kept. A tick sent by setOptions() itself would show here as
        // 60,000 instead.
        if (tickedAfterMs < 0)
            tickedAfterMs = m_clock->bootMs() - startBootMs;
    });
    advanceBy(60'000);
    TickOptions options;
    options.reminder = true;
    options.leadMinutes = 5;
    m_run->setOptions(options);
    // The result is not needed: if the timer goes idle or no tick comes, tickedAfterMs is still -1
    // and the comparison fails.
    advanceUntil([&] { return tickedAfterMs >= 0; }, 600'000);
    QCOMPARE(tickedAfterMs, qint64(269'600));
}

// Runs on a QCoreApplication, so the test needs no display. The class with Q_OBJECT lives in a
// .cpp file, which is why the generated .moc is included at the end.
QTEST_GUILESS_MAIN(TestRunModel)
#include "tst_runmodel.moc"
