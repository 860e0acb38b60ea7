#pragma once

#include "IdleSource.h"

#include <QDBusConnection>
#include <QDBusServiceWatcher>

#include <memory>

namespace veltrano {

// GNOME's compositor's idle monitor on the session bus (org.gnome.Mutter.IdleMonitor): an idle
// watch at the threshold, which fires at each crossing, and once it fired a user-active watch,
// which fires at the next input. Mutter counts the input of every client, Wayland and X11.
class MutterIdleSource final : public IdleSource
{
    Q_OBJECT

public:
    // Null when nothing owns the monitor's name on the session bus.
    static std::unique_ptr<MutterIdleSource> open();
    ~MutterIdleSource() override;

    bool start(qint64 thresholdMs) override;
    void stop() override;

private Q_SLOTS:
    void watchFired(uint id);

private:
    MutterIdleSource();
    // Adds a watch; its id lands in *id unless the source was stopped or restarted meanwhile,
    // when the watch is removed again.
    void addWatch(const QString &method, const QVariantList &arguments, uint *id);
    void removeWatch(uint *id);
    // The shell restarted (X11's "r"): its watches went with it.
    void monitorBack();

    QDBusConnection m_bus;
    QDBusServiceWatcher m_owner;
    // Bumped by each start() and stop(): replies that come later belong to no watch of ours.
    quint64 m_generation = 0;
    uint m_idleWatch = 0;
    uint m_activeWatch = 0;
    qint64 m_thresholdMs = 0;
    bool m_watching = false;
    bool m_away = false;
};

} // namespace veltrano
