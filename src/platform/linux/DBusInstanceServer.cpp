#include "DBusInstanceServer.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>

#include <cstdio>
#include <unistd.h>

namespace veltrano {
namespace {

const QString AccessDenied = QStringLiteral("org.veltrano.Veltrano1.Error.AccessDenied");

// The object at /org/veltrano/Veltrano. Each method first makes sure that the caller runs as
// this program's user: a bus may be configured to let other users in.
class InstanceObject final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.veltrano.Veltrano1")

public:
    InstanceObject(InstanceServer::Handler handler, QObject *parent)
        : QObject(parent)
        , m_handler(std::move(handler))
    {
    }

public Q_SLOTS:
    Q_SCRIPTABLE void Show()
    {
        if (callerIsThisUser())
            m_handler({InstanceCall::Show, {}});
    }

    Q_SCRIPTABLE int Apply(const QStringList &arguments, QString &message)
    {
        return ApplyActivated(arguments, {}, message);
    }

    // Show and Apply with the launcher's startup id or activation token of the launch.
    Q_SCRIPTABLE void ShowActivated(const QString &activation)
    {
        if (callerIsThisUser())
            m_handler({InstanceCall::Show, {}, activation});
    }

    Q_SCRIPTABLE int ApplyActivated(const QStringList &arguments, const QString &activation, QString &message)
    {
        if (!callerIsThisUser())
            return 0;
        const InstanceAnswer answer = m_handler({InstanceCall::Apply, arguments, activation});
        message = answer.message;
        return answer.status;
    }

    Q_SCRIPTABLE QVariantMap Status()
    {
        if (!callerIsThisUser())
            return {};
        return m_handler({InstanceCall::Status, {}}).schedule;
    }

    Q_SCRIPTABLE bool Cancel(QString &message)
    {
        if (!callerIsThisUser())
            return false;
        const InstanceAnswer answer = m_handler({InstanceCall::Cancel, {}});
        message = answer.message;
        return answer.status == 0;
    }

private:
    bool callerIsThisUser()
    {
        const QDBusReply<uint> uid = connection().interface()->serviceUid(message().service());
        if (uid.isValid() && uid.value() == ::getuid())
            return true;
        sendErrorReply(AccessDenied, QStringLiteral("this Veltrano runs for another user; only its own user may "
                                                    "reach it"));
        return false;
    }

    InstanceServer::Handler m_handler;
};

} // namespace

DBusInstanceServer::DBusInstanceServer(QDBusConnection bus, QObject *parent)
    : InstanceServer(parent)
    , m_bus(std::move(bus))
{
}

DBusInstanceServer::~DBusInstanceServer()
{
    if (m_registered)
        m_bus.unregisterObject(QLatin1String(InstanceObjectPath));
}

void DBusInstanceServer::serve(const QString &name, Handler handler)
{
    if (!m_bus.isConnected())
        return;
    m_name = name;
    auto *object = new InstanceObject(std::move(handler), this);
    m_registered = m_bus.registerObject(QLatin1String(InstanceObjectPath), object,
                                        QDBusConnection::ExportScriptableSlots);
    // Asked without waiting: the window is not held up by the bus.
    constexpr uint DoNotQueue = 0x4;
    QDBusMessage request = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << name << DoNotQueue;
    auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(request), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        constexpr uint PrimaryOwner = 1;
        m_owner = reply.isValid() && reply.value() == PrimaryOwner;
        if (!m_owner) {
            // Started at the same moment as another copy, which was first.
            std::fprintf(stderr, "veltrano: another Veltrano took %s in this session first; this one runs alone\n",
                         qPrintable(m_name));
        }
        Q_EMIT nameSettled(m_owner);
    });
}

} // namespace veltrano

#include "DBusInstanceServer.moc"
