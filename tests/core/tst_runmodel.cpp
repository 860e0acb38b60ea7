// The run model on a fake clock: start, stop, firing, the alarm it leaves ringing, the action
// changed during a run, the status every entrance reads, in both kinds of schedule, the warning
// minute, and a deadline the machine slept through.
#include "RunModel.h"
#include "TestSupport.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <optional>

using namespace Qt::StringLiterals;
using namespace veltrano;
using namespace veltrano::test;

Q_DECLARE_METATYPE(veltrano::RunSchedule)
Q_DECLARE_METATYPE(std::optional<veltrano::RunSchedule>)
Q_DECLARE_METATYPE(std::function<void(veltrano::RunModel &)>)

namespace {

// 12:00:30.4 on the wall clock: off the whole second, as a user's click is.
QDateTime clickMoment()
{
    return QDateTime(QDate(2024, 5, 1), QTime(12, 0, 30, 400));
}

RunSchedule countdown(int minutes, ActionKind action = ActionKind::PowerOff)
{
    return {action, true, {minutes / 60, minutes % 60}, {}};
}

RunSchedule atTime(const QDateTime &target, ActionKind action = ActionKind::PowerOff)
{
    return {action, false, {}, target};
}

} // namespace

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

private:
    // Moves the clocks from one armed moment to the next, firing the timer, until done() holds
    // or limitMs has passed; the milliseconds it took, -1 if the timer went idle first.
    qint64 advanceUntil(const std::function<bool()> &done, qint64 limitMs);
    qint64 runUntilEnd(qint64 limitMs)
    {
        return advanceUntil([this] { return !m_run->isRunning(); }, limitMs);
    }

    std::unique_ptr<FakeClock> m_clock;
    std::unique_ptr<FakeWakeTimer> m_timer;
    std::unique_ptr<RunModel> m_run;
};

void TestRunModel::init()
{
    m_clock = std::make_unique<FakeClock>();
    m_clock->setNow(clickMoment());
    m_timer = std::make_unique<FakeWakeTimer>(*m_clock);
    m_run = std::make_unique<RunModel>(*m_clock, m_timer.get());
    connect(m_timer.get(), &WakeTimer::woke, m_run.get(), &RunModel::tick);
}

qint64 TestRunModel::advanceUntil(const std::function<bool()> &done, qint64 limitMs)
{
    qint64 passed = 0;
    while (!done() && passed < limitMs) {
        // Jump to the armed moment: the timer never fires early, and the model re-arms itself.
        const qint64 armedAt = m_timer->armedAt();
        const qint64 now = m_timer->armedOnBootClock() ? m_clock->bootMs() : m_clock->now().toMSecsSinceEpoch();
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
    QTest::newRow("countdown 1 h less 60 min") << RunSchedule{ActionKind::PowerOff, true, {1, -60}, {}} << false;
    QTest::newRow("at 12:06, now 12:00:30") << atTime(clickMoment().addSecs(330).addMSecs(-400)) << true;
    QTest::newRow("at 12:05, now 12:00:30") << atTime(clickMoment().addSecs(270).addMSecs(-400)) << false;
    QTest::newRow("at-time without a target") << atTime({}) << false;
}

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
    QCOMPARE(runUntilEnd(expectedMs + 5000), expectedMs);
    QCOMPARE(fired.size(), 1);
    QCOMPARE(fired.first().first().value<ActionKind>(), ActionKind::PowerOff);
    QVERIFY(fired.first().at(1).value<TickOutcome>().fire);
    // Fired, not stopped by someone; the timer is idle afterwards.
    QCOMPARE(stopped.size(), 0);
    QVERIFY(!m_run->isRunning());
    QVERIFY(!m_timer->isArmed());
    QVERIFY(!ticked.isEmpty());
    QVERIFY(!ticked.last().first().value<TickOutcome>().fire);
    QCOMPARE(m_run->status(), ScheduleStatus{});
}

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
    QCOMPARE(ringing.ringingSince, clickMoment().addSecs(60));
    // A new run may start while it rings; status then tells both, and cancel stops both.
    QVERIFY(m_run->start(countdown(2)));
    QVERIFY(m_run->status().running && m_run->status().alarmRinging);
    QVERIFY(m_run->cancel());
    QCOMPARE(stoppedRinging.size(), 1);
    QCOMPARE(m_run->status(), ScheduleStatus{});
    QVERIFY(!m_run->cancel());
}

void TestRunModel::actionChangedDuringRun()
{
    QSignalSpy fired(m_run.get(), &RunModel::fired);
    QVERIFY(m_run->start(countdown(1)));
    m_run->setAction(ActionKind::Lock);
    QCOMPARE(m_run->status().action, u"锁定"_s);
    QCOMPARE(runUntilEnd(61'000), 60'000);
    QCOMPARE(fired.first().first().value<ActionKind>(), ActionKind::Lock);
}

void TestRunModel::postpone_data()
{
    QTest::addColumn<RunSchedule>("schedule");
    QTest::addColumn<qint64>("afterMs");
    QTest::addColumn<qint64>("minutes");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("remaining");   // shown at once; empty when refused
    QTest::addColumn<bool>("inReminder");     // with a lead of 5 minutes
    QTest::addColumn<qint64>("firesAfterMs"); // from the start; -1 when nothing runs
    const RunSchedule at1210 = atTime(QDateTime(QDate(2024, 5, 1), QTime(12, 10)));
    QTest::newRow("countdown") << countdown(10) << qint64(0) << qint64(10) << 0 << u"00:20:00"_s << false
                               << qint64(1'200'000);
    QTest::newRow("countdown leaves the reminder")
        << countdown(10) << qint64(480'000) << qint64(10) << 0 << u"00:12:00"_s << false << qint64(1'200'000);
    QTest::newRow("countdown stays in the reminder")
        << countdown(10) << qint64(540'000) << qint64(1) << 0 << u"00:02:00"_s << true << qint64(660'000);
    QTest::newRow("countdown at its last second")
        << countdown(10) << qint64(599'600) << qint64(1) << 0 << u"00:01:01"_s << true << qint64(660'000);
    QTest::newRow("countdown at its deadline, unfired")
        << countdown(10) << qint64(600'000) << qint64(1) << 0 << u"00:01:00"_s << true << qint64(660'000);
    QTest::newRow("at-time") << at1210 << qint64(0) << qint64(10) << 0 << u"00:19:30"_s << false << qint64(1'169'600);
    QTest::newRow("at-time leaves the reminder")
        << at1210 << qint64(480'000) << qint64(10) << 0 << u"00:11:30"_s << false << qint64(1'169'600);
    QTest::newRow("at-time at its last second")
        << at1210 << qint64(569'000) << qint64(1) << 0 << u"00:01:01"_s << true << qint64(629'600);
    QTest::newRow("24 h") << countdown(60) << qint64(0) << qint64(24 * 60) << 0 << u"25:00:00"_s << false
                          << qint64(90'000'000);
    QTest::newRow("up to 99:59:00") << countdown(98 * 60) << qint64(0) << qint64(119) << 0 << u"99:59:00"_s << false
                                    << qint64(359'940'000);
    QTest::newRow("past 99:59:59") << countdown(98 * 60) << qint64(0) << qint64(120) << 2 << QString() << false
                                   << qint64(352'800'000);
    QTest::newRow("0 min") << countdown(10) << qint64(0) << qint64(0) << 2 << QString() << false << qint64(600'000);
    QTest::newRow("25 h") << countdown(10) << qint64(0) << qint64(25 * 60) << 2 << QString() << false
                          << qint64(600'000);
    QTest::newRow("nothing runs") << countdown(0) << qint64(0) << qint64(10) << 1 << QString() << false << qint64(-1);
}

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
    m_clock->advanceMs(afterMs);
    const ScheduleStatus before = m_run->status();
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
        QCOMPARE(m_run->status().firesAt, before.firesAt.addSecs(minutes * 60));
    }
    // The inputs keep what the user asked for; the run fires at its deadline.
    QCOMPARE(m_run->schedule().target, schedule.target);
    QCOMPARE(m_run->schedule().length, schedule.length);
    if (firesAfterMs < 0)
        return;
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
    QCOMPARE(m_run->status(), before);
    QCOMPARE(m_run->isAlarmRinging(), ringing);
}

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
    QStringList events;
    connect(m_run.get(), &RunModel::warningStarted, this, [&] { events << u"warned"_s; });
    connect(m_run.get(), &RunModel::warningEnded, this, [&] { events << u"unwarned"_s; });
    connect(m_run.get(), &RunModel::fired, this, [&] { events << u"fired"_s; });
    QVERIFY(m_run->start(schedule));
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
    QVERIFY(m_timer->fireDue());
    answer(*m_run);
    QCOMPARE(ended.size(), 1);
    QVERIFY(!m_run->isWarning());
    QCOMPARE(m_run->isRunning(), running);
    // Ticks that follow do not warn again before the new last minute.
    m_clock->advanceMs(1000);
    m_timer->fireDue();
    QCOMPARE(started.size(), 1);
    QCOMPARE(fired.size(), 0);
}

void TestRunModel::wakePastDeadline_data()
{
    QTest::addColumn<RunSchedule>("schedule");
    QTest::addColumn<bool>("asleep"); // false: the process was only frozen
    QTest::addColumn<qint64>("outMs");
    QTest::addColumn<bool>("warned"); // true: fires a minute after the wake
    const RunSchedule at1210 = atTime(QDateTime(QDate(2024, 5, 1), QTime(12, 10)));
    QTest::newRow("关机 countdown, slept past") << countdown(10) << true << qint64(3'600'000) << true;
    QTest::newRow("关机 at-time, slept past") << at1210 << true << qint64(3'600'000) << true;
    QTest::newRow("重启, slept past by a second")
        << countdown(10, ActionKind::Restart) << true << qint64(540'000) << true;
    QTest::newRow("休眠, slept past") << countdown(10, ActionKind::Hibernate) << true << qint64(3'600'000) << true;
    QTest::newRow("关机, frozen past") << countdown(10) << false << qint64(3'600'000) << false;
    QTest::newRow("锁定, slept past") << countdown(10, ActionKind::Lock) << true << qint64(3'600'000) << false;
    QTest::newRow("闹铃, slept past") << countdown(10, ActionKind::Alarm) << true << qint64(3'600'000) << false;
    QTest::newRow("关闭显示器, slept past")
        << countdown(10, ActionKind::MonitorOff) << true << qint64(3'600'000) << false;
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
    advanceUntil([] { return false; }, 60'000);
    if (asleep)
        m_clock->sleepMs(outMs);
    else
        m_clock->advanceMs(outMs);
    QVERIFY(m_timer->fireDue());
    if (!warned) {
        QCOMPARE(fired.size(), 1);
        QVERIFY(!m_run->wokePastDeadline());
        return;
    }
    QCOMPARE(fired.size(), 0);
    QVERIFY(m_run->isWarning());
    QVERIFY(m_run->wokePastDeadline());
    QCOMPARE(m_run->status().secondsLeft, 60);
    QCOMPARE(runUntilEnd(61'000), 60'000);
    QCOMPARE(fired.size(), 1);
}

QTEST_GUILESS_MAIN(TestRunModel)
#include "tst_runmodel.moc"
