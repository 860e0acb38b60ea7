#include "StatusNotifierHostWatch.h"

#include "StatusNotifierWatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

#include <algorithm>

namespace veltrano {
namespace {

// Properties.Get straight to the watcher: no introspection, whose first answer
// Qt keeps for the rest of the process (a watcher that owns its name before it
// exports its object would then never seem to have a host). An absent watcher
// answers with an error, which reads as "no host".
QDBusMessage HostRegisteredQuestion()
{
    QDBusMessage question = QDBusMessage::createMethodCall(
        WatcherService, WatcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    question << QString(WatcherService) << QStringLiteral("IsStatusNotifierHostRegistered");
    // Asking must not start a watcher.
    question.setAutoStartService(false);
    return question;
}

// Plasma keeps its watcher in kded, apart from the panel that draws the items: kded's word
// that a host registered outlives the panel. Its hosts own names of this form.
const QStringList WatcherOnlyDaemons{QStringLiteral("org.kde.kded5"), QStringLiteral("org.kde.kded6")};
const QStringList HostNamePrefixes{QStringLiteral("org.kde.StatusNotifierHost-"),
                                   QStringLiteral("org.freedesktop.StatusNotifierHost-")};
// kded's watcher ignores a host's registration and never signals one, so a panel that starts
// after the program (plasmashell at log-on) is seen by its name coming on the bus. The bus
// matches names by namespace, not by prefix.
const QString PlasmaHostNamespace = QStringLiteral("org.kde*");

bool IsHostName(const QString &name)
{
    return std::any_of(HostNamePrefixes.cbegin(), HostNamePrefixes.cend(),
                       [&](const QString &prefix) { return name.startsWith(prefix); });
}

} // namespace

StatusNotifierHostWatch::StatusNotifierHostWatch(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_service(WatcherService, bus, QDBusServiceWatcher::WatchForOwnerChange)
{
    m_hostNames.setConnection(bus);
    m_hostNames.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
    m_hostArrivals.setConnection(bus);
    m_hostArrivals.setWatchMode(QDBusServiceWatcher::WatchForRegistration);
    if (!m_bus.isConnected()) {
        m_answered = true;
        return;
    }
    connect(&m_service, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString &, const QString &, const QString &newOwner) {
                // A watcher that left took its hosts with it, whether or not a new one is
                // already there: asked, the new one could answer before the gap is seen.
                if (newOwner.isEmpty() && m_answered) {
                    m_asking.reset();
                    setRegistered(false);
                    return;
                }
                refresh();
            });
    // A host that leaves without the watcher saying so.
    connect(&m_hostNames, &QDBusServiceWatcher::serviceUnregistered, this, &StatusNotifierHostWatch::refresh);
    connect(&m_hostArrivals, &QDBusServiceWatcher::serviceRegistered, this, [this](const QString &name) {
        if (IsHostName(name))
            refresh();
    });
    for (const char *signal : {"StatusNotifierHostRegistered", "StatusNotifierHostUnregistered"})
        m_bus.connect(WatcherService, WatcherPath, WatcherService, QString::fromLatin1(signal), this, SLOT(refresh()));
    refresh();
}

StatusNotifierHostWatch::~StatusNotifierHostWatch() = default;

void StatusNotifierHostWatch::refresh()
{
    // A newer question makes the pending answer stale: only the last one counts.
    m_asking = std::make_unique<QDBusPendingCallWatcher>(m_bus.asyncCall(HostRegisteredQuestion()));
    connect(m_asking.get(), &QDBusPendingCallWatcher::finished, this, &StatusNotifierHostWatch::take);
}

void StatusNotifierHostWatch::waitForAnswer()
{
    // Delivers the answer (take) before it returns.
    if (m_asking)
        m_asking->waitForFinished();
}

void StatusNotifierHostWatch::take(QDBusPendingCallWatcher *call)
{
    if (!call || call != m_asking.get())
        return;
    const QDBusPendingReply<QDBusVariant> reply = *call;
    const bool registered = reply.isValid() && reply.value().variant().toBool() && hostAlive();
    // Deleted later: this may run inside the call's own signal.
    m_asking.release()->deleteLater();
    const bool first = !m_answered;
    m_answered = true;
    if (first && registered == m_registered)
        Q_EMIT changed();
    else
        setRegistered(registered);
}

bool StatusNotifierHostWatch::hostAlive()
{
    // Asked of the bus daemon itself, which always answers at once; only a watcher could keep
    // a caller waiting.
    QDBusConnectionInterface *daemon = m_bus.interface();
    const QString watcher = daemon->serviceOwner(WatcherService).value();
    const bool watcherOnly = !watcher.isEmpty()
        && std::any_of(WatcherOnlyDaemons.cbegin(), WatcherOnlyDaemons.cend(),
                       [&](const QString &name) { return daemon->serviceOwner(name).value() == watcher; });
    QStringList hosts;
    for (const QString &name : daemon->registeredServiceNames().value()) {
        if (IsHostName(name))
            hosts << name;
    }
    m_hostNames.setWatchedServices(hosts);
    // Only while a panel is awaited behind kded's watcher; elsewhere the watcher signals.
    const QStringList awaited = watcherOnly && hosts.isEmpty() ? QStringList{PlasmaHostNamespace} : QStringList{};
    if (m_hostArrivals.watchedServices() != awaited)
        m_hostArrivals.setWatchedServices(awaited);
    // Elsewhere the watcher lives in the panel that draws the items (Xfce, GNOME's extension,
    // swaybar), and its word is the panel's.
    return !watcherOnly || !hosts.isEmpty();
}

void StatusNotifierHostWatch::setRegistered(bool registered)
{
    if (registered == m_registered)
        return;
    m_registered = registered;
    Q_EMIT changed();
}

} // namespace veltrano
