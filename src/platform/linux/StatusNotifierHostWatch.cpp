#include "StatusNotifierHostWatch.h"

#include <QDBusConnectionInterface>
#include <QDBusInterface>
#include <QDBusReply>

namespace veltrano {
namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString WatcherPath = QStringLiteral("/StatusNotifierWatcher");

// Asked as Qt asks when it makes its first tray icon (through the watcher's introspected
// interface), so that both come to the same answer.
bool HostRegistered(const QDBusConnection &bus)
{
    const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(WatcherService);
    if (!owned.isValid() || !owned.value())
        return false;
    const QDBusInterface watcher(WatcherService, WatcherPath, WatcherService, bus);
    return watcher.isValid() && watcher.property("IsStatusNotifierHostRegistered").toBool();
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

    // The answer at start-up is needed at once: the icon is made, or not, right after.
    m_registered = HostRegistered(m_bus);
}

void StatusNotifierHostWatch::refresh()
{
    // Rare (a panel starting or stopping), and the icon may be made right after.
    setRegistered(HostRegistered(m_bus));
}

void StatusNotifierHostWatch::setRegistered(bool registered)
{
    if (registered == m_registered)
        return;
    m_registered = registered;
    Q_EMIT changed();
}

} // namespace veltrano
