#pragma once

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
    Kind kindMade() const override;
    bool shows(Kind kind) const override;

private:
    StatusNotifierHostWatch m_statusNotifier;
    XEmbedTrayWatch m_xembed;
};

} // namespace veltrano
