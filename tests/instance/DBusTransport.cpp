// The contract's transport on Linux: the session bus, each copy on a connection of its own.
#include "DBusInstanceServer.h"
#include "InstanceTransport.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusPendingReply>
#include <QTest>

namespace veltrano::test {
namespace {

// Supplies the D-Bus peers the contract needs: copies under test, an object with an older
// interface, and a caller aimed at one particular connection. That caller stores an owner looked
// up while the name was still held, so its later call reaches the same connection even after the
// name is released. Calls leave through the shared session connection, and whoever answers on this
// thread does so while the caller waits in the event loop.
class BusCaller final : public EarlyCaller
{
public:
    explicit BusCaller(QString owner)
        : m_owner(std::move(owner))
    {
    }

    InstanceAnswer ask(const InstanceRequest &request) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(m_owner, QLatin1String(InstanceObjectPath),
                                                           QLatin1String(InstanceInterface), QStringLiteral("Apply"));
        call << request.arguments;
        // Asynchronous because the copy may live on this very thread: a blocking call would keep
        // it from answering.
        QDBusPendingReply<int, QString> reply = QDBusConnection::sessionBus().asyncCall(call);
        if (!QTest::qWaitFor([&] { return reply.isFinished(); }, 10000) || reply.isError())
            return {-1, reply.error().message(), {}};
        return {reply.argumentAt<0>(), reply.argumentAt<1>(), {}};
    }

private:
    QString m_owner;
};

// The object an earlier version exported: the same interface without the newer methods.
class OlderInstanceObject final : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.veltrano.Veltrano1")

public:
    explicit OlderInstanceObject(const QString &name)
        : m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("older copy")))
    {
        // The object goes up before the name, so a caller that finds the name also finds the
        // object behind it.
        m_bus.registerObject(QLatin1String(InstanceObjectPath), this, QDBusConnection::ExportScriptableSlots);
        m_bus.interface()->registerService(name, QDBusConnectionInterface::DontQueueService);
    }
    // This only drops Qt's entry for the connection name; the connection lasts until m_bus, which
    // still refers to it, is destroyed after this body.
    ~OlderInstanceObject() override { QDBusConnection::disconnectFromBus(m_bus.name()); }

public Q_SLOTS:
    Q_SCRIPTABLE int Show(QString &message)
    {
        message.clear();
        return 0;
    }
    Q_SCRIPTABLE int Cancel(QString &message)
    {
        message.clear();
        return 0;
    }

private:
    QDBusConnection m_bus;
};

} // namespace

std::unique_ptr<QObject> ServeOlderCopy(const QString &name)
{
    return std::make_unique<OlderInstanceObject>(name);
}

QString TransportMissing()
{
    return QDBusConnection::sessionBus().isConnected()
        ? QString()
        : QStringLiteral("no session bus: run under with-private-buses.sh");
}

std::unique_ptr<InstanceServer> MakeCopy()
{
    // connectToBus returns the existing connection for a name already in use, so the counter gives
    // "copy 1", then "copy 2"; sharing one would let two copies claim as the same bus client.
    static int copies = 0;
    return std::make_unique<DBusInstanceServer>(
        QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("copy %1").arg(++copies)));
}

// Call this while name is held, since the owner is looked up here and not when the request is
// sent.
std::unique_ptr<EarlyCaller> ReachCopy(const QString &name, const InstanceServer &)
{
    // The copy's own connection, which a launch's call was routed to before the name went.
    return std::make_unique<BusCaller>(QDBusConnection::sessionBus().interface()->serviceOwner(name).value());
}

} // namespace veltrano::test

#include "DBusTransport.moc"
