/*
 * Checks the byte counts taken from text in the /proc/net/dev format, and the start of the watch
 * built on them. A table of rows sends one fixed text through ParseProcNetDev and then
 * CountedBytes, with the result compared as an optional number, so that no such interface and zero
 * bytes stay apart. A separate test starts a ProcNetDevQuietWatch on the running machine, where lo
 * serves as the interface that exists.
 */
#include "ConditionRules.h"
#include "ProcNetDev.h"
#include "ProcNetDevQuietWatch.h"
#include "SystemClock.h"

#include <QTest>

#include <optional>

using namespace veltrano;

namespace {

// As the kernel writes it: a name of 15 characters runs into its first counter.
const QByteArray Fixture =
    "Inter-|   Receive                                                |  Transmit\n"
    " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets "
    "errs drop fifo colls carrier compressed\n"
    "    lo:  900000    1000    0    0    0     0          0         0   900000    1000    0    "
    "0    0     0       0          0\n"
    "  eth0: 5000000    4000    0    0    0     0          0        12   300000    2000    0    "
    "0    0     0       0          0\n"
    "enx00e04c680001:7000000000 6000 0 0 0 0 0 0 20000 100 0 0 0 0 0 0\n"
    "docker0:   40000     100    0    0    0     0          0         0    60000     100    0    "
    "0    0     0       0          0\n"
    "vethab12:     500      10    0    0    0     0          0         0      700      10    0    "
    "0    0     0       0          0\n"
    " eth1: 123 45\n";
// Passed in by the test instead of being asked from the system, so the rows don't depend on the
// interfaces of the machine they run on.
const QStringList VirtualNames{QStringLiteral("lo"), QStringLiteral("docker0"), QStringLiteral("vethab12")};

} // namespace

class TestProcNetDev : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void counted_data();
    void counted();
    void unknownInterfaceRefused();
};

void TestProcNetDev::counted_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("interfaceName");
    QTest::addColumn<std::optional<quint64>>("bytes");

    // An empty name means the sum over what is not in VirtualNames: 5,300,000 for eth0 and
    // 7,000,020,000 for the long name. The sum does not fit in 32 bits, so a narrower counter
    // would show here.
    QTest::newRow("every physical interface, received and sent")
        << Fixture << QString() << std::optional<quint64>(5'000'000 + 300'000 + 7'000'000'000 + 20'000);
    QTest::newRow("a physical one named") << Fixture << QStringLiteral("eth0") << std::optional<quint64>(5'300'000);
    QTest::newRow("a long name against its counter")
        << Fixture << QStringLiteral("enx00e04c680001") << std::optional<quint64>(7'000'020'000);
    // VirtualNames applies only to the sum; an interface asked for by name is counted even when it
    // is listed there: 500 + 700 = 1,200.
    QTest::newRow("a virtual one named") << Fixture << QStringLiteral("vethab12") << std::optional<quint64>(1'200);
    QTest::newRow("loopback named") << Fixture << QStringLiteral("lo") << std::optional<quint64>(1'800'000);
    QTest::newRow("a name's start is no name") << Fixture << QStringLiteral("eth") << std::optional<quint64>();
    QTest::newRow("a cut line is no interface") << Fixture << QStringLiteral("eth1") << std::optional<quint64>();
    const QByteArray headers = Fixture.left(Fixture.indexOf("    lo:"));
    // With no name given, nothing to add up is a count of 0, while a name that isn't found gives
    // an empty optional.
    QTest::newRow("the header lines alone") << headers << QString() << std::optional<quint64>(0);
    QTest::newRow("the header lines name nothing") << headers << QStringLiteral("face") << std::optional<quint64>();
}

void TestProcNetDev::counted()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, interfaceName);
    QFETCH(std::optional<quint64>, bytes);

    QCOMPARE(CountedBytes(ParseProcNetDev(text), VirtualNames, interfaceName), bytes);
}

// On the machine's own /proc/net/dev: a refused start watches nothing, also after a good one.
void TestProcNetDev::unknownInterfaceRefused()
{
    SystemClock clock;
    ProcNetDevQuietWatch watch(clock);
    RunCondition condition;
    condition.kind = ConditionKind::NetworkQuiet;
    condition.rateKiBps = 50;
    condition.interfaceName = QStringLiteral("lo");
    condition.seconds = 60;
    // start() returns the text of an error, so an empty string means that the watch has begun.
    QCOMPARE(watch.start(condition), QString());
    QVERIFY(watch.isWatching());
    QCOMPARE(watch.progressText(), NetworkWaitingForTrafficText(50));

    // The same watch is used again while it is running, so the check below also proves that the
    // refusal ended the earlier watch.
    condition.interfaceName = QStringLiteral("no-such-if0");
    QCOMPARE(watch.start(condition), UnknownInterfaceText(condition.interfaceName));
    QVERIFY(!watch.isWatching());
}

QTEST_GUILESS_MAIN(TestProcNetDev)
#include "tst_procnetdev.moc"
