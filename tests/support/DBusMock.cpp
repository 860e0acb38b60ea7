/*
 * Starts python-dbusmock processes that stand in for D-Bus services, and talks to them over the
 * same buses the tests use. The bus addresses come from the environment and are checked first, and
 * the whole test program ends if one looks like a real bus. The factory functions create a
 * DBusMock and start its process, waiting until the service name appears on the bus; a failure is
 * kept as error text, so callers test isReady before using the mock. After that, calls go out
 * through one blocking helper, and the mock's call log is read back and unpacked. Stopping ends
 * the process and waits for the name to be released.
 */
#include "DBusMock.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusVariant>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <sys/prctl.h>

using namespace std::chrono_literals;

namespace veltrano::test {
namespace {

const QString MockInterface = QStringLiteral("org.freedesktop.DBus.Mock");

// _Exit runs no destructors and no exit handlers, so nothing else in the test program gets to
// touch a bus after the refusal. The exit status is 2.
[[noreturn]] void refuse(const char *why, const QByteArray &address)
{
    std::fprintf(stderr, "refusing to run: %s (%s)\n", why, address.constData());
    std::fflush(stderr);
    std::_Exit(2);
}

// The socket path of a unix:path= address, resolved; empty for any other kind of address.
QString socketPath(const QByteArray &address)
{
    // The transport prefix is cut at the colon: unix:path=/tmp/a/bus,guid=1 splits into
    // path=/tmp/a/bus and guid=1 and gives /tmp/a/bus, while unix:abstract=/tmp/x has no path=
    // pair and gives an empty string.
    for (const QByteArray &part : address.split(';').first().split(',')) {
        const qsizetype colon = part.indexOf(':');
        const QByteArray pair = colon >= 0 ? part.mid(colon + 1) : part;
        if (pair.startsWith("path="))
            return QFileInfo(QString::fromLocal8Bit(pair.mid(5))).absoluteFilePath();
    }
    return {};
}

bool sameFile(const QString &a, const QString &b)
{
    const QString canonicalA = QFileInfo(a).canonicalFilePath();
    // canonicalFilePath is empty for a file that does not exist, so without the isEmpty test two
    // different missing files would count as the same one.
    return a == b || (!canonicalA.isEmpty() && canonicalA == QFileInfo(b).canonicalFilePath());
}

QDBusConnection busFor(DBusMock::Bus bus)
{
    return bus == DBusMock::Bus::System ? QDBusConnection::systemBus() : QDBusConnection::sessionBus();
}

// Unwraps nested variants by recursion, so a variant holding an object path also ends up as the
// path's text. Other values pass through unchanged.
QVariant plain(const QVariant &value)
{
    if (value.metaType() == QMetaType::fromType<QDBusObjectPath>())
        return value.value<QDBusObjectPath>().path();
    if (value.metaType() == QMetaType::fromType<QDBusVariant>())
        return plain(value.value<QDBusVariant>().variant());
    return value;
}

// Reads only the environment and the file system and opens no connection, so a wrong address is
// refused before a bus is contacted. Because refuse does not return, each check can rely on the
// ones before it.
void checkAddresses()
{
    const QByteArray system = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    const QByteArray session = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    if (system.isEmpty())
        refuse("DBUS_SYSTEM_BUS_ADDRESS is unset, so the machine's system bus would be used", system);
    if (session.isEmpty())
        refuse("DBUS_SESSION_BUS_ADDRESS is unset", session);
    const QString systemSocket = socketPath(system);
    const QString sessionSocket = socketPath(session);
    if (systemSocket.isEmpty() || sessionSocket.isEmpty())
        refuse("the test buses must be unix:path= sockets", system + ' ' + session);
    for (const char *real : {"/run/dbus/system_bus_socket", "/var/run/dbus/system_bus_socket"}) {
        if (sameFile(systemSocket, QString::fromLatin1(real)) || sameFile(sessionSocket, QString::fromLatin1(real)))
            refuse("a bus address names the machine's system bus", system);
    }
    const QString runtimeDir = qEnvironmentVariable("XDG_RUNTIME_DIR");
    // The prefix catches the usual per-user folder by its text; the second test catches a runtime
    // folder elsewhere. With XDG_RUNTIME_DIR=/tmp/r, a session socket at /tmp/r/bus is refused.
    if (sessionSocket.startsWith(u"/run/user/")
        || (!runtimeDir.isEmpty() && sameFile(sessionSocket, runtimeDir + QStringLiteral("/bus"))))
        refuse("the session bus address names a user's session bus", session);
}

} // namespace

void RequirePrivateBuses()
{
    // Has to come before NameHasOwner, which opens the connection to the bus.
    checkAddresses();
    const QByteArray system = qgetenv("DBUS_SYSTEM_BUS_ADDRESS");
    // A private bus starts empty: a bus that already has logind is a real one.
    if (NameHasOwner(DBusMock::Bus::System, QStringLiteral("org.freedesktop.login1")))
        refuse("the system bus already has logind on it", system);
}

bool NameHasOwner(DBusMock::Bus bus, const QString &name)
{
    const QDBusConnection connection = busFor(bus);
    if (!connection.isConnected() || !connection.interface())
        return false;
    // A failed query counts as no owner, just like a missing connection, so false does not prove
    // that the bus answered.
    const QDBusReply<bool> reply = connection.interface()->isServiceRegistered(name);
    return reply.isValid() && reply.value();
}

DBusMock::DBusMock(Bus bus, QString service, QString mainPath)
    : m_bus(bus)
    , m_service(std::move(service))
    , m_mainPath(std::move(mainPath))
{
}

DBusMock::~DBusMock()
{
    stop();
}

std::unique_ptr<DBusMock> DBusMock::startTemplate(Bus bus, const QString &name, const QString &service,
                                                  const QString &mainPath, const QString &parametersJson)
{
    // The constructor is private and out of reach for std::make_unique, hence the plain new. The
    // mock is returned even when start fails, with the reason in error().
    std::unique_ptr<DBusMock> mock(new DBusMock(bus, service, mainPath));
    QStringList arguments{bus == Bus::System ? QStringLiteral("--system") : QStringLiteral("--session"),
                          QStringLiteral("-t"), name};
    if (!parametersJson.isEmpty())
        arguments << QStringLiteral("-p") << parametersJson;
    mock->start(arguments);
    return mock;
}

std::unique_ptr<DBusMock> DBusMock::logind(const QString &parametersJson)
{
    return startTemplate(Bus::System, QStringLiteral("logind"), QStringLiteral("org.freedesktop.login1"),
                         QStringLiteral("/org/freedesktop/login1"), parametersJson);
}

std::unique_ptr<DBusMock> DBusMock::networkManager()
{
    return startTemplate(Bus::System, QStringLiteral("networkmanager"),
                         QStringLiteral("org.freedesktop.NetworkManager"),
                         QStringLiteral("/org/freedesktop/NetworkManager"));
}

std::unique_ptr<DBusMock> DBusMock::notificationDaemon()
{
    return startTemplate(Bus::Session, QStringLiteral("notification_daemon"),
                         QStringLiteral("org.freedesktop.Notifications"),
                         QStringLiteral("/org/freedesktop/Notifications"));
}

std::unique_ptr<DBusMock> DBusMock::startObject(Bus bus, const QString &service, const QString &path,
                                                const QString &interface)
{
    std::unique_ptr<DBusMock> mock(new DBusMock(bus, service, path));
    // Without -t, dbusmock takes the service name, object path and interface as positional
    // arguments, so their order matters.
    mock->start(
        {bus == Bus::System ? QStringLiteral("--system") : QStringLiteral("--session"), service, path, interface});
    return mock;
}

// Reports failure only through m_error: each early return sets it, and it stays empty once the
// name is on the bus.
void DBusMock::start(const QStringList &arguments)
{
    checkAddresses();
    // With another owner present, the wait below would succeed at once and the calls would reach
    // that owner instead of this mock.
    if (NameHasOwner(m_bus, m_service)) {
        m_error = m_service + QStringLiteral(" is already owned on the bus");
        return;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(QStringLiteral("/usr/bin/python3"));
    m_process->setArguments(QStringList{QStringLiteral("-m"), QStringLiteral("dbusmock")} + arguments);
    // Every call is logged on standard output; only the errors are of interest.
    m_process->setStandardOutputFile(QProcess::nullDevice());
    // The mock goes with the test program, however that ends.
    m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
    m_process->start();
    if (!m_process->waitForStarted(10'000)) {
        m_error = QStringLiteral("python3 -m dbusmock did not start: ") + m_process->errorString();
        return;
    }
    const QDeadlineTimer deadline(15s);
    // A started process is not yet a usable service, so the name is polled every 20 ms. The loop
    // gives up when the process has exited or 15 seconds have passed.
    while (!NameHasOwner(m_bus, m_service)) {
        if (m_process->state() != QProcess::Running || deadline.hasExpired()) {
            // Allows up to 100 ms for error output to arrive, so that it can go into the message.
            m_process->waitForReadyRead(100);
            m_error = QStringLiteral("the mock of %1 is not on the bus: %2")
                          .arg(m_service, QString::fromLocal8Bit(m_process->readAllStandardError()));
            return;
        }
        QThread::msleep(20);
    }
}

// Does nothing when no process is held, which covers a second call, the destructor after an
// explicit stop, and a start that found the name already owned.
void DBusMock::stop()
{
    if (!m_process)
        return;
    if (m_process->state() != QProcess::NotRunning) {
        // Sends SIGTERM first and turns to kill only if the process is still there after five
        // seconds.
        m_process->terminate();
        if (!m_process->waitForFinished(5'000)) {
            m_process->kill();
            m_process->waitForFinished(5'000);
        }
    }
    m_process.reset();
    // The bus frees the name a moment after the process is gone.
    const QDeadlineTimer deadline(5s);
    // A new mock of the same service would be turned down by start while the old name is still
    // registered. The wait ends after five seconds at the latest.
    while (NameHasOwner(m_bus, m_service) && !deadline.hasExpired())
        QThread::msleep(10);
}

QDBusConnection DBusMock::connection() const
{
    return busFor(m_bus);
}

QDBusMessage DBusMock::call(const QString &interface, const QString &method, const QVariantList &arguments,
                            const QString &path) const
{
    QDBusMessage message =
        QDBusMessage::createMethodCall(m_service, path.isEmpty() ? m_mainPath : path, interface, method);
    message.setArguments(arguments);
    // Blocks for up to 10 seconds without running the event loop, so a mock method must not depend
    // on an answer from this thread.
    return connection().call(message, QDBus::Block, 10'000);
}

QDBusMessage DBusMock::callMock(const QString &method, const QVariantList &arguments, const QString &path) const
{
    return call(MockInterface, method, arguments, path);
}

// An empty list can mean a failed query as well as no calls. The log is only read here; clearCalls
// empties it.
QList<MockCall> DBusMock::calls(const QString &path) const
{
    QList<MockCall> result;
    const QDBusMessage reply = callMock(QStringLiteral("GetCalls"), {}, path);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return result;
    // a(tsav): time stamp, method, arguments.
    const QDBusArgument list = reply.arguments().first().value<QDBusArgument>();
    list.beginArray();
    while (!list.atEnd()) {
        quint64 stamp = 0;
        MockCall call;
        QVariantList arguments;
        list.beginStructure();
        // QDBusArgument is read strictly in order, so the unused time stamp has to be taken out
        // before the method name.
        list >> stamp >> call.method >> arguments;
        list.endStructure();
        for (const QVariant &argument : std::as_const(arguments))
            call.arguments << plain(argument);
        result << call;
    }
    list.endArray();
    return result;
}

QStringList DBusMock::calledMethods(const QString &path) const
{
    QStringList methods;
    for (const MockCall &call : calls(path))
        methods << call.method;
    return methods;
}

void DBusMock::clearCalls(const QString &path) const
{
    callMock(QStringLiteral("ClearCalls"), {}, path);
}

bool DBusMock::addMethod(const QString &interface, const QString &name, const QString &inSignature,
                         const QString &outSignature, const QString &code, const QString &path) const
{
    // A D-Bus error arrives as a message of another type, so a refused definition gives false.
    const QDBusMessage reply =
        callMock(QStringLiteral("AddMethod"), {interface, name, inSignature, outSignature, code}, path);
    return reply.type() == QDBusMessage::ReplyMessage;
}

QStringList AddActiveConnections(const DBusMock &networkManager, const QStringList &types)
{
    using Settings = QMap<QString, QVariantMap>;
    // QtDBus can only marshal this nested map once its type is registered, so this must precede
    // the AddConnection call.
    qDBusRegisterMetaType<Settings>();
    const QString device = networkManager
                               .callMock(QStringLiteral("AddEthernetDevice"),
                                         {QStringLiteral("eth0"), QStringLiteral("eth0"), 100 /* activated */})
                               .arguments()
                               .value(0)
                               .toString();
    QStringList active;
    for (const QString &type : types) {
        // The index keeps names distinct when a type repeats: pppoe given twice becomes pppoe0 and
        // pppoe1. It grows on every pass, since a path is appended even if a call failed, in which
        // case it is empty.
        const QString name = type + QString::number(active.size());
        Settings settings;
        settings[QStringLiteral("connection")] =
            QVariantMap{{QStringLiteral("id"), name}, {QStringLiteral("type"), type}};
        settings[type] = QVariantMap{{QStringLiteral("username"), QStringLiteral("user")}};
        const QString connection =
            networkManager
                .call(QStringLiteral("org.freedesktop.NetworkManager.Settings"), QStringLiteral("AddConnection"),
                      {QVariant::fromValue(settings)}, QStringLiteral("/org/freedesktop/NetworkManager/Settings"))
                .arguments()
                .value(0)
                .value<QDBusObjectPath>()
                .path();
        active << networkManager
                      .callMock(QStringLiteral("AddActiveConnection"),
                                {QStringList{device}, connection, QStringLiteral("/"), name, 2u /* activated */})
                      .arguments()
                      .value(0)
                      .toString();
    }
    // Empties the main object's call log, so that nothing left there by the setup shows up when a
    // test reads calls().
    networkManager.clearCalls();
    return active;
}

} // namespace veltrano::test
