#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>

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
    // Where Qt's X11 tray icon is now.
    Docking docking() const;

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

Q_SIGNALS:
    void changed();

private:
    unsigned long m_selection = 0;
    int m_selectionEvent = -1;
    bool m_present = false;
};

} // namespace veltrano
