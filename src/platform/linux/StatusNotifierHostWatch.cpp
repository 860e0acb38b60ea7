#include "StatusNotifierHostWatch.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusReply>
#include <QDBusVariant>

namespace veltrano {
namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");

QDBusMessage hostRegisteredQuery()
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        WatcherService, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message.setArguments({WatcherService, QStringLiteral("IsStatusNotifierHostRegistered")});
    return message;
}

} // namespace

StatusNotifierHostWatch::StatusNotifierHostWatch(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_service(WatcherService, bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    if (!m_bus.isConnected())
        return;
    connect(&m_service, &QDBusServiceWatcher::serviceRegistered, this, &StatusNotifierHostWatch::refresh);
    connect(&m_service, &QDBusServiceWatcher::serviceUnregistered, this, [this] { setRegistered(false); });
    for (const char *signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        m_bus.connect(WatcherService, WatcherPath, WatcherService, QString::fromLatin1(signal), this, SLOT(refresh()));

    // The answer at start-up is needed at once: the icon is made, or not, right
    // after.
    const QDBusReply<bool> owned = m_bus.interface()->isServiceRegistered(WatcherService);
    if (owned.isValid() && owned.value()) {
        const QDBusMessage reply = m_bus.call(hostRegisteredQuery(), QDBus::Block, 2'000);
        m_registered = reply.type() == QDBusMessage::ReplyMessage
            && reply.arguments().value(0).value<QDBusVariant>().variant().toBool();
    }
}

void StatusNotifierHostWatch::refresh()
{
    auto *pending = new QDBusPendingCallWatcher(m_bus.asyncCall(hostRegisteredQuery(), 2'000), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        // A watcher that does not answer has no host for us.
        setRegistered(reply.isValid() && reply.value().variant().toBool());
    });
}

void StatusNotifierHostWatch::setRegistered(bool registered)
{
    if (registered == m_registered)
        return;
    m_registered = registered;
    Q_EMIT changed();
}

} // namespace veltrano
