// "关显示器" by the first way the desktop offers: GNOME's Mutter and KDE's kglobalaccel as
// python-dbusmock stand-ins on a private session bus, X11 DPMS through its seam, sway's IPC
// through a socket of the test's own; and Mutter and sway themselves when run beside them.
#include "DBusMock.h"
#include "DpmsMonitorOff.h"
#include "MonitorOff.h"
#include "SwayMonitorOff.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace veltrano;
using namespace veltrano::test;

namespace {

const QString MutterService = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString MutterPath = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
const QString KdeService = QStringLiteral("org.kde.kglobalaccel");
const QString KdeInterface = QStringLiteral("org.kde.kglobalaccel.Component");
const QString NoDpms = QStringLiteral("显示器不支持关闭（无DPMS）");
const QString NotSupported = QStringLiteral("系统不支持此操作");
const QString AccessDenied = QStringLiteral("没有执行此操作的权限");

constexpr int NoMutter = 99;

// An X server seen through the DPMS seam: with or without DPMS; counts forced levels.
struct DpmsServer
{
    bool works = false;
    int forced = 0;
    int handle = 0;

    DpmsCalls seam()
    {
        DpmsCalls calls;
        calls.openDisplay = [this] { return reinterpret_cast<_XDisplay *>(&handle); };
        calls.queryExtension = [this](_XDisplay *) { return works; };
        calls.capable = [this](_XDisplay *) { return works; };
        calls.enable = [](_XDisplay *) { return true; };
        calls.forceLevel = [this](_XDisplay *, unsigned short) {
            ++forced;
            return true;
        };
        calls.closeDisplay = [](_XDisplay *) {};
        return calls;
    }
};

std::optional<ActionOutcome> turnOff(MonitorOff &monitor)
{
    std::optional<ActionOutcome> outcome;
    int answers = 0;
    monitor.perform([&](const ActionOutcome &o) {
        outcome = o;
        ++answers;
    });
    if (outcome)
        return {}; // answered before perform returned
    if (!QTest::qWaitFor([&] { return answers > 0; }, 10'000))
        return {};
    QTest::qWait(20);
    return answers == 1 ? outcome : std::nullopt;
}

int powerSaveMode()
{
    QDBusMessage get = QDBusMessage::createMethodCall(
        MutterService, MutterPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << MutterService << QStringLiteral("PowerSaveMode");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return NoMutter;
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toInt();
}

} // namespace

class TestMonitorOff final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void order_data();
    void order();
    void sway_data();
    void sway();
    void swayGone();
    void realMutter();
    void realSway();

private:
    QByteArray m_swaySocket; // of a real sway beside the test
};

void TestMonitorOff::initTestCase()
{
    RequirePrivateBuses();
    // Only the cases that want sway find it.
    m_swaySocket = qgetenv("SWAYSOCK");
    qunsetenv("SWAYSOCK");
}

void TestMonitorOff::order_data()
{
    QTest::addColumn<int>("mutterMode"); // NoMutter: no Mutter on the bus
    QTest::addColumn<QString>("kde");    // "", "answers" or "refuses"
    QTest::addColumn<bool>("dpms");
    QTest::addColumn<QString>("reason"); // empty: the monitors are off
    QTest::addColumn<int>("mutterAfter");
    QTest::addColumn<bool>("kdeAsked");
    QTest::addColumn<bool>("dpmsForced");

    QTest::newRow("GNOME") << 0 << QString() << true << QString() << 3 << false << false;
    QTest::newRow("GNOME before KDE") << 0 << QStringLiteral("answers") << true << QString() << 3 << false << false;
    QTest::newRow("GNOME cannot, DPMS can") << -1 << QString() << true << QString() << -1 << false << true;
    QTest::newRow("GNOME cannot, nothing else") << -1 << QString() << false << NotSupported << -1 << false << false;
    QTest::newRow("KDE Plasma") << NoMutter << QStringLiteral("answers") << true << QString() << NoMutter << true
                                << false;
    QTest::newRow("KDE refuses, DPMS can")
        << NoMutter << QStringLiteral("refuses") << true << QString() << NoMutter << true << true;
    QTest::newRow("KDE refuses, nothing else")
        << NoMutter << QStringLiteral("refuses") << false << AccessDenied << NoMutter << true << false;
    QTest::newRow("X11 with DPMS") << NoMutter << QString() << true << QString() << NoMutter << false << true;
    QTest::newRow("nothing at all") << NoMutter << QString() << false << NoDpms << NoMutter << false << false;
}

void TestMonitorOff::order()
{
    QFETCH(int, mutterMode);
    QFETCH(QString, kde);
    QFETCH(bool, dpms);
    QFETCH(QString, reason);
    QFETCH(int, mutterAfter);
    QFETCH(bool, kdeAsked);
    QFETCH(bool, dpmsForced);

    std::unique_ptr<DBusMock> mutter;
    if (mutterMode != NoMutter) {
        mutter = DBusMock::startObject(DBusMock::Bus::Session, MutterService, MutterPath, MutterService);
        QVERIFY2(mutter->isReady(), qPrintable(mutter->error()));
        mutter->callMock(QStringLiteral("AddProperty"),
            {MutterService, QStringLiteral("PowerSaveMode"), QVariant::fromValue(QDBusVariant(mutterMode))});
        QCOMPARE(powerSaveMode(), mutterMode);
    }
    std::unique_ptr<DBusMock> kglobalaccel;
    if (!kde.isEmpty()) {
        kglobalaccel = DBusMock::startObject(
            DBusMock::Bus::Session, KdeService, QStringLiteral("/component/org_kde_powerdevil"), KdeInterface);
        QVERIFY2(kglobalaccel->isReady(), qPrintable(kglobalaccel->error()));
        const QString code = kde == u"refuses" ? QStringLiteral("raise dbus.exceptions.DBusException('no', "
                                                                "name='org.freedesktop.DBus.Error.AccessDenied')")
                                               : QString();
        QVERIFY(kglobalaccel->addMethod(KdeInterface, QStringLiteral("invokeShortcut"), QStringLiteral("s"), {}, code));
    }
    DpmsServer server;
    server.works = dpms;
    MonitorOff monitor(MonitorOff::desktopPaths(server.seam()));

    const std::optional<ActionOutcome> outcome = turnOff(monitor);

    QVERIFY2(outcome, "no single outcome after perform returned");
    QCOMPARE(outcome->ok, reason.isEmpty());
    QCOMPARE(outcome->reason, reason);
    QCOMPARE(powerSaveMode(), mutterAfter);
    if (kglobalaccel) {
        const QList<MockCall> calls = kglobalaccel->calls();
        QCOMPARE(calls.size(), kdeAsked ? 1 : 0);
        if (kdeAsked)
            QCOMPARE(calls.first().arguments, QVariantList{QStringLiteral("Turn Off Screen")});
    }
    QCOMPARE(server.forced, dpmsForced ? 1 : 0);
}

void TestMonitorOff::sway_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("reason");

    QTest::newRow("done") << QByteArray(R"([{"success":true}])") << QString();
    QTest::newRow("refused") << QByteArray(R"([{"success":false,"error":"Unknown output"}])")
                             << QStringLiteral("系统调用失败（Unknown output）");
    QTest::newRow("garbage") << QByteArray("{") << QStringLiteral("系统调用失败（sway）");
}

// What sway gets over its socket and how its answer is read.
void TestMonitorOff::sway()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    QLocalServer server;
    const QString path = dir.filePath(QStringLiteral("sway-ipc.sock"));
    QVERIFY(server.listen(path));
    QByteArray received;
    const QByteArray command = SwayMonitorOff::message(0, "output * dpms off");
    connect(&server, &QLocalServer::newConnection, &server, [&] {
        QLocalSocket *peer = server.nextPendingConnection();
        connect(peer, &QLocalSocket::readyRead, peer, [&, peer] {
            received += peer->readAll();
            if (received.size() >= command.size())
                peer->write(SwayMonitorOff::message(0, reply));
        });
    });
    qputenv("SWAYSOCK", path.toLocal8Bit());
    DpmsServer none;
    MonitorOff monitor(MonitorOff::desktopPaths(none.seam()));

    const std::optional<ActionOutcome> outcome = turnOff(monitor);
    qunsetenv("SWAYSOCK");

    QVERIFY(outcome);
    QCOMPARE(received, command);
    QCOMPARE(outcome->ok, reason.isEmpty());
    QCOMPARE(outcome->reason, reason);
}

// A socket named but nobody listening: sway is not here, and the failure is as before.
void TestMonitorOff::swayGone()
{
    QTemporaryDir dir;
    qputenv("SWAYSOCK", dir.filePath(QStringLiteral("gone.sock")).toLocal8Bit());
    DpmsServer none;
    MonitorOff monitor(MonitorOff::desktopPaths(none.seam()));

    const std::optional<ActionOutcome> outcome = turnOff(monitor);
    qunsetenv("SWAYSOCK");

    QVERIFY(outcome);
    QVERIFY(!outcome->ok);
    QCOMPARE(outcome->reason, NoDpms);
}

// Beside a real headless mutter (scripts/with-compositor.sh mutter).
void TestMonitorOff::realMutter()
{
    if (qgetenv("VELTRANO_COMPOSITOR") != "mutter")
        QSKIP("runs beside a headless mutter only");
    QCOMPARE(powerSaveMode(), 0);
    DpmsServer none;
    MonitorOff monitor(MonitorOff::desktopPaths(none.seam()));

    const std::optional<ActionOutcome> outcome = turnOff(monitor);

    QVERIFY(outcome);
    QVERIFY2(outcome->ok, qPrintable(outcome->reason));
    QTRY_COMPARE(powerSaveMode(), 3);
    QCOMPARE(none.forced, 0);
}

// Beside a real headless sway (scripts/with-compositor.sh sway): it takes the command. Its
// headless outputs keep reporting "dpms": true, so the reply is what can be checked.
void TestMonitorOff::realSway()
{
    if (qgetenv("VELTRANO_COMPOSITOR") != "sway")
        QSKIP("runs beside a headless sway only");
    QVERIFY(!m_swaySocket.isEmpty());
    qputenv("SWAYSOCK", m_swaySocket);
    DpmsServer none;
    MonitorOff monitor(MonitorOff::desktopPaths(none.seam()));

    const std::optional<ActionOutcome> outcome = turnOff(monitor);
    qunsetenv("SWAYSOCK");

    QVERIFY(outcome);
    QVERIFY2(outcome->ok, qPrintable(outcome->reason));
    QCOMPARE(none.forced, 0);
}

QTEST_GUILESS_MAIN(TestMonitorOff)
#include "tst_monitoroff.moc"
