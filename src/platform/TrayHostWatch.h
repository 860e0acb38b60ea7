#pragma once

#include <QObject>

class QWindow;

namespace veltrano {

class StatusNotifierItem;

// Whether a notification area is there to take the program's icon, and of which
// kind; and the means to show an icon of either kind there. The icon follows the
// hosts: made again, of the kind there now, whenever this says one came or went.
class TrayHostWatch : public QObject
{
    Q_OBJECT

public:
    enum class Kind {
        None,
        StatusNotifierItem, // a host registered with org.kde.StatusNotifierWatcher
                            // on the session bus
        XEmbed,             // an X11 system tray owning _NET_SYSTEM_TRAY_S<screen>
        Native,             // the operating system's own notification area, always
                            // there (Windows); no watch is needed for it
    };

    using QObject::QObject;

    // The host there is now; a StatusNotifierItem host first, as Qt prefers it.
    virtual Kind present() const = 0;
    // Whether a host of that kind is there now.
    virtual bool hosts(Kind kind) const = 0;
    // False until the first look-up has answered: before then present() says None
    // without knowing.
    virtual bool answered() const = 0;
    // Waits, briefly, for the first answer; for a start that needs it before the
    // event loop runs.
    virtual void waitForAnswer() = 0;
    // Whether an icon of that kind is drawn where the user can click it: docked in the X11
    // tray, or offered to a StatusNotifierItem host that is alive. Asked when it matters (the
    // minimise button): a tray docks an icon a moment after it is made.
    virtual bool shows(Kind kind) const = 0;
    // The program's own StatusNotifierItem, served on the bus the hosts are watched on.
    virtual StatusNotifierItem *item() = 0;
    // Hands an icon's window to the X11 tray; false while there is none.
    virtual bool dock(QWindow *icon) = 0;
    // The X11 tray shows its icons' alpha channel; elsewhere an icon paints over the tray's
    // own background.
    virtual bool trayHasAlpha() const = 0;

Q_SIGNALS:
    // A host came or went, or the first answer came; read present() again.
    void changed();
};

} // namespace veltrano
