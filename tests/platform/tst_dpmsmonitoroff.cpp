/*
 * Checks DpmsMonitorOff against a recorded fake and against the real X display. callPath() sets
 * the fake server's answers row by row and compares the full sequence of calls as well as the
 * outcome. The last two tests use the real calls: once through LinuxSystemActions on a display
 * without DPMS, and once with DISPLAY unset.
 */
#include "DpmsMonitorOff.h"
#include "LinuxSystemActions.h"
#include "TryMacros.h"

#include <QSignalSpy>
#include <QTest>

using namespace veltrano;

namespace {

const QString NoDpms = QStringLiteral("显示器不支持关闭（无DPMS）");
const QString NotX11 = QStringLiteral("显示器不支持关闭（不是X11桌面）");

// An X server as the seam sees it; every call is written down.
struct FakeServer
{
    // callPath() fills these members by position, so their order has to match its braces.
    bool display = true;
    bool extension = true;
    bool capable = true;
    bool forceAccepted = true;
    QStringList calls;
    int handle = 0;

    // The address of handle serves as a display pointer that is unique to this server. The fake
    // only compares it and never reads through it.
    _XDisplay *own() { return reinterpret_cast<_XDisplay *>(&handle); }

    // The lambdas hold this pointer, so the server must stay in place for as long as the calls are
    // used.
    DpmsCalls seam()
    {
        DpmsCalls seam;
        seam.openDisplay = [this]() -> _XDisplay * {
            calls << QStringLiteral("open");
            return display ? own() : nullptr;
        };
        seam.queryExtension = [this](_XDisplay *d) {
            return record(d, QStringLiteral("query"), extension);
        };
        seam.capable = [this](_XDisplay *d) {
            return record(d, QStringLiteral("capable"), capable);
        };
        seam.enable = [this](_XDisplay *d) {
            return record(d, QStringLiteral("enable"), true);
        };
        seam.forceLevel = [this](_XDisplay *d, unsigned short level) {
            return record(d, QStringLiteral("force %1").arg(level), forceAccepted);
        };
        seam.closeDisplay = [this](_XDisplay *d) {
            record(d, QStringLiteral("close"), true);
        };
        return seam;
    }

    // A call on another pointer is logged under a different text, which makes the comparison of
    // the call list fail.
    bool record(_XDisplay *d, const QString &call, bool answer)
    {
        calls << (d == own() ? call : call + QStringLiteral(" on a wrong display"));
        return answer;
    }
};

} // namespace

class TestDpmsMonitorOff final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void callPath_data();
    void callPath();
    void realXvfbHasNoDpms();
    void noDisplayAtAll();
};

void TestDpmsMonitorOff::callPath_data()
{
    QTest::addColumn<bool>("display");
    QTest::addColumn<bool>("extension");
    QTest::addColumn<bool>("capable");
    QTest::addColumn<bool>("forceAccepted");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("reason"); // empty: success

    const QString open = QStringLiteral("open");
    const QString close = QStringLiteral("close");
    const QString query = QStringLiteral("query");
    const QString capable = QStringLiteral("capable");
    // Level 3 is DPMS "off". The extension and the capability are asked about first, and close
    // comes last in each row that got a display.
    QTest::newRow("DPMS capable: enabled, then forced off")
        << true << true << true << true
        << QStringList{open, query, capable, QStringLiteral("enable"), QStringLiteral("force 3"), close} << QString();
    // No close is expected, as no display was opened.
    QTest::newRow("not X11") << false << true << true << true << QStringList{open} << NotX11;
    QTest::newRow("no DPMS extension") << true << false << true << true << QStringList{open, query, close} << NoDpms;
    QTest::newRow("monitor not DPMS capable")
        << true << true << false << true << QStringList{open, query, capable, close} << NoDpms;
    // A refused level must still lead to close, and is reported like absent DPMS.
    QTest::newRow("forced level refused")
        << true << true << true << false
        << QStringList{open, query, capable, QStringLiteral("enable"), QStringLiteral("force 3"), close} << NoDpms;
}

void TestDpmsMonitorOff::callPath()
{
    QFETCH(bool, display);
    QFETCH(bool, extension);
    QFETCH(bool, capable);
    QFETCH(bool, forceAccepted);
    QFETCH(QStringList, calls);
    QFETCH(QString, reason);
    FakeServer server{display, extension, capable, forceAccepted, {}, 0};

    const ActionOutcome outcome = DpmsMonitorOff(server.seam()).perform();

    QCOMPARE(server.calls, calls);
    QCOMPARE(outcome.ok, reason.isEmpty());
    QCOMPARE(outcome.reason, reason);
}

void TestDpmsMonitorOff::realXvfbHasNoDpms()
{
    QVERIFY2(qEnvironmentVariableIsSet("DISPLAY"), "run under the virtual display");
    LinuxSystemActions actions;
    QSignalSpy failed(&actions, &SystemActions::failed);
    QSignalSpy succeeded(&actions, &SystemActions::succeeded);

    actions.perform(ActionKind::MonitorOff);

    // Nothing may be reported inside perform(); the failure arrives later through the event loop.
    QVERIFY(failed.isEmpty());
    TRY_COMPARE(failed.size(), 1);
    QCOMPARE(failed.first().at(0).value<ActionKind>(), ActionKind::MonitorOff);
    QCOMPARE(failed.first().at(1).toString(), NoDpms);
    QVERIFY(succeeded.isEmpty());
}

void TestDpmsMonitorOff::noDisplayAtAll()
{
    const QByteArray display = qgetenv("DISPLAY");
    qunsetenv("DISPLAY");
    const ActionOutcome outcome = DpmsMonitorOff().perform();
    // Restored before the checks, because a failing QVERIFY returns at once and would leave the
    // variable unset.
    qputenv("DISPLAY", display);

    QVERIFY(!outcome.ok);
    QCOMPARE(outcome.reason, NotX11);
}

QTEST_GUILESS_MAIN(TestDpmsMonitorOff)
#include "tst_dpmsmonitoroff.moc"
