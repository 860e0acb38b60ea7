/*
 * Checks the calculations behind a running countdown or at-time run without waiting for real time.
 * A tick function takes the end and the current time and returns the texts, the cues and whether
 * to fire; a wake function returns when the next tick is due. The tables test the two apart, and
 * the run tests chain them as a loop: wake, tick, compare, until a tick fires. Countdowns count
 * milliseconds of the boot clock, while at-time runs use local date and time, so the zone must be
 * set before those are built.
 */
#include "TickEngine.h"

#include "TestSupport.h"

#include <QTest>

#include <ctime>

using namespace Qt::StringLiterals;
using namespace veltrano;
using veltrano::test::at;
using veltrano::test::UseTimeZone;

namespace {

// Not 0, so code that mistook a boot time for a duration would show the wrong text.
constexpr qint64 Start = 1'000'000; // boot clock at the start of a countdown
// Milliseconds, like the boot clock. Being qint64, products such as 10 * Hour fit the table
// columns without a cast.
constexpr qint64 Minute = 60'000;
constexpr qint64 Hour = 60 * Minute;

// A function and not a constant, since a local time made before initTestCase would be settled in
// the machine's own zone.
QDateTime noon()
{
    return at(2024, 5, 1, 12, 0);
}

// Options with the reminder and both cues on. The lead passes through ReminderLeadFromText, so the
// cue tables also cover how text is read. The always-show and topmost options are left at their
// defaults.
TickOptions reminderOptions(const QString &lead = u"5"_s)
{
    TickOptions options;
    options.reminder = true;
    options.leadMinutes = ReminderLeadFromText(lead);
    options.sound = true;
    options.screen = true;
    return options;
}

// Remaining whole seconds as the display shows them.
qint64 shownSeconds(const TickOutcome &outcome)
{
    // Hours are not limited to two digits, so "100", "00", "00" comes back as 360000.
    return outcome.hourText.toLongLong() * 3600 + outcome.minuteText.toLongLong() * 60
        + outcome.secondText.toLongLong();
}

} // namespace

class TestTickEngine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void countdownDisplay_data();
    void countdownDisplay();
    void countdownWake_data();
    void countdownWake();
    void countdownRun_data();
    void countdownRun();
    void countdownCues_data();
    void countdownCues();
    void topmostAndHint();

    void atTime_data();
    void atTime();
    void atTimeAcrossSpringChange();
    void atTimeWake_data();
    void atTimeWake();
    void atTimeRun_data();
    void atTimeRun();
};

// If the zone is not in force this check fails, and Qt Test then runs none of the tests that count
// on the spring change.
void TestTickEngine::initTestCase()
{
    UseTimeZone("Europe/Berlin");
    QCOMPARE(at(2024, 3, 31, 1, 59).secsTo(at(2024, 3, 31, 3, 0)), 60);
}

void TestTickEngine::countdownDisplay_data()
{
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("fire");

    // The text rounds the remaining time up to whole seconds. After 999 ms there are 59001 ms
    // left, which still shows 00:01:00; after 1400 ms there are 58600 ms left, shown as 00:00:59.
    // Rounding up keeps 00:00:00 for the moment the run fires: with 1 ms left the text is
    // 00:00:01.
    QTest::newRow("1 min, at the start") << Minute << qint64{0} << u"00:01:00"_s << false;
    QTest::newRow("1 min, early tick") << Minute << qint64{999} << u"00:01:00"_s << false;
    QTest::newRow("1 min, first tick") << Minute << qint64{1000} << u"00:00:59"_s << false;
    QTest::newRow("1 min, first tick 400 ms late") << Minute << qint64{1400} << u"00:00:59"_s << false;
    QTest::newRow("1 min, a millisecond before") << Minute << qint64{59'999} << u"00:00:01"_s << false;
    QTest::newRow("1 min, at the deadline") << Minute << qint64{60'000} << u"00:00:00"_s << true;
    QTest::newRow("1 min, just after the deadline") << Minute << qint64{60'001} << u"00:00:00"_s << true;
    // A tick long after the deadline still fires, and the text stops at zero instead of going
    // negative.
    QTest::newRow("1 min, slept for hours") << Minute << 10 * Hour << u"00:00:00"_s << true;
    QTest::newRow("1 h, first tick") << Hour << qint64{1000} << u"00:59:59"_s << false;
    QTest::newRow("1 h, last second") << Hour << Hour - 1 << u"00:00:01"_s << false;
    QTest::newRow("1 h, at the deadline") << Hour << Hour << u"00:00:00"_s << true;
    QTest::newRow("1 h 1 min, hour reached") << Hour + Minute << Minute << u"01:00:00"_s << false;
    QTest::newRow("1 h 1 min, hour borrowed") << Hour + Minute << Minute + 1000 << u"00:59:59"_s << false;
    // 60 minutes carry over into the hours, and the hours grow to three digits instead of
    // wrapping.
    QTest::newRow("99 h 60 min") << 99 * Hour + 60 * Minute << qint64{0} << u"100:00:00"_s << false;
}

void TestTickEngine::countdownDisplay()
{
    QFETCH(qint64, duration);
    QFETCH(qint64, elapsed);
    QFETCH(QString, text);
    QFETCH(bool, fire);

    const TickOutcome outcome = CountdownTick(Start + duration, Start + elapsed, TickOptions());
    QCOMPARE(outcome.remainingText, text);
    // The three separate fields must join to the same text, so the two ways of showing the time
    // cannot drift apart.
    QCOMPARE(outcome.hourText + u':' + outcome.minuteText + u':' + outcome.secondText, text);
    QCOMPARE(outcome.fire, fire);
    // A countdown gives no clock text; at-time ticks do.
    QVERIFY(outcome.clockText.isEmpty());
}

void TestTickEngine::countdownWake_data()
{
    QTest::addColumn<qint64>("deadline");
    QTest::addColumn<qint64>("now");
    QTest::addColumn<qint64>("wake");

    // Wakes lie whole seconds before the deadline, so the grid hangs on the deadline and not on
    // the last tick. At 1400 there are 58600 ms left; the next whole second below is 58000, which
    // gives 2000. A late tick is thus followed by a shorter wait.
    QTest::newRow("from the start") << qint64{60'000} << qint64{0} << qint64{1000};
    QTest::newRow("on the grid") << qint64{60'000} << qint64{1000} << qint64{2000};
    QTest::newRow("400 ms late: back on the grid") << qint64{60'000} << qint64{1400} << qint64{2000};
    QTest::newRow("999 ms late") << qint64{60'000} << qint64{1999} << qint64{2000};
    QTest::newRow("last second") << qint64{60'000} << qint64{59'000} << qint64{60'000};
    QTest::newRow("last millisecond") << qint64{60'000} << qint64{59'999} << qint64{60'000};
    QTest::newRow("due") << qint64{60'000} << qint64{60'000} << qint64{60'000};
    // Once the deadline has passed the answer is now itself, not the old deadline, so the wake is
    // due at once.
    QTest::newRow("overdue") << qint64{60'000} << qint64{90'000} << qint64{90'000};
    // 60500 ms are left, so the first wake comes after 500 ms, when exactly 60 seconds remain.
    QTest::newRow("deadline off the whole seconds") << qint64{60'500} << qint64{0} << qint64{500};
}

void TestTickEngine::countdownWake()
{
    QFETCH(qint64, deadline);
    QFETCH(qint64, now);
    QFETCH(qint64, wake);
    QCOMPARE(NextCountdownWakeBootMs(deadline, now), wake);
}

// A whole run, each tick as late as the table says: the display steps down one second per
// tick, never shows 60, and the run fires on the first tick at or after the deadline. With
// lead 5 every tick from 00:04:59 through the firing tick cues sound and flash.
void TestTickEngine::countdownRun_data()
{
    QTest::addColumn<qint64>("duration");
    QTest::addColumn<qint64>("lateness");

    QTest::newRow("1 min, punctual") << Minute << qint64{0};
    QTest::newRow("10 min, 400 ms late") << 10 * Minute << qint64{400};
    QTest::newRow("1 h 1 min, 999 ms late") << Hour + Minute << qint64{999};
}

void TestTickEngine::countdownRun()
{
    QFETCH(qint64, duration);
    QFETCH(qint64, lateness);

    const qint64 deadline = Start + duration;
    const TickOptions options = reminderOptions();
    qint64 now = Start;
    // The duration in seconds, as if it had just been shown: for one minute the first tick must
    // show 59.
    qint64 previous = duration / 1000;
    int ticks = 0;
    for (;;) {
        // The next wake is worked out from the late time, as it would be in a real run. With 999
        // ms of lateness the first tick comes at Start + 1999 and the next wake is Start + 2000.
        // Lateness has to stay under 1000 ms, or a second would be skipped and the step check
        // below would fail.
        now = NextCountdownWakeBootMs(deadline, now) + lateness;
        const TickOutcome outcome = CountdownTick(deadline, now, options);
        ++ticks;
        const qint64 shown = shownSeconds(outcome);
        QCOMPARE(shown, previous - 1);
        QVERIFY(outcome.minuteText.toInt() < 60 && outcome.secondText.toInt() < 60);
        // Cues follow the shown seconds, strictly below the lead: 300 is silent, 299 cues. At 400
        // ms late the tick that shows 00:05:00 has 299600 ms left and must still be silent.
        const bool cue = shown < 5 * 60;
        QCOMPARE(outcome.showOverlay, cue);
        QCOMPARE(outcome.playSound, cue);
        QCOMPARE(outcome.flash, cue);
        QCOMPARE(outcome.fire, now >= deadline);
        if (outcome.fire)
            break;
        previous = shown;
        // Ends the test if the run never fires; the longest row needs 3660 ticks.
        QVERIFY(ticks < 1'000'000);
    }
    QCOMPARE(ticks, duration / 1000);
    // Lateness must not add up: after 3660 ticks of 999 ms each, the last one is still just 999 ms
    // past the deadline.
    QCOMPARE(now, deadline + lateness);
}

void TestTickEngine::countdownCues_data()
{
    QTest::addColumn<qint64>("remaining"); // whole seconds
    QTest::addColumn<TickOptions>("options");
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("sound");
    QTest::addColumn<bool>("flash");

    const TickOptions lead5 = reminderOptions();
    QTest::newRow("00:05:00, lead 5") << qint64{300} << lead5 << false << false << false;
    QTest::newRow("00:04:59, lead 5") << qint64{299} << lead5 << true << true << true;
    QTest::newRow("00:00:00, lead 5") << qint64{0} << lead5 << true << true << true;
    // The minutes field reads 02, which is under the lead of 5, but the hour counts too: 3720
    // seconds are far outside 300.
    QTest::newRow("01:02:00, lead 5: hours left") << qint64{3720} << lead5 << false << false << false;
    QTest::newRow("00:59:59, lead 20") << qint64{3599} << reminderOptions(u"20"_s) << false << false << false;
    QTest::newRow("00:19:59, lead 20") << qint64{1199} << reminderOptions(u"20"_s) << true << true << true;
    // With a lead of 0 there is no reminder even with one second left. A negative lead, an empty
    // text, a lone sign and "5x" come out the same way, while "+3" counts as 3: 60 seconds are
    // within 180.
    QTest::newRow("lead 0") << qint64{1} << reminderOptions(u"0"_s) << false << false << false;
    QTest::newRow("lead +3") << qint64{60} << reminderOptions(u"+3"_s) << true << true << true;
    QTest::newRow("lead -3") << qint64{1} << reminderOptions(u"-3"_s) << false << false << false;
    QTest::newRow("lead empty") << qint64{1} << reminderOptions(QString()) << false << false << false;
    QTest::newRow("lead lone minus") << qint64{1} << reminderOptions(u"-"_s) << false << false << false;
    QTest::newRow("lead lone plus") << qint64{1} << reminderOptions(u"+"_s) << false << false << false;
    QTest::newRow("lead not a number") << qint64{1} << reminderOptions(u"5x"_s) << false << false << false;

    TickOptions quiet = reminderOptions();
    // Sound and flash are switched off one by one, while the overlay still appears, as it depends
    // on the reminder and not on the cues.
    quiet.sound = false;
    QTest::newRow("flash only") << qint64{10} << quiet << true << false << true;
    quiet.screen = false;
    QTest::newRow("no cues") << qint64{10} << quiet << true << false << false;

    // Always showing opens the overlay but does not stand in for the reminder: with 10 seconds
    // left and a lead of 5 there is still no sound or flash.
    TickOptions always;
    always.showAlways = true;
    always.sound = true;
    always.screen = true;
    always.leadMinutes = 5;
    QTest::newRow("show always, reminder off") << qint64{10} << always << true << false << false;
    always.leadMinutes = std::nullopt;
    QTest::newRow("show always, empty lead") << qint64{3600} << always << true << false << false;

    // With both options on, the overlay is up at 600 seconds because of the first, and the cues
    // join it once the time is inside the 300 seconds of the lead.
    TickOptions alwaysAndReminder = reminderOptions();
    alwaysAndReminder.showAlways = true;
    QTest::newRow("show always, before the reminder") << qint64{600} << alwaysAndReminder << true << false << false;
    QTest::newRow("show always, in the reminder") << qint64{60} << alwaysAndReminder << true << true << true;

    // Sound, flash and a lead do nothing by themselves; without the reminder the tick stays silent
    // and hidden.
    TickOptions cuesOnly;
    cuesOnly.sound = true;
    cuesOnly.screen = true;
    cuesOnly.leadMinutes = 5;
    QTest::newRow("cues without the reminder") << qint64{10} << cuesOnly << false << false << false;
}

void TestTickEngine::countdownCues()
{
    QFETCH(qint64, remaining);
    QFETCH(TickOptions, options);
    QFETCH(bool, show);
    QFETCH(bool, sound);
    QFETCH(bool, flash);

    const qint64 now = Start + 5 * Minute;
    // The deadline is set from now, so exactly the given number of seconds is left and rounding
    // plays no part in these rows.
    const TickOutcome outcome = CountdownTick(now + remaining * 1000, now, options);
    QCOMPARE(outcome.showOverlay, show);
    QCOMPARE(outcome.playSound, sound);
    QCOMPARE(outcome.flash, flash);
}

void TestTickEngine::topmostAndHint()
{
    TickOptions options;
    options.topmost = true;
    // Topmost is asked for at every tick, also while the overlay is hidden.
    const TickOutcome countdown = CountdownTick(Start + Hour, Start + 1000, options);
    QVERIFY(countdown.makeTopmost);
    QVERIFY(!countdown.showOverlay);
    // The tray hint carries the same remaining text as the display, after a fixed first line and a
    // CR LF break.
    QCOMPARE(countdown.trayHint, u"Veltrano-双击显示主窗体\r\n剩余 00:59:59"_s);

    const TickOutcome atTime = AtTimeTick(noon(), at(2024, 5, 1, 11, 55, 0, 500), options);
    QVERIFY(atTime.makeTopmost);
    QCOMPARE(atTime.trayHint, u"Veltrano-双击显示主窗体\r\n剩余 00:05:00"_s);

    // The flag must follow the option for both kinds of run, not stay set from an earlier tick.
    options.topmost = false;
    QVERIFY(!CountdownTick(Start + Hour, Start + 1000, options).makeTopmost);
    QVERIFY(!AtTimeTick(noon(), at(2024, 5, 1, 11, 55), options).makeTopmost);
}

void TestTickEngine::atTime_data()
{
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("clock");
    QTest::addColumn<bool>("reminder");
    QTest::addColumn<bool>("fire");

    // The text rounds up as in a countdown: 4 min 59.5 s show as 00:05:00. The reminder, however,
    // goes by the exact time left. This row is inside the 5 minutes and cues, while the next one
    // shows the same text with exactly 5 minutes left and stays silent. A countdown tick in this
    // spot would not cue yet.
    QTest::newRow("11:55:00.5") << at(2024, 5, 1, 11, 55, 0, 500) << u"00:05:00"_s << u"2024-05-01 11:55:00"_s << true
                                << false;
    QTest::newRow("11:55:00.0") << at(2024, 5, 1, 11, 55) << u"00:05:00"_s << u"2024-05-01 11:55:00"_s << false
                                << false;
    QTest::newRow("11:54:59.5") << at(2024, 5, 1, 11, 54, 59, 500) << u"00:05:01"_s << u"2024-05-01 11:54:59"_s << false
                                << false;
    QTest::newRow("11:59:59.6") << at(2024, 5, 1, 11, 59, 59, 600) << u"00:00:01"_s << u"2024-05-01 11:59:59"_s << true
                                << false;
    QTest::newRow("12:00:00.0") << noon() << u"00:00:00"_s << u"2024-05-01 12:00:00"_s << true << true;
    QTest::newRow("12:00:00.6") << at(2024, 5, 1, 12, 0, 0, 600) << u"00:00:00"_s << u"2024-05-01 12:00:00"_s << true
                                << true;
    // A target missed by minutes, or by a day in the next row, still fires on the first tick that
    // sees it. The clock text shows the real time while the remaining text stays at zero.
    QTest::newRow("missed, now 12:03") << at(2024, 5, 1, 12, 3, 0, 500) << u"00:00:00"_s << u"2024-05-01 12:03:00"_s
                                       << true << true;
    QTest::newRow("missed by a day") << at(2024, 5, 2, 12, 0) << u"00:00:00"_s << u"2024-05-02 12:00:00"_s << true
                                     << true;
    QTest::newRow("two hours ahead") << at(2024, 5, 1, 10, 0, 0, 500) << u"02:00:00"_s << u"2024-05-01 10:00:00"_s
                                     << false << false;
    // One millisecond short of a day rounds up to 24:00:00; hours are not split off into days.
    QTest::newRow("a day ahead") << at(2024, 4, 30, 12, 0, 0, 1) << u"24:00:00"_s << u"2024-04-30 12:00:00"_s << false
                                 << false;
}

void TestTickEngine::atTime()
{
    QFETCH(QDateTime, now);
    QFETCH(QString, text);
    QFETCH(QString, clock);
    QFETCH(bool, reminder);
    QFETCH(bool, fire);

    const TickOutcome outcome = AtTimeTick(noon(), now, reminderOptions());
    QCOMPARE(outcome.remainingText, text);
    QCOMPARE(outcome.clockText, clock);
    QCOMPARE(outcome.showOverlay, reminder);
    QCOMPARE(outcome.playSound, reminder);
    QCOMPARE(outcome.flash, reminder);
    QCOMPARE(outcome.fire, fire);
    QCOMPARE(outcome.trayHint, u"Veltrano-双击显示主窗体\r\n剩余 "_s + text);

    // Show-always shows at every tick but cues only inside the reminder period.
    TickOptions always;
    always.showAlways = true;
    always.sound = true;
    always.screen = true;
    // The reminder is not turned on in these options, so the overlay shows in each row without a
    // cue, even in the rows that fire.
    const TickOutcome shown = AtTimeTick(noon(), now, always);
    QVERIFY(shown.showOverlay);
    QVERIFY(!shown.playSound);
    QVERIFY(!shown.flash);
}

// In Berlin 02:00 became 03:00 on 31 March 2024: from 01:50 to 03:30 lie 40 real minutes.
void TestTickEngine::atTimeAcrossSpringChange()
{
    const QDateTime target = at(2024, 3, 31, 3, 30);
    // By the clock's reading 01:50 to 03:30 is 1 h 40 min, so a text of 01:40:00 would mean the
    // skipped hour was counted. With 40 minutes left the lead of 20 is not reached.
    const TickOutcome outcome = AtTimeTick(target, at(2024, 3, 31, 1, 50, 0, 500), reminderOptions(u"20"_s));
    QCOMPARE(outcome.remainingText, u"00:40:00"_s);
    QCOMPARE(outcome.clockText, u"2024-03-31 01:50:00"_s);
    QVERIFY(!outcome.showOverlay);

    // The half second matters: 19 min 59.5 s are left, which is inside the lead although the text
    // still reads 00:20:00. At exactly 03:10:00 the overlay would stay hidden.
    const TickOutcome within = AtTimeTick(target, at(2024, 3, 31, 3, 10, 0, 500), reminderOptions(u"20"_s));
    QCOMPARE(within.remainingText, u"00:20:00"_s);
    QVERIFY(within.showOverlay);

    // The wake after the last second before the change is the first second after it.
    const qint64 wake = NextAtTimeWakeMs(target, at(2024, 3, 31, 1, 59, 59, 300));
    // The two instants are 700 ms apart. Adding a second to the clock's reading instead would give
    // 02:00:00, a time that does not exist on that day.
    QCOMPARE(QDateTime::fromMSecsSinceEpoch(wake), at(2024, 3, 31, 3, 0));
}

void TestTickEngine::atTimeWake_data()
{
    QTest::addColumn<QDateTime>("target");
    QTest::addColumn<QDateTime>("now");
    QTest::addColumn<QDateTime>("wake");

    QTest::newRow("next second") << noon() << at(2024, 5, 1, 11, 59, 58, 300) << at(2024, 5, 1, 11, 59, 59);
    // On a whole second the wake is the following one. Returning the same second would make a
    // punctual tick wake itself again at once.
    QTest::newRow("strictly after a whole second")
        << noon() << at(2024, 5, 1, 11, 59, 58) << at(2024, 5, 1, 11, 59, 59);
    QTest::newRow("the target itself") << noon() << at(2024, 5, 1, 11, 59, 59) << noon();
    // The next whole second, 12:00:01, would be 500 ms too late, so the wake is capped at the
    // target.
    QTest::newRow("never after the target")
        << at(2024, 5, 1, 12, 0, 0, 500) << at(2024, 5, 1, 12, 0, 0, 100) << at(2024, 5, 1, 12, 0, 0, 500);
    // The wake may lie in the past: a passed target is returned as it is, where a countdown's wake
    // function returns the current time. Code that computes a delay from it has to cope with a
    // negative difference.
    QTest::newRow("target passed: due at once") << noon() << at(2024, 5, 1, 12, 3) << noon();
}

void TestTickEngine::atTimeWake()
{
    QFETCH(QDateTime, target);
    QFETCH(QDateTime, now);
    QFETCH(QDateTime, wake);
    QCOMPARE(NextAtTimeWakeMs(target, now), wake.toMSecsSinceEpoch());
}

// The last minute of an at-time run with ticks on or a few milliseconds after each whole
// second: the text steps down one second per tick and the run fires on the first tick of the
// target minute.
void TestTickEngine::atTimeRun_data()
{
    QTest::addColumn<int>("lateMs");
    QTest::newRow("on the second") << 0;
    QTest::newRow("3 ms late") << 3;
}

void TestTickEngine::atTimeRun()
{
    QFETCH(int, lateMs);
    const QDateTime target = noon();
    // One minute before the target, so the first tick shows 60; previous starts at 61 to let that
    // tick pass the same step check as the others.
    QDateTime now = at(2024, 5, 1, 11, 59, 0, lateMs);
    qint64 previous = 61;
    for (int ticks = 0;; ++ticks) {
        // Keeps a run that never fires from looping on. The count starts at 0, so the 61st tick,
        // at noon, is the last one allowed.
        QVERIFY(ticks <= 60);
        const TickOutcome outcome = AtTimeTick(target, now, TickOptions());
        // Checked before the text is compared. The firing tick must fall on noon plus the
        // lateness, directly after the one that showed a single second, so nothing was skipped or
        // repeated.
        if (outcome.fire) {
            QCOMPARE(now, at(2024, 5, 1, 12, 0, 0, lateMs));
            QCOMPARE(previous, 1);
            break;
        }
        const QStringList parts = outcome.remainingText.split(u':');
        QCOMPARE(parts.size(), 3);
        const qint64 shown = parts[0].toLongLong() * 3600 + parts[1].toLongLong() * 60 + parts[2].toLongLong();
        QCOMPARE(shown, previous - 1);
        previous = shown;
        // The wake is on the whole second again, so the 3 ms are added anew and do not pile up:
        // 11:59:00.003 leads to 11:59:01.003.
        now = QDateTime::fromMSecsSinceEpoch(NextAtTimeWakeMs(target, now) + lateMs);
    }
}

// Makes a core application without a GUI, so the tests run where there is no display.
QTEST_GUILESS_MAIN(TestTickEngine)
#include "tst_tickengine.moc"
