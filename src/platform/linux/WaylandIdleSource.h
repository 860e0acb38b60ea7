#pragma once

#include "IdleSource.h"

#include <QSocketNotifier>

#include <memory>

struct wl_display;
struct wl_registry;
struct wl_seat;
struct ext_idle_notifier_v1;
struct ext_idle_notification_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;

namespace veltrano {

// The compositor's idle notification on a Wayland connection of the program's own:
// ext-idle-notify-v1 where offered, else KDE's org_kde_kwin_idle (wlroots before 0.17). The
// compositor sends "idled" at the threshold and "resumed" at the next input, and starts the
// timeout again by itself.
class WaylandIdleSource final : public IdleSource
{
    Q_OBJECT

public:
    // Null without a Wayland display, a seat or either protocol.
    static std::unique_ptr<WaylandIdleSource> open();
    ~WaylandIdleSource() override;

    bool start(qint64 thresholdMs) override;
    void stop() override;

    // The protocol's interface name, for the log.
    const char *protocolName() const;

    // The compositor's events, from the listeners.
    void addGlobal(wl_registry *registry, uint32_t name, const char *interface, uint32_t version);
    void takeIdled();
    void takeResumed();

private:
    explicit WaylandIdleSource(wl_display *display);
    void readEvents();
    void flush();

    wl_display *m_display;
    wl_registry *m_registry = nullptr;
    wl_seat *m_seat = nullptr;
    ext_idle_notifier_v1 *m_notifier = nullptr;
    org_kde_kwin_idle *m_kdeIdle = nullptr;
    ext_idle_notification_v1 *m_notification = nullptr;
    org_kde_kwin_idle_timeout *m_kdeTimeout = nullptr;
    QSocketNotifier m_readable;
};

} // namespace veltrano
