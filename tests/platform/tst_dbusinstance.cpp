// The running copy's object on a private session bus, called as a script calls it (gdbus in a
// process of its own): the four methods with their D-Bus types, the name held once, and a
// caller of another user refused by the program itself (the test bus lets every user in).
#include "DBusInstanceServer.h"

#include <QDBusConnection>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace veltrano;

Q_DECLARE_METATYPE(InstanceRequest)

namespace {

const QString Name = u"org.veltrano.Veltrano"_s;

struct Call
{
    int status = -1;
    QString output;
    QString error;
};

// gdbus against the test's session bus, run while the event loop serves; optionally as the
// user nobody.
Call gdbus(const QString &method, const QStringList &arguments = {}, bool asNobody = false)
{
    QStringList command{u"gdbus"_s, u"call"_s, u"--session"_s, u"--dest"_s, Name, u"--object-path"_s,
                        QLatin1String(InstanceObjectPath), u"--method"_s,
                        QLatin1String(InstanceInterface) + u'.' + method};
    command += arguments;
    if (asNobody)
        command = QStringList{u"setpriv"_s, u"--reuid=nobody"_s, u"--regid=nogroup"_s, u"--clear-groups"_s, u"--"_s}
            + command;
    QProcess process;
    process.start(command.takeFirst(), command);
    if (!process.waitForStarted(5000))
        return {};
    // The event loop answers while gdbus waits.
    if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, 15000))
        process.kill();
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(process.readAllStandardError()).trimmed()};
}

} // namespace

class TestDBusInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void methods_data();
    void methods();
    void nameHeldOnce();
    void otherUserRefused();
    void releasedAnswersQuitting();

private:
    DBusInstanceServer *m_server = nullptr;
    QList<InstanceRequest> m_requests;
};

void TestDBusInstance::initTestCase()
{
    QVERIFY2(qEnvironmentVariableIsSet("DBUS_SESSION_BUS_ADDRESS"), "run under with-private-buses.sh");
    QVERIFY(!QStandardPaths::findExecutable(u"gdbus"_s).isEmpty());
    m_server = new DBusInstanceServer(QDBusConnection::sessionBus(), this);
    QCOMPARE(m_server->claim(Name).outcome, InstanceClaim::Outcome::Claimed);
    QVERIFY(m_server->owner());
    m_server->serve([this](const InstanceRequest &request) {
        m_requests << request;
        switch (request.call) {
        case InstanceCall::Apply:
            return InstanceAnswer{request.arguments.contains(u"--start"_s) ? 2 : 0, u"refused: 请输入"_s, {}};
        case InstanceCall::Status:
            return InstanceAnswer{0, {}, ScheduleToMap({true, u"关机"_s, true, 61, QDateTime(QDate(2027, 1, 2), QTime(3, 4, 5)), false, {}})};
        case InstanceCall::Cancel:
            return InstanceAnswer{1, u"nothing"_s, {}};
        case InstanceCall::Show:
            break;
        }
        return InstanceAnswer{};
    });
}

void TestDBusInstance::methods_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("output");
    QTest::addColumn<InstanceRequest>("request");
    QTest::addColumn<bool>("handled"); // false: refused before the handler sees it

    QString tooMany = u"["_s;
    for (int i = 0; i <= MaxRequestArguments; ++i)
        tooMany += (i ? u", '--hidden'"_s : u"'--hidden'"_s);
    tooMany += u']';
    const QString tooLong = u"['"_s + QString(MaxFrameBytes + 1, u'x') + u"']"_s;
    const QString oversized = u"(2, 'veltrano: the request is too large (at most 64 arguments, 64 KiB in all); "
                              u"nothing was applied\\n')"_s;

    QTest::newRow("Show") << u"Show"_s << QStringList{} << u"(0, '')"_s << InstanceRequest{InstanceCall::Show, {}}
                          << true;
    QTest::newRow("Apply") << u"Apply"_s << QStringList{u"['--in', '90m', '--start']"_s} << u"(2, 'refused: 请输入')"_s
                           << InstanceRequest{InstanceCall::Apply, {u"--in"_s, u"90m"_s, u"--start"_s}} << true;
    QTest::newRow("Apply nothing") << u"Apply"_s << QStringList{u"@as []"_s} << u"(0, 'refused: 请输入')"_s
                                   << InstanceRequest{InstanceCall::Apply, {}} << true;
    QTest::newRow("Apply too many") << u"Apply"_s << QStringList{tooMany} << oversized << InstanceRequest{} << false;
    QTest::newRow("Apply too long") << u"Apply"_s << QStringList{tooLong} << oversized << InstanceRequest{} << false;
    QTest::newRow("Cancel") << u"Cancel"_s << QStringList{} << u"(1, 'nothing')"_s
                            << InstanceRequest{InstanceCall::Cancel, {}} << true;
    QTest::newRow("ShowActivated") << u"ShowActivated"_s << QStringList{u"'panel/veltrano/1-0-h_TIME42'"_s}
                                   << u"(0, '')"_s
                                   << InstanceRequest{InstanceCall::Show, {}, u"panel/veltrano/1-0-h_TIME42"_s} << true;
    QTest::newRow("ApplyActivated") << u"ApplyActivated"_s << QStringList{u"['--start']"_s, u"'token'"_s}
                                    << u"(2, 'refused: 请输入')"_s
                                    << InstanceRequest{InstanceCall::Apply, {u"--start"_s}, u"token"_s} << true;
    QTest::newRow("Status") << u"Status"_s << QStringList{}
                            << u"({'action': <'关机'>, 'firesAt': <'2027-01-02 03:04:05'>, 'remaining': <'00:01:01'>, "
                               u"'remainingSeconds': <int64 61>, 'running': <true>, 'schedule': <'countdown'>},)"_s
                            << InstanceRequest{InstanceCall::Status, {}} << true;
}

void TestDBusInstance::methods()
{
    QFETCH(QString, method);
    QFETCH(QStringList, arguments);
    QFETCH(QString, output);
    QFETCH(InstanceRequest, request);
    QFETCH(bool, handled);

    m_requests.clear();
    const Call call = gdbus(method, arguments);
    QVERIFY2(call.status == 0, qPrintable(call.error));
    QCOMPARE(call.output, output);
    QCOMPARE(m_requests.size(), handled ? 1 : 0);
    if (handled)
        QVERIFY(m_requests.first() == request);
}

void TestDBusInstance::nameHeldOnce()
{
    // A second copy on its own connection does not get the name, and is not queued for it.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"second copy"_s);
    {
        DBusInstanceServer second(other);
        QCOMPARE(second.claim(Name).outcome, InstanceClaim::Outcome::Taken);
        QVERIFY(!second.owner());
        second.serve([](const InstanceRequest &) { return InstanceAnswer{}; });
    }
    QDBusConnection::disconnectFromBus(u"second copy"_s);
    // Still the first copy's: its answers come back.
    m_requests.clear();
    QCOMPARE(gdbus(u"Status"_s).status, 0);
    QCOMPARE(m_requests.size(), 1);
}

void TestDBusInstance::otherUserRefused()
{
    if (::getuid() != 0)
        QSKIP("needs root to run gdbus as nobody");
    // The bus's socket must be reachable for nobody: its folder is the test's own.
    const QRegularExpressionMatch socket =
        QRegularExpression(u"path=([^,;]+)"_s).match(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"));
    QVERIFY(socket.hasMatch());
    QFile folder(QFileInfo(socket.captured(1)).absolutePath());
    QVERIFY(folder.setPermissions(folder.permissions() | QFileDevice::ExeOther | QFileDevice::ReadOther));

    m_requests.clear();
    for (const QString &method : {u"Status"_s, u"Cancel"_s, u"Show"_s}) {
        const Call call = gdbus(method, {}, true);
        QVERIFY2(call.status != 0, qPrintable(call.output));
        QVERIFY2(call.error.contains(u"org.veltrano.Veltrano1.Error.AccessDenied"_s), qPrintable(call.error));
    }
    const Call apply = gdbus(u"Apply"_s, {u"['--in', '1m', '--start']"_s}, true);
    QVERIFY2(apply.error.contains(u"AccessDenied"_s), qPrintable(apply.error));
    QVERIFY(m_requests.isEmpty());
}

void TestDBusInstance::releasedAnswersQuitting()
{
    // Runs last: the first copy starts to quit. The name is free at once for the next launch,
    // and a request that still reaches the object is answered "quitting", not applied.
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, u"next copy"_s);
    const QString unique = QDBusConnection::sessionBus().baseService();
    m_server->release();
    QVERIFY(!m_server->owner());
    m_requests.clear();
    QProcess gdbusCall;
    gdbusCall.start(u"gdbus"_s, {u"call"_s, u"--session"_s, u"--dest"_s, unique, u"--object-path"_s,
                                 u"/org/veltrano/Veltrano"_s, u"--method"_s, u"org.veltrano.Veltrano1.Apply"_s,
                                 u"['--in', '1m', '--start']"_s});
    QVERIFY(QTest::qWaitFor([&] { return gdbusCall.state() == QProcess::NotRunning; }, 15000));
    QCOMPARE(QString::fromUtf8(gdbusCall.readAllStandardOutput()).trimmed(),
             u"(75, 'veltrano: the running Veltrano is quitting\\n')"_s);
    QVERIFY(m_requests.isEmpty());
    {
        DBusInstanceServer next(other);
        QCOMPARE(next.claim(Name).outcome, InstanceClaim::Outcome::Claimed);
    }
    QDBusConnection::disconnectFromBus(u"next copy"_s);
}

QTEST_GUILESS_MAIN(TestDBusInstance)
#include "tst_dbusinstance.moc"
