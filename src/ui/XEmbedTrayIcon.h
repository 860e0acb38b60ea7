#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>
#include <QWidget>

namespace veltrano {

class TrayHostWatch;

// The icon docked in an X11 system tray: a small window of the program's own that the tray
// takes in. Made by the program rather than by Qt, whose choice of kind, made once per
// process, may be a StatusNotifierItem for good.
class XEmbedTrayIcon final : public QWidget
{
    Q_OBJECT

public:
    explicit XEmbedTrayIcon(TrayHostWatch &hosts);

    void setIcon(const QIcon &icon);
    // Asks the tray to take the icon in; false while there is no tray.
    bool dock();
    // A short message beside the icon.
    void showMessage(const QString &title, const QString &text);

Q_SIGNALS:
    // As QSystemTrayIcon reports them: Trigger, DoubleClick, Context, MiddleClick.
    void activated(QSystemTrayIcon::ActivationReason reason);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    TrayHostWatch &m_hosts;
    QIcon m_icon;
    // The tray's own pixels behind the icon, where the tray shows no alpha.
    QPixmap m_background;
};

} // namespace veltrano
