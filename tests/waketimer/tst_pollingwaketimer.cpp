// The wake timer that polls its clock (used where no timer runs on a boot clock): it fires
// when the clock reaches the target and not before, within a second of a resume that passed
// it, and reports a jump of the wall clock.
#include "PollingWakeTimer.h"
#include "TestSupport.h"
#include "TryMacros.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

using namespace veltrano;
using veltrano::test::FakeClock;

class TestPollingWakeTimer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firesWhenTheClockReachesTheTargetAndNotBefore_data();
    void firesWhenTheClockReachesTheTargetAndNotBefore();
    void aPassedTargetFiresFromTheEventLoop();
    void aResumePastTheDeadlineFiresWithinASecond();
    void aWallClockJumpIsReported();
    void aBootTimerIgnoresTheWallClock();
    void cancelAndRearm();
};

void TestPollingWakeTimer::firesWhenTheClockReachesTheTargetAndNotBefore_data()
{
    QTest::addColumn<bool>("onWallClock");
    QTest::newRow("boot clock") << false;
    QTest::newRow("wall clock") << true;
}

void TestPollingWakeTimer::firesWhenTheClockReachesTheTargetAndNotBefore()
{
    QFETCH(bool, onWallClock);
    FakeClock clock;
    PollingWakeTimer timer(clock);
    QSignalSpy woke(&timer, &WakeTimer::woke);
    QSignalSpy changed(&timer, &WakeTimer::wallClockChanged);

    if (onWallClock)
        timer.wakeAtWallMs(clock.now().toMSecsSinceEpoch() + 40);
    else
        timer.wakeAtBootMs(clock.bootMs() + 40);
    QVERIFY(timer.isArmed());

    // Real time passes, the clock only 30 ms: the timer looks again and keeps waiting.
    clock.advanceMs(30);
    QTest::qWait(150);
    QCOMPARE(woke.count(), 0);
    QVERIFY(timer.isArmed());

    clock.advanceMs(10);
    TRY_COMPARE_WITH_TIMEOUT(woke.count(), 1, 1500);
    QVERIFY(!timer.isArmed());
    QCOMPARE(changed.count(), 0);

    // Once only.
    QTest::qWait(100);
    QCOMPARE(woke.count(), 1);
}

void TestPollingWakeTimer::aPassedTargetFiresFromTheEventLoop()
{
    FakeClock clock;
    PollingWakeTimer timer(clock);
    QSignalSpy woke(&timer, &WakeTimer::woke);
    timer.wakeAtBootMs(clock.bootMs() - 5);
    QCOMPARE(woke.count(), 0);
    // Soon, from the event loop; the bound only ends a wait that would never succeed.
    TRY_COMPARE_WITH_TIMEOUT(woke.count(), 1, 5000);
}

void TestPollingWakeTimer::aResumePastTheDeadlineFiresWithinASecond()
{
    FakeClock clock;
    PollingWakeTimer timer(clock);
    QSignalSpy woke(&timer, &WakeTimer::woke);
    timer.wakeAtBootMs(clock.bootMs() + 3'600'000);

    // The machine sleeps for two hours: the boot clock moves on at once.
    clock.advanceMs(7'200'000);
    QElapsedTimer waited;
    waited.start();
    TRY_COMPARE_WITH_TIMEOUT(woke.count(), 1, 3000);
    QVERIFY2(waited.elapsed() < 2000, qPrintable(QString::number(waited.elapsed())));
}

void TestPollingWakeTimer::aWallClockJumpIsReported()
{
    FakeClock clock;
    PollingWakeTimer timer(clock);
    QSignalSpy woke(&timer, &WakeTimer::woke);
    QSignalSpy changed(&timer, &WakeTimer::wallClockChanged);
    timer.wakeAtWallMs(clock.now().toMSecsSinceEpoch() + 3'600'000);

    clock.jumpWallMs(-600'000);
    TRY_COMPARE_WITH_TIMEOUT(changed.count(), 1, 3000);
    QCOMPARE(woke.count(), 0);
    QVERIFY(!timer.isArmed());
}

void TestPollingWakeTimer::aBootTimerIgnoresTheWallClock()
{
    FakeClock clock;
    PollingWakeTimer timer(clock);
    QSignalSpy woke(&timer, &WakeTimer::woke);
    QSignalSpy changed(&timer, &WakeTimer::wallClockChanged);
    timer.wakeAtBootMs(clock.bootMs() + 50);

    clock.jumpWallMs(3'600'000);
    QTest::qWait(150);
    QCOMPARE(woke.count(), 0);
    QCOMPARE(changed.count(), 0);
    clock.advanceMs(50);
    TRY_COMPARE_WITH_TIMEOUT(woke.count(), 1, 1500);
    QCOMPARE(changed.count(), 0);
}

void TestPollingWakeTimer::cancelAndRearm()
{
    FakeClock clock;
    PollingWakeTimer timer(clock);
    QSignalSpy woke(&timer, &WakeTimer::woke);

    timer.wakeAtBootMs(clock.bootMs() + 20);
    timer.cancel();
    QVERIFY(!timer.isArmed());
    clock.advanceMs(100);
    QTest::qWait(100);
    QCOMPARE(woke.count(), 0);

    // A new target replaces the old one.
    timer.wakeAtBootMs(clock.bootMs() + 10);
    timer.wakeAtBootMs(clock.bootMs() + 60'000);
    clock.advanceMs(20);
    QTest::qWait(150);
    QCOMPARE(woke.count(), 0);
    QVERIFY(timer.isArmed());
}

QTEST_GUILESS_MAIN(TestPollingWakeTimer)
#include "tst_pollingwaketimer.moc"
