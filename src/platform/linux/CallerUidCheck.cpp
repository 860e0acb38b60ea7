/*
 * Tells whether a D-Bus call comes from this user by comparing the sender's uid, as the bus
 * reports it, with the process's own. Answers are kept per connection name in m_known until
 * m_leaving reports that the name has left the bus.
 */
#include "CallerUidCheck.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include <unistd.h>

namespace veltrano {

CallerUidCheck::CallerUidCheck(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_leaving(QString(), bus, QDBusServiceWatcher::WatchForUnregistration)
{
    connect(&m_leaving, &QDBusServiceWatcher::serviceUnregistered, this, [this](const QString &name) {
        m_known.remove(name);
        m_leaving.removeWatchedService(name);
    });
}

bool CallerUidCheck::isThisUser(const QDBusMessage &call)
{
    const QString sender = call.service();
    if (sender.isEmpty())
        return false;
    if (const auto known = m_known.constFind(sender); known != m_known.cend())
        return *known;
    // Watched before asking: a connection that leaves in between is not remembered.
    m_leaving.addWatchedService(sender);
    const QDBusReply<uint> uid = m_bus.interface()->serviceUid(sender);
    if (!uid.isValid()) {
        // A failed lookup is refused but not remembered, so the sender's next call asks again.
        m_leaving.removeWatchedService(sender);
        return false;
    }
    const bool same = uid.value() == ::getuid();
    m_known.insert(sender, same);
    return same;
}

} // namespace veltrano
