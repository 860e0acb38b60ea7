// "关显示器" by the first way the desktop offers: GNOME's Mutter and KDE's kglobalaccel as
// python-dbusmock stand-ins on a private session bus, X11 DPMS through its seam, sway's IPC
// through a socket of the test's own (Mutter and sway themselves: tst_monitoroff_compositor).
#include "DBusMock.h"
#include "MonitorOffFixture.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTemporaryDir>

#include <bit>

using namespace veltrano;
using namespace veltrano::test;

namespace {

const QString KdeService = QStringLiteral("org.kde.kglobalaccel");
const QString KdeInterface = QStringLiteral("org.kde.kglobalaccel.Component");
const QString NoDpms = QStringLiteral("显示器不支持关闭（无DPMS）");
const QString NotSupported = QStringLiteral("系统不支持此操作");
const QString AccessDenied = QStringLiteral("没有执行此操作的权限");

} // namespace

// Qt Test runs the slots in declaration order and pairs order_data() and sway_data() with their
// tests by name, so a renamed test must take its _data slot along.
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
};

void TestMonitorOff::initTestCase()
{
    RequirePrivateBuses();
    // Only the cases that want sway find it.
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

    // DPMS would work here too, yet dpmsForced is false: the first way that succeeds ends the
    // search.
    QTest::newRow("GNOME") << 0 << QString() << true << QString() << 3 << false << false;
    QTest::newRow("GNOME before KDE") << 0 << QStringLiteral("answers") << true << QString() << 3 << false << false;
    // A PowerSaveMode of -1 is a Mutter that is on the bus but cannot switch the mode. The
    // property stays at -1 and the next way is tried.
    QTest::newRow("GNOME cannot, DPMS can") << -1 << QString() << true << QString() << -1 << false << true;
    QTest::newRow("GNOME cannot, nothing else") << -1 << QString() << false << NotSupported << -1 << false << false;
    QTest::newRow("KDE Plasma") << NoMutter << QStringLiteral("answers") << true << QString() << NoMutter << true
                                << false;
    QTest::newRow("KDE refuses, DPMS can")
        << NoMutter << QStringLiteral("refuses") << true << QString() << NoMutter << true << true;
    // Where every way fails, the reason comes from the desktop that was found: AccessDenied here,
    // NotSupported for Mutter at -1. NoDpms is expected only when neither desktop is there.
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
        // The inner QDBusVariant makes the value travel as a D-Bus variant, which AddProperty
        // takes for its third argument, rather than as a bare integer.
        mutter->callMock(
            QStringLiteral("AddProperty"),
            {MutterService, QStringLiteral("PowerSaveMode"), QVariant::fromValue(QDBusVariant(mutterMode))});
        // Shows that the starting mode can be read back, so that a 3 after the run is known to
        // come from the run.
        QCOMPARE(powerSaveMode(), mutterMode);
    }
    std::unique_ptr<DBusMock> kglobalaccel;
    if (!kde.isEmpty()) {
        kglobalaccel = DBusMock::startObject(DBusMock::Bus::Session, KdeService,
                                             QStringLiteral("/component/org_kde_powerdevil"), KdeInterface);
        QVERIFY2(kglobalaccel->isReady(), qPrintable(kglobalaccel->error()));
        // The mock runs this text as the Python body of the method: a raise becomes a D-Bus error
        // reply, and an empty body answers with success.
        const QString code = kde == u"refuses" ? QStringLiteral("raise dbus.exceptions.DBusException('no', "
                                                                "name='org.freedesktop.DBus.Error.AccessDenied')")
                                               : QString();
        QVERIFY(kglobalaccel->addMethod(KdeInterface, QStringLiteral("invokeShortcut"), QStringLiteral("s"), {}, code));
    }
    // Declared before monitor and therefore destroyed after it, so the seam handed over does not
    // outlive its server.
    DpmsServer server;
    server.works = dpms;
    MonitorOff monitor(MonitorOff::desktopPaths(server.seam()));

    const std::optional<ActionOutcome> outcome = turnOff(monitor);

    // Has to come before the outcome is dereferenced; the macro returns from the test when the
    // optional is empty.
    QVERIFY2(outcome, "no single outcome after perform returned");
    QCOMPARE(outcome->ok, reason.isEmpty());
    QCOMPARE(outcome->reason, reason);
    // Also checked in the rows without Mutter, where powerSaveMode() gives NoMutter.
    QCOMPARE(powerSaveMode(), mutterAfter);
    if (kglobalaccel) {
        const QList<MockCall> calls = kglobalaccel->calls();
        QCOMPARE(calls.size(), kdeAsked ? 1 : 0);
        if (kdeAsked)
            QCOMPARE(calls.first().arguments, QVariantList{QStringLiteral("Turn Off Screen")});
    }
    QCOMPARE(server.forced, dpmsForced ? 1 : 0);
}

// sway's IPC frames written out byte by byte: the magic "i3-ipc", then the payload's length and
// the message type as 32-bit integers in the host's byte order (these are a little-endian
// host's), then the payload. Type 0 is RUN_COMMAND, and its reply has the same type.
void TestMonitorOff::sway_data()
{
    QTest::addColumn<QByteArray>("replyFrame");
    QTest::addColumn<QString>("reason");

    // The length counts the payload alone: \x12 is 18, the characters of [{"success":true}]. In
    // the next row \x2c is 44. A changed payload needs its length byte changed too.
    QTest::newRow("done") << QByteArrayLiteral("i3-ipc"
                                               "\x12\0\0\0"
                                               "\0\0\0\0"
                                               R"([{"success":true}])")
                          << QString();
    // The error text from sway's reply is carried into the reason, in the brackets.
    QTest::newRow("refused") << QByteArrayLiteral("i3-ipc"
                                                  "\x2c\0\0\0"
                                                  "\0\0\0\0"
                                                  R"([{"success":false,"error":"Unknown output"}])")
                             << QStringLiteral("系统调用失败（Unknown output）");
    // The frame itself is sound, one byte long as announced, but "{" is not complete JSON, so the
    // reason can name only sway.
    QTest::newRow("garbage") << QByteArrayLiteral("i3-ipc"
                                                  "\x01\0\0\0"
                                                  "\0\0\0\0"
                                                  "{")
                             << QStringLiteral("系统调用失败（sway）");
}

// What sway gets over its socket and how its answer is read.
void TestMonitorOff::sway()
{
    QFETCH(QByteArray, replyFrame);
    QFETCH(QString, reason);
    if constexpr (std::endian::native != std::endian::little)
        QSKIP("the frames below are a little-endian host's");

    // The payload is 17 bytes (\x11), which makes the frame 6 + 4 + 4 + 17 = 31 bytes.
    // QByteArrayLiteral takes its size from the literal, so the zero bytes inside do not cut it
    // short.
    const QByteArray command = QByteArrayLiteral("i3-ipc"
                                                 "\x11\0\0\0"
                                                 "\0\0\0\0"
                                                 "output * dpms off");
    QTemporaryDir dir;
    QLocalServer server;
    const QString path = dir.filePath(QStringLiteral("sway-ipc.sock"));
    QVERIFY(server.listen(path));
    QByteArray received;
    // The server lives in the test's own thread, so these handlers run only while turnOff() lets
    // events be processed.
    connect(&server, &QLocalServer::newConnection, &server, [&] {
        QLocalSocket *peer = server.nextPendingConnection();
        connect(peer, &QLocalSocket::readyRead, peer, [&, peer] {
            received += peer->readAll();
            // A stream socket may deliver the command in pieces; the reply waits until all 31
            // bytes are in.
            if (received.size() >= command.size())
                peer->write(replyFrame);
        });
    });
    qputenv("SWAYSOCK", path.toLocal8Bit());
    DpmsServer none;
    MonitorOff monitor(MonitorOff::desktopPaths(none.seam()));

    const std::optional<ActionOutcome> outcome = turnOff(monitor);
    // Cleared before the checks, since a failing check returns at once and would leave the
    // variable set for the tests that follow.
    qunsetenv("SWAYSOCK");

    QVERIFY(outcome);
    // Compares the whole stream, so bytes sent beyond the one command fail the test as well.
    QCOMPARE(received, command);
    QCOMPARE(outcome->ok, reason.isEmpty());
    QCOMPARE(outcome->reason, reason);
}

// A socket named but nobody listening: sway is not here, and the failure is as before.
void TestMonitorOff::swayGone()
{
    QTemporaryDir dir;
    // The directory is new and nothing creates this file, so connecting to it fails.
    qputenv("SWAYSOCK", dir.filePath(QStringLiteral("gone.sock")).toLocal8Bit());
    DpmsServer none;
    MonitorOff monitor(MonitorOff::desktopPaths(none.seam()));

    const std::optional<ActionOutcome> outcome = turnOff(monitor);
    qunsetenv("SWAYSOCK");

    QVERIFY(outcome);
    QVERIFY(!outcome->ok);
    // The same text as in the "nothing at all" row: a dead socket adds no sway error of its own.
    QCOMPARE(outcome->reason, NoDpms);
}

QTEST_GUILESS_MAIN(TestMonitorOff)
#include "tst_monitoroff.moc"
