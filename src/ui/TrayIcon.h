#pragma once

#include "TrayHostWatch.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <memory>

class QMenu;
class QSystemTrayIcon;

namespace veltrano {

// The notification-area icon: shown from start-up to exit, steps through its
// frames while animated, carries a hint and a small menu, and reports the
// user's gesture to show the window. The Qt icon is made when a tray host is
// there, and made again whenever one comes back (a panel started after the
// program, or restarted); frames, hint and menu carry over.
class TrayIcon final : public QObject
{
    Q_OBJECT

public:
    // Without a watch (a platform where the tray is always there) the icon is
    // made at once.
    explicit TrayIcon(TrayHostWatch *hosts, QObject *parent = nullptr);
    ~TrayIcon() override;

    void setFrames(const QList<QPixmap> &frames);
    void setIconIndex(int index);
    int iconIndex() const { return m_index; }

    // While animated the icon steps to the next frame every 500 ms. A caller that
    // wakes once a second anyway calls stepWithTick() then, so that the frames
    // share its wake-ups.
    void setAnimate(bool on);
    bool animate() const { return m_animating; }
    std::chrono::milliseconds interval() const { return std::chrono::milliseconds(500); }
    void stepWithTick();

    void setHint(const QString &hint);
    const QString &hint() const { return m_hint; }

    void show();
    bool isAvailable() const;
    void showBalloon(const QString &title, const QString &text);

    // The kind of host the Qt icon was made for (None while there is no icon).
    TrayHostWatch::Kind kind() const { return m_kind; }

Q_SIGNALS:
    // A left double-click on an X11 tray, or a StatusNotifierItem host's primary
    // activation (its left click: such hosts know no double-click), or the menu's
    // "显示主窗体".
    void leftDoubleClicked();
    // The menu's "退出".
    void quitRequested();

private:
    void hostsChanged();
    void makeIcon(TrayHostWatch::Kind kind);
    void dropIcon();
    void onActivated(int reason);
    void applyFrame();
    void nextFrame();

    QPointer<TrayHostWatch> m_hosts;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<QSystemTrayIcon> m_icon;
    TrayHostWatch::Kind m_kind = TrayHostWatch::Kind::None;
    bool m_wanted = false;
    QList<QIcon> m_frames;
    int m_index = 0;
    QString m_hint;
    QString m_shownHint;
    bool m_animating = false;
    QTimer m_halfStep;
};

} // namespace veltrano
