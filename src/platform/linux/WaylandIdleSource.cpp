/*
 * Reports the user's absence and return from a Wayland compositor, over a connection that open()
 * sets up and the object owns. One round trip lets addGlobal() collect the seat and the idle
 * managers, and start() then asks one of them for a single notification object with the given
 * threshold. From there the event loop drives everything: the socket turns readable, readEvents()
 * dispatches, and the C callbacks pass the event to the object behind their data pointer, which
 * emits idle() or active().
 */
#include "WaylandIdleSource.h"

#include "Log.h"

#include <ext-idle-notify-v1-client-protocol.h>
#include <idle-client-protocol.h>
#include <wayland-client.h>

#include <cstring>

namespace veltrano {
namespace {

void OnGlobal(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t version)
{
    static_cast<WaylandIdleSource *>(data)->addGlobal(registry, name, interface, version);
}

// Left empty but still needed: libwayland aborts when an event arrives whose listener slot is
// null.
void OnGlobalRemoved(void *, wl_registry *, uint32_t)
{
}

// libwayland keeps the pointer to a listener table and picks the entry by the event's position in
// the protocol, so the tables are static and their order is fixed.
const wl_registry_listener RegistryListener = {OnGlobal, OnGlobalRemoved};

void OnIdled(void *data, ext_idle_notification_v1 *)
{
    static_cast<WaylandIdleSource *>(data)->takeIdled();
}

void OnResumed(void *data, ext_idle_notification_v1 *)
{
    static_cast<WaylandIdleSource *>(data)->takeResumed();
}

const ext_idle_notification_v1_listener NotificationListener = {OnIdled, OnResumed};

void OnKdeIdle(void *data, org_kde_kwin_idle_timeout *)
{
    static_cast<WaylandIdleSource *>(data)->takeIdled();
}

void OnKdeResumed(void *data, org_kde_kwin_idle_timeout *)
{
    static_cast<WaylandIdleSource *>(data)->takeResumed();
}

const org_kde_kwin_idle_timeout_listener KdeTimeoutListener = {OnKdeIdle, OnKdeResumed};

} // namespace

std::unique_ptr<WaylandIdleSource> WaylandIdleSource::open()
{
    if (qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return nullptr;
    wl_display *display = wl_display_connect(nullptr);
    if (!display)
        return nullptr;
    // The source owns the connection from here on, so a failed check below also closes it. Its
    // constructor must run before the round trip, because it attaches the registry listener.
    std::unique_ptr<WaylandIdleSource> source(new WaylandIdleSource(display));
    // The globals arrive in the first round trip.
    if (wl_display_roundtrip(display) < 0 || !source->m_seat || (!source->m_notifier && !source->m_kdeIdle))
        return nullptr;
    qCDebug(lcActions, "the user's absence comes from the compositor's %s", source->protocolName());
    return source;
}

WaylandIdleSource::WaylandIdleSource(wl_display *display)
    : m_display(display)
    , m_readable(wl_display_get_fd(display), QSocketNotifier::Read)
{
    m_registry = wl_display_get_registry(display);
    wl_registry_add_listener(m_registry, &RegistryListener, this);
    connect(&m_readable, &QSocketNotifier::activated, this, &WaylandIdleSource::readEvents);
}

// Protocol objects go before the connection they live on, the running notification first of all.
WaylandIdleSource::~WaylandIdleSource()
{
    stop();
    if (m_notifier)
        ext_idle_notifier_v1_destroy(m_notifier);
    if (m_kdeIdle)
        org_kde_kwin_idle_destroy(m_kdeIdle);
    if (m_seat)
        wl_seat_destroy(m_seat);
    wl_registry_destroy(m_registry);
    wl_display_disconnect(m_display);
}

const char *WaylandIdleSource::protocolName() const
{
    return m_notifier ? ext_idle_notifier_v1_interface.name : org_kde_kwin_idle_interface.name;
}

void WaylandIdleSource::addGlobal(wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    const auto is = [interface](const wl_interface &known) {
        return std::strcmp(interface, known.name) == 0;
    };
    // The first seat: the one a desktop session has.
    if (is(wl_seat_interface) && !m_seat)
        m_seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (is(ext_idle_notifier_v1_interface) && !m_notifier)
        m_notifier =
            static_cast<ext_idle_notifier_v1 *>(wl_registry_bind(registry, name, &ext_idle_notifier_v1_interface, 1));
    else if (is(org_kde_kwin_idle_interface) && !m_kdeIdle)
        m_kdeIdle = static_cast<org_kde_kwin_idle *>(wl_registry_bind(registry, name, &org_kde_kwin_idle_interface, 1));
}

bool WaylandIdleSource::start(qint64 thresholdMs)
{
    stop();
    // The protocols take unsigned 32-bit milliseconds. 0 or a negative threshold becomes 1, and
    // 4294967296, which a bare cast would wrap to 0, becomes 4294967295.
    const auto timeout = static_cast<uint32_t>(qBound<qint64>(1, thresholdMs, UINT32_MAX));
    if (m_notifier) {
        m_notification = ext_idle_notifier_v1_get_idle_notification(m_notifier, timeout, m_seat);
        ext_idle_notification_v1_add_listener(m_notification, &NotificationListener, this);
    } else {
        m_kdeTimeout = org_kde_kwin_idle_get_idle_timeout(m_kdeIdle, m_seat, timeout);
        org_kde_kwin_idle_timeout_add_listener(m_kdeTimeout, &KdeTimeoutListener, this);
    }
    flush();
    // A connection error is permanent in libwayland, so this is false on every start once the
    // connection has broken. An error the compositor sends in answer to these requests shows up
    // later, in readEvents().
    return wl_display_get_error(m_display) == 0;
}

void WaylandIdleSource::stop()
{
    if (m_notification) {
        ext_idle_notification_v1_destroy(m_notification);
        m_notification = nullptr;
    }
    if (m_kdeTimeout) {
        // The release request tells the compositor to drop the timeout; the generated destroy call
        // would free the client's side alone.
        org_kde_kwin_idle_timeout_release(m_kdeTimeout);
        m_kdeTimeout = nullptr;
    }
    flush();
}

void WaylandIdleSource::takeIdled()
{
    // Emitted from inside wl_display_dispatch(): a directly connected slot must not delete this
    // object, which would free the display still in use.
    Q_EMIT idle();
}

void WaylandIdleSource::takeResumed()
{
    Q_EMIT active();
}

void WaylandIdleSource::readEvents()
{
    // Readable: the read does not block.
    if (wl_display_dispatch(m_display) < 0) {
        qCWarning(lcActions, "the compositor closed the connection that told of the user's absence");
        // A closed socket stays readable, so the notifier would otherwise fire without end.
        m_readable.setEnabled(false);
    }
}

void WaylandIdleSource::flush()
{
    // Requests wait in a client-side buffer. Without this a new timeout might not reach the
    // compositor until some later event caused a dispatch.
    wl_display_flush(m_display);
}

} // namespace veltrano
