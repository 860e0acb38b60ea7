/*
 * Feeds a NetworkQuietRule scripted counter readings and checks at which reading it is first met
 * and what its progress text says at the end. Each row lists stretches of traffic; samples()
 * unrolls them into a running time and a running byte total and hands both to the rule, reading by
 * reading. Order matters within a row: quiet counts only once traffic has reached the rate.
 */
#include "ConditionRules.h"
#include "NetworkQuietRule.h"

#include <QTest>

using namespace veltrano;

namespace {

// A stretch of traffic: intervals readings apart, each carrying bytesPerSecond; or, with
// countersBack, one reading whose counters have gone back to zero.
struct Stretch
{
    qint64 bytesPerSecond = 0;
    int intervals = 1;
    qint64 intervalMs = NetworkSampleMs;
    bool countersBack = false;
};

using Stretches = QList<Stretch>;

constexpr qint64 KiB = 1024;

// The rate stays 0 because samples() ignores it here: the total becomes 0, and later stretches add
// to that.
Stretch Back()
{
    return {0, 1, NetworkSampleMs, true};
}

} // namespace

Q_DECLARE_METATYPE(Stretches)

class TestNetworkQuietRule : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void samples_data();
    void samples();
};

// Every row: a limit of 50 KB/s for one minute, readings from a counter already far from zero.
void TestNetworkQuietRule::samples_data()
{
    QTest::addColumn<Stretches>("stretches");
    // The reading (0 the first) at which the rule is first met; -1: never.
    QTest::addColumn<int>("metAt");
    QTest::addColumn<QString>("progress");

    const QString waiting = NetworkWaitingForTrafficText(50);
    QTest::newRow("quiet from the start never arms") << Stretches{{0, 40}} << -1 << waiting;
    QTest::newRow("just under the rate never arms") << Stretches{{50 * KiB - 1, 40}} << -1 << waiting;
    // 50 KB/s is 51,200 bytes a second, not 50,000.
    QTest::newRow("KB/s is 1,024 bytes a second") << Stretches{{50'000, 20}, {51'000, 20}} << -1 << waiting;
    // The rows rest on readings 5 s apart: 12 quiet intervals make the 60 s, so 3 + 12 gives
    // reading 15, and 11 of them show 55/60.
    QTest::newRow("at the rate arms, then a minute below")
        << Stretches{{50 * KiB, 3}, {0, 12}} << 15 << NetworkQuietProgressText(0, 50, 60, 60);
    // 12 KiB + 800 is 13,088 bytes a second, about 12.8 KB/s, shown as 12: the text cuts the
    // fraction off.
    QTest::newRow("above, then below for the duration")
        << Stretches{{400 * KiB, 6}, {12 * KiB + 800, 12}} << 18 << NetworkQuietProgressText(12, 50, 60, 60);
    QTest::newRow("one reading short of the duration")
        << Stretches{{400 * KiB, 6}, {KiB, 11}} << -1 << NetworkQuietProgressText(1, 50, 55, 60);
    QTest::newRow("a download that keeps going")
        << Stretches{{400 * KiB, 30}} << -1 << NetworkQuietProgressText(400, 50, 0, 60);
    QTest::newRow("one reading above starts the duration again")
        << Stretches{{400 * KiB, 2}, {0, 8}, {60 * KiB, 1}, {0, 11}} << -1 << NetworkQuietProgressText(0, 50, 55, 60);
    QTest::newRow("and the whole duration after it is met")
        << Stretches{{400 * KiB, 2}, {0, 8}, {60 * KiB, 1}, {0, 12}} << 23 << NetworkQuietProgressText(0, 50, 60, 60);
    QTest::newRow("counters going back start the quiet again, armed kept")
        << Stretches{{400 * KiB, 2}, {0, 6}, Back(), {0, 11}} << -1 << NetworkQuietProgressText(0, 50, 55, 60);
    QTest::newRow("and a whole duration after them is met")
        << Stretches{{400 * KiB, 2}, {0, 6}, Back(), {0, 12}} << 21 << NetworkQuietProgressText(0, 50, 60, 60);
    QTest::newRow("counters going back do not arm") << Stretches{{0, 4}, Back(), {0, 30}} << -1 << waiting;
    // Late readings (a busy machine, a sleep): the time between them counts, not their number.
    QTest::newRow("the quiet is the time between readings")
        << Stretches{{400 * KiB, 2}, {0, 5, 2 * NetworkSampleMs}, {0, 1, NetworkSampleMs / 2}} << -1
        << NetworkQuietProgressText(0, 50, 52, 60);
    QTest::newRow("a long gap after the traffic")
        << Stretches{{400 * KiB, 2}, {0, 1, 3600'000}} << 3 << NetworkQuietProgressText(0, 50, 60, 60);
    // The same bytes over a longer interval are a lower rate.
    QTest::newRow("the rate is over the interval's own length")
        << Stretches{{400 * KiB, 2}, {40 * KiB, 1, 2 * NetworkSampleMs}} << -1
        << NetworkQuietProgressText(40, 50, 10, 60);
}

void TestNetworkQuietRule::samples()
{
    QFETCH(Stretches, stretches);
    QFETCH(int, metAt);
    QFETCH(QString, progress);

    RunCondition condition;
    condition.kind = ConditionKind::NetworkQuiet;
    condition.rateKiBps = 50;
    condition.seconds = 60;
    NetworkQuietRule rule(condition);

    qint64 bootMs = 123'456;
    quint64 total = 7'000'000'000;
    // The first reading is only a baseline: its 7,000,000,000 bytes must not count as traffic, so
    // the rule still waits for some.
    rule.addSample(bootMs, total);
    QCOMPARE(rule.progressText(), NetworkWaitingForTrafficText(50));
    int reading = 0;
    int firstMet = -1;
    for (const Stretch &stretch : stretches) {
        for (int i = 0; i < stretch.intervals; ++i) {
            bootMs += stretch.intervalMs;
            // Multiplied before divided, so no bytes are lost: 51,199 * 5,000 / 1,000 = 255,995.
            total = stretch.countersBack ? 0 : total + quint64(stretch.bytesPerSecond * stretch.intervalMs / 1000);
            rule.addSample(bootMs, total);
            ++reading;
            if (rule.isMet() && firstMet < 0)
                firstMet = reading;
        }
    }
    QCOMPARE(firstMet, metAt);
    // A row needs no column for this: the waiting text stands for a rule not yet armed, any other
    // text for an armed one.
    QCOMPARE(rule.isArmed(), progress != NetworkWaitingForTrafficText(50));
    QCOMPARE(rule.progressText(), progress);
}

QTEST_GUILESS_MAIN(TestNetworkQuietRule)
#include "tst_networkquietrule.moc"
