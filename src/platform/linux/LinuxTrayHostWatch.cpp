/*
 * Joins two independent tray watches, one for StatusNotifierItem hosts on the session bus and one
 * for the X11 tray, into a single answer. A change in either is passed on as the same signal
 * without saying which, so a listener has to query again.
 */
#include "LinuxTrayHostWatch.h"

namespace veltrano {

LinuxTrayHostWatch::LinuxTrayHostWatch(QObject *parent)
    : TrayHostWatch(parent)
    , m_statusNotifier(QDBusConnection::sessionBus())
{
    connect(&m_statusNotifier, &StatusNotifierHostWatch::changed, this, &TrayHostWatch::changed);
    connect(&m_xembed, &XEmbedTrayWatch::changed, this, &TrayHostWatch::changed);
}

TrayHostWatch::Kind LinuxTrayHostWatch::present() const
{
    // The order is the preference: with both kinds of host there, StatusNotifierItem is reported.
    if (m_statusNotifier.hostRegistered())
        return Kind::StatusNotifierItem;
    if (m_xembed.trayPresent())
        return Kind::XEmbed;
    return Kind::None;
}

bool LinuxTrayHostWatch::hosts(Kind kind) const
{
    switch (kind) {
    case Kind::StatusNotifierItem:
        return m_statusNotifier.hostRegistered();
    case Kind::XEmbed:
        return m_xembed.trayPresent();
    case Kind::None:
    case Kind::Native:
        break;
    }
    return false;
}

bool LinuxTrayHostWatch::answered() const
{
    // Only the bus side has an answer to wait for; the X11 watch plays no part here.
    return m_statusNotifier.answered();
}

void LinuxTrayHostWatch::waitForAnswer()
{
    m_statusNotifier.waitForAnswer();
}

bool LinuxTrayHostWatch::shows(Kind kind) const
{
    switch (kind) {
    case Kind::StatusNotifierItem:
        return m_statusNotifier.hostRegistered();
    case Kind::XEmbed:
        // Having a tray to dock in is not enough for an icon to be seen. A proxied icon is drawn
        // by the StatusNotifierItem host, so it shows only while one is registered.
        switch (m_xembed.docking()) {
        case XEmbedTrayWatch::Docking::Shown:
            return true;
        case XEmbedTrayWatch::Docking::Proxied:
            return m_statusNotifier.hostRegistered();
        case XEmbedTrayWatch::Docking::Nowhere:
            break;
        }
        break;
    case Kind::None:
    case Kind::Native:
        break;
    }
    return false;
}

} // namespace veltrano
