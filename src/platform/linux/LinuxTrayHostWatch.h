#pragma once

#include "DBusStatusNotifierItem.h"
#include "StatusNotifierHostWatch.h"
#include "TrayHostWatch.h"
#include "XEmbedTrayWatch.h"

namespace veltrano {

// The tray hosts of a Linux desktop: a StatusNotifierItem host on the session
// bus, or an X11 system tray on the display.
class LinuxTrayHostWatch final : public TrayHostWatch
{
    Q_OBJECT

public:
    explicit LinuxTrayHostWatch(QObject *parent = nullptr);

    Kind present() const override;
    bool hosts(Kind kind) const override;
    bool answered() const override;
    void waitForAnswer() override;
    bool shows(Kind kind) const override;
    StatusNotifierItem *item() override { return &m_item; }
    bool dock(QWindow *icon) override { return m_xembed.dock(icon); }
    bool trayHasAlpha() const override { return m_xembed.trayHasAlpha(); }

private:
    StatusNotifierHostWatch m_statusNotifier;
    XEmbedTrayWatch m_xembed;
    DBusStatusNotifierItem m_item;
};

} // namespace veltrano
