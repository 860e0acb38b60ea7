/*
 * Turns the signals of the desktop's idle monitor into idle() and active(). start() asks for an
 * idle watch; when that fires, watchFired() emits idle() and asks for a user-active watch, whose
 * firing emits active(). The ids of the watches arrive in asynchronous replies, so m_generation
 * tells a reply for the current start() from a stale one. When the monitor's service comes back,
 * monitorBack() starts the watch afresh.
 */
#include "MutterIdleSource.h"

#include "DBusCall.h"
#include "Log.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingReply>

namespace veltrano {
namespace {

const QString Service = QStringLiteral("org.gnome.Mutter.IdleMonitor");
const QString Path = QStringLiteral("/org/gnome/Mutter/IdleMonitor/Core");
const QString Interface = QStringLiteral("org.gnome.Mutter.IdleMonitor");

QDBusMessage MonitorCall(const QString &method, const QVariantList &arguments)
{
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Interface, method);
    call.setArguments(arguments);
    return call;
}

} // namespace

std::unique_ptr<MutterIdleSource> MutterIdleSource::open()
{
    // Asked once, when a run on the user's absence is first considered.
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The connection is checked first because interface() is null on a bus that is not connected.
    if (!bus.isConnected() || !bus.interface()->isServiceRegistered(Service).value())
        return nullptr;
    return std::unique_ptr<MutterIdleSource>(new MutterIdleSource());
}

MutterIdleSource::MutterIdleSource()
    : m_bus(QDBusConnection::sessionBus())
    , m_owner(Service, m_bus, QDBusServiceWatcher::WatchForRegistration)
{
    // Subscribed once for the life of the source; watchFired() tells the watches apart by id.
    m_bus.connect(Service, Path, Interface, QStringLiteral("WatchFired"), this, SLOT(watchFired(uint)));
    connect(&m_owner, &QDBusServiceWatcher::serviceRegistered, this, &MutterIdleSource::monitorBack);
}

MutterIdleSource::~MutterIdleSource()
{
    stop();
}

bool MutterIdleSource::start(qint64 thresholdMs)
{
    stop();
    m_thresholdMs = thresholdMs;
    m_watching = true;
    addWatch(QStringLiteral("AddIdleWatch"), {QVariant::fromValue(quint64(thresholdMs))}, &m_idleWatch);
    // Returned before the monitor has answered: a refusal shows only in the log.
    return true;
}

void MutterIdleSource::stop()
{
    // Bumped before the removals: a watch whose id has not arrived yet cannot be removed here, and
    // addWatch() removes it once the late reply shows an older generation.
    ++m_generation;
    m_watching = false;
    m_away = false;
    removeWatch(&m_idleWatch);
    removeWatch(&m_activeWatch);
}

void MutterIdleSource::monitorBack()
{
    if (!m_watching)
        return;
    qCInfo(lcActions, "the desktop's idle monitor restarted: watching for the user's absence again");
    // The old ids mean nothing to the new monitor. A restart is the user's own doing: back, and
    // the absence counts again.
    m_idleWatch = 0;
    // Both ids are cleared before start(), whose stop() would otherwise send RemoveWatch for them
    // to the new monitor.
    m_activeWatch = 0;
    // Read now, since the stop() within start() resets m_away.
    const bool wasAway = m_away;
    start(m_thresholdMs);
    if (wasAway)
        Q_EMIT active();
}

void MutterIdleSource::addWatch(const QString &method, const QVariantList &arguments, uint *id)
{
    // The generation is copied when the call is sent. A first start() sends with 1; if stop()
    // makes it 2 before the reply, 1 differs from 2 and the new watch is removed instead of stored
    // in *id.
    WhenFinished(m_bus.asyncCall(MonitorCall(method, arguments)), this,
                 [this, method, id, generation = m_generation](const QDBusPendingCall &call) {
                     const QDBusPendingReply<uint> reply = call;
                     if (reply.isError()) {
                         qCWarning(lcActions).noquote()
                             << "the desktop's idle monitor refused" << method << reply.error().message();
                         return;
                     }
                     if (generation != m_generation) {
                         uint late = reply.value();
                         removeWatch(&late);
                         return;
                     }
                     *id = reply.value();
                 });
}

void MutterIdleSource::removeWatch(uint *id)
{
    if (*id == 0)
        return;
    m_bus.asyncCall(MonitorCall(QStringLiteral("RemoveWatch"), {QVariant::fromValue(*id)}));
    *id = 0;
}

void MutterIdleSource::watchFired(uint id)
{
    // Zero marks an id field as empty, so a signal with id 0 would match a watch that is not
    // there.
    if (id == 0)
        return;
    if (id == m_idleWatch && !m_away) {
        m_away = true;
        addWatch(QStringLiteral("AddUserActiveWatch"), {}, &m_activeWatch);
        Q_EMIT idle();
    } else if (id == m_activeWatch && m_away) {
        // A user-active watch fires once and is gone; the idle watch fires again at the next
        // crossing.
        m_activeWatch = 0;
        m_away = false;
        Q_EMIT active();
    }
}

} // namespace veltrano
