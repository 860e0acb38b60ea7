// The timerfd wake timer against the kernel's real clocks: it fires at the moment and not
// before, once; re-arming moves the moment; switching clocks or cancelling leaves nothing
// armed behind. (A change of the wall clock cannot be made here without changing the
// machine's clock; the program's reaction to it is tested with the fake clock.)
#include "SystemClock.h"
#include "TimerFdWakeTimer.h"
#include "TryMacros.h"

#include <QSignalSpy>
#include <QTest>

#include <functional>

using namespace veltrano;

class TestTimerFdWakeTimer : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void firesAtTheMomentAndNotBefore_data();
    void firesAtTheMomentAndNotBefore();
    void aPassedMomentFiresAtOnce();
    void rearmingMovesTheMoment();
    void switchingClocksOrCancellingLeavesNothingArmed();

private:
    SystemClock m_clock;
};

void TestTimerFdWakeTimer::firesAtTheMomentAndNotBefore_data()
{
    QTest::addColumn<bool>("onWallClock");
    QTest::newRow("boot clock") << false;
    QTest::newRow("wall clock") << true;
}

void TestTimerFdWakeTimer::firesAtTheMomentAndNotBefore()
{
    QFETCH(bool, onWallClock);
    TimerFdWakeTimer timer;
    QSignalSpy changed(&timer, &WakeTimer::wallClockChanged);
    const std::function<qint64()> read = onWallClock
        ? std::function<qint64()>([this] { return m_clock.now().toMSecsSinceEpoch(); })
        : std::function<qint64()>([this] { return m_clock.bootMs(); });
    const qint64 target = read() + 120;
    qint64 readAtWake = 0;
    int wakes = 0;
    connect(&timer, &WakeTimer::woke, this, [&] {
        ++wakes;
        readAtWake = read();
    });

    if (onWallClock)
        timer.wakeAtWallMs(target);
    else
        timer.wakeAtBootMs(target);
    QVERIFY(timer.isArmed());

    TRY_COMPARE_WITH_TIMEOUT(wakes, 1, 2000);
    QVERIFY2(readAtWake >= target, qPrintable(QStringLiteral("woke %1 ms early").arg(target - readAtWake)));
    QVERIFY(!timer.isArmed());
    QTest::qWait(200);
    QCOMPARE(wakes, 1);
    QCOMPARE(changed.count(), 0);
}

void TestTimerFdWakeTimer::aPassedMomentFiresAtOnce()
{
    TimerFdWakeTimer timer;
    QSignalSpy woke(&timer, &WakeTimer::woke);
    timer.wakeAtBootMs(m_clock.bootMs() - 5000);
    QVERIFY(woke.wait(500));
    timer.wakeAtWallMs(0);
    QVERIFY(woke.wait(500));
    QCOMPARE(woke.count(), 2);
}

void TestTimerFdWakeTimer::rearmingMovesTheMoment()
{
    TimerFdWakeTimer timer;
    QSignalSpy woke(&timer, &WakeTimer::woke);

    // Later first, then sooner: the sooner one fires, and only it.
    timer.wakeAtBootMs(m_clock.bootMs() + 60'000);
    timer.wakeAtBootMs(m_clock.bootMs() + 50);
    QVERIFY(woke.wait(1000));

    // Sooner first, then later: nothing at the first moment.
    timer.wakeAtWallMs(m_clock.now().toMSecsSinceEpoch() + 50);
    timer.wakeAtWallMs(m_clock.now().toMSecsSinceEpoch() + 60'000);
    QTest::qWait(300);
    QCOMPARE(woke.count(), 1);
    QVERIFY(timer.isArmed());
    timer.cancel();
}

void TestTimerFdWakeTimer::switchingClocksOrCancellingLeavesNothingArmed()
{
    TimerFdWakeTimer timer;
    QSignalSpy woke(&timer, &WakeTimer::woke);

    timer.wakeAtWallMs(m_clock.now().toMSecsSinceEpoch() + 50);
    timer.wakeAtBootMs(m_clock.bootMs() + 60'000);
    QTest::qWait(300);
    QCOMPARE(woke.count(), 0);

    timer.cancel();
    QVERIFY(!timer.isArmed());
    timer.wakeAtBootMs(m_clock.bootMs() + 50);
    timer.cancel();
    QTest::qWait(300);
    QCOMPARE(woke.count(), 0);
    QVERIFY(!timer.isArmed());
}

QTEST_GUILESS_MAIN(TestTimerFdWakeTimer)
#include "tst_timerfdwaketimer.moc"
