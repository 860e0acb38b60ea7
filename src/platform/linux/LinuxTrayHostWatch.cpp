#include "LinuxTrayHostWatch.h"

#include <QCoreApplication>

namespace veltrano {
namespace {

// Qt serves each StatusNotifierItem it makes on a bus connection of its own, named
// after the process and a count of the items it has made, with the item at
// /StatusNotifierItem; an icon made for the X11 tray has none.
bool QtServesStatusNotifierItem()
{
    const QString format = QStringLiteral("org.kde.StatusNotifierItem-%1-%2");
    const qint64 pid = QCoreApplication::applicationPid();
    // A handful of items at most in a process's life: a new one each time a tray
    // comes back, and Qt's own look-ups.
    for (int count = 1; count <= 256; ++count) {
        const QDBusConnection item(format.arg(pid).arg(count));
        if (item.isConnected() && item.objectRegisteredAt(QStringLiteral("/StatusNotifierItem")))
            return true;
    }
    return false;
}

} // namespace

LinuxTrayHostWatch::LinuxTrayHostWatch(QObject *parent)
    : TrayHostWatch(parent)
    , m_statusNotifier(QDBusConnection::sessionBus())
{
    connect(&m_statusNotifier, &StatusNotifierHostWatch::changed, this, &TrayHostWatch::changed);
    connect(&m_xembed, &XEmbedTrayWatch::changed, this, &TrayHostWatch::changed);
}

TrayHostWatch::Kind LinuxTrayHostWatch::present() const
{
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
    return m_statusNotifier.answered();
}

void LinuxTrayHostWatch::waitForAnswer()
{
    m_statusNotifier.waitForAnswer();
}

TrayHostWatch::Kind LinuxTrayHostWatch::kindMade() const
{
    if (QtServesStatusNotifierItem())
        return Kind::StatusNotifierItem;
    // Without an item of its own Qt docks its icon in the X11 tray, when there is one.
    if (m_xembed.trayPresent())
        return Kind::XEmbed;
    return Kind::None;
}

bool LinuxTrayHostWatch::shows(Kind kind) const
{
    switch (kind) {
    case Kind::StatusNotifierItem:
        return m_statusNotifier.hostRegistered();
    case Kind::XEmbed:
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
