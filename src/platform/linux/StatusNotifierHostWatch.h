#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

#include <memory>

class QDBusPendingCallWatcher;

namespace veltrano {

// Follows org.kde.StatusNotifierWatcher on the session bus: whether it is there
// with a host registered (a panel that shows StatusNotifierItems). Told by the
// bus when the watcher comes or goes and when it reports a host registered or
// unregistered; each time it asks the watcher again, without waiting for the
// answer. Plasma's kded watcher always says a host is registered and never says
// when one arrives, so behind it the host's own bus name decides, and the bus is
// watched for such names to appear.
class StatusNotifierHostWatch final : public QObject
{
    Q_OBJECT

public:
    explicit StatusNotifierHostWatch(const QDBusConnection &bus, QObject *parent = nullptr);
    ~StatusNotifierHostWatch() override;

    // A host registered and alive: the watcher's word, and where the watcher lives apart from
    // the panels (Plasma's kded), a host's own name on the bus.
    bool hostRegistered() const { return m_registered; }
    bool answered() const { return m_answered; }
    // Blocks until the question asked last has its answer (or the bus gives up).
    void waitForAnswer();

Q_SIGNALS:
    // The answer changed, or the first one came.
    void changed();

private Q_SLOTS:
    // Asks the watcher again; also the target of its host signals.
    void refresh();

private:
    void take(QDBusPendingCallWatcher *call);
    void setRegistered(bool registered);
    bool hostAlive();

    QDBusConnection m_bus;
    QDBusServiceWatcher m_service;
    QDBusServiceWatcher m_hostNames;
    QDBusServiceWatcher m_hostArrivals;
    std::unique_ptr<QDBusPendingCallWatcher> m_asking;
    bool m_registered = false;
    bool m_answered = false;
};

} // namespace veltrano
