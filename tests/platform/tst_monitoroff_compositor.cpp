// "关显示器" beside a real headless compositor (scripts/with-compositor.sh): Mutter's own
// PowerSaveMode, and sway's IPC.
#include "DBusMock.h"
#include "MonitorOffFixture.h"
#include "TryMacros.h"

using namespace veltrano;
using namespace veltrano::test;

class TestMonitorOffCompositor final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void turnsOff();
};

void TestMonitorOffCompositor::initTestCase()
{
    RequirePrivateBuses();
}

void TestMonitorOffCompositor::turnsOff()
{
    const QByteArray compositor = qgetenv("VELTRANO_COMPOSITOR");
    if (compositor != "mutter" && compositor != "sway")
        QSKIP("runs beside a headless mutter or sway only (scripts/with-compositor.sh)");
    if (compositor == "mutter")
        QCOMPARE(powerSaveMode(), 0);
    else
        QVERIFY(!qgetenv("SWAYSOCK").isEmpty());
    DpmsServer none;
    MonitorOff monitor(MonitorOff::desktopPaths(none.seam()));

    const std::optional<ActionOutcome> outcome = turnOff(monitor);

    QVERIFY(outcome);
    QVERIFY2(outcome->ok, qPrintable(outcome->reason));
    // sway's headless outputs keep reporting "dpms": true, so there its reply is what is checked.
    if (compositor == "mutter")
        TRY_COMPARE(powerSaveMode(), 3);
    QCOMPARE(none.forced, 0);
}

QTEST_GUILESS_MAIN(TestMonitorOffCompositor)
#include "tst_monitoroff_compositor.moc"
