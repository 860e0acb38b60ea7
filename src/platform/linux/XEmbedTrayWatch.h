#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>
#include <QWindow>

namespace veltrano {

// Follows the owner of the X11 system tray selection
// (_NET_SYSTEM_TRAY_S<screen>) through XFixes selection events on Qt's own X
// connection: no polling. Inert off X11.
class XEmbedTrayWatch final : public QObject, public QAbstractNativeEventFilter
{
    Q_OBJECT

public:
    explicit XEmbedTrayWatch(QObject *parent = nullptr);
    ~XEmbedTrayWatch() override;

    bool trayPresent() const { return m_present; }
    enum class Docking {
        Nowhere, // not in a tray, or not viewable
        Shown,   // taken into the tray's window, mapped and viewable
        Proxied, // taken in by a proxy that shows it only as a StatusNotifierItem
    };
    // Where the icon last handed to dock() is now.
    Docking docking() const;
    // Asks the tray to take the icon's window in (SYSTEM_TRAY_REQUEST_DOCK); false without a
    // tray. The window is made ready for it: its background the tray's where the tray draws
    // no alpha.
    bool dock(QWindow *icon);
    // The tray gives its icons a visual with an alpha channel (_NET_SYSTEM_TRAY_VISUAL).
    bool trayHasAlpha() const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void changed();

private:
    unsigned long m_selection = 0;
    int m_selectionEvent = -1;
    bool m_present = false;
    QPointer<QWindow> m_icon;
};

} // namespace veltrano
