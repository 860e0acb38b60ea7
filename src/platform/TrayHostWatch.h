#pragma once

#include <QObject>

namespace veltrano {

// Whether a notification area is there to take the program's icon, and of which
// kind. Qt looks for one only when the first icon is made, so the icon is made
// (and made again) when this says a host has come.
class TrayHostWatch : public QObject
{
    Q_OBJECT

public:
    enum class Kind {
        None,
        StatusNotifierItem, // a host registered with org.kde.StatusNotifierWatcher
                            // on the session bus
        XEmbed,             // an X11 system tray owning _NET_SYSTEM_TRAY_S<screen>
    };

    using QObject::QObject;

    // The host there is now; a StatusNotifierItem host first, as Qt prefers it.
    virtual Kind present() const = 0;

Q_SIGNALS:
    // A host came or went; read present() again.
    void changed();
};

} // namespace veltrano
