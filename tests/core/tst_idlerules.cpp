#include "IdleRules.h"

#include <QTest>

using namespace veltrano;

// The user-away watch reads 32-bit tick counts (GetLastInputInfo) and sets a one-shot timer to
// the time still missing.
class TestIdleRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void idleAndDelay_data();
    void idleAndDelay();
};

void TestIdleRules::idleAndDelay_data()
{
    QTest::addColumn<quint32>("nowTicks");
    QTest::addColumn<quint32>("lastInputTicks");
    QTest::addColumn<qint64>("thresholdMs");
    QTest::addColumn<qint64>("idleMs");
    QTest::addColumn<qint64>("delayMs");

    QTest::newRow("input just now: the whole duration")
        << 5000u << 5000u << qint64(60000) << qint64(0) << qint64(60000);
    QTest::newRow("part of the way") << 125000u << 100000u << qint64(60000) << qint64(25000) << qint64(35000);
    QTest::newRow("reached to the tick") << 160000u << 100000u << qint64(60000) << qint64(60000) << qint64(0);
    QTest::newRow("past it: no negative delay") << 900000u << 100000u << qint64(60000) << qint64(800000) << qint64(0);
    QTest::newRow("across the wrap") << 0x00000100u << 0xFFFFFF00u << qint64(60000) << qint64(0x200)
                                     << qint64(60000 - 0x200);
    QTest::newRow("input on the last tick before the wrap")
        << 0u << 0xFFFFFFFFu << qint64(60000) << qint64(1) << qint64(59999);
    QTest::newRow("over half the counter: still positive")
        << 0x80000010u << 0x10u << qint64(24 * 3600 * 1000) << qint64(0x80000000) << qint64(0);
    QTest::newRow("a whole day across the wrap")
        << quint32(86400000u - 1000u) << 0xFFFFFC18u << qint64(24 * 3600 * 1000) << qint64(86400000) << qint64(0);
}

void TestIdleRules::idleAndDelay()
{
    QFETCH(quint32, nowTicks);
    QFETCH(quint32, lastInputTicks);
    QFETCH(qint64, thresholdMs);
    QFETCH(qint64, idleMs);
    QFETCH(qint64, delayMs);

    const qint64 idle = IdleMsFromTicks(nowTicks, lastInputTicks);
    QCOMPARE(idle, idleMs);
    QCOMPARE(IdleTimerDelayMs(idle, thresholdMs), delayMs);
}

QTEST_APPLESS_MAIN(TestIdleRules)
#include "tst_idlerules.moc"
