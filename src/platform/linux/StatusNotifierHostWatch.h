#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QObject>

namespace veltrano {

// Follows org.kde.StatusNotifierWatcher on the session bus: whether it is there
// with a host registered (a panel that shows StatusNotifierItems). Told by the
// bus when the watcher comes or goes and when it reports a host registered or
// unregistered.
class StatusNotifierHostWatch final : public QObject
{
    Q_OBJECT

public:
    explicit StatusNotifierHostWatch(const QDBusConnection &bus, QObject *parent = nullptr);

    bool hostRegistered() const { return m_registered; }

Q_SIGNALS:
    void changed();

private Q_SLOTS:
    // Asks the watcher again; also the target of its host signals.
    void refresh();

private:
    void setRegistered(bool registered);

    QDBusConnection m_bus;
    QDBusServiceWatcher m_service;
    bool m_registered = false;
};

} // namespace veltrano
