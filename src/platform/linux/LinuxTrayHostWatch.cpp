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
    if (m_statusNotifier.hostRegistered())
        return Kind::StatusNotifierItem;
    if (m_xembed.trayPresent())
        return Kind::XEmbed;
    return Kind::None;
}

} // namespace veltrano
