#pragma once

#include "StatusNotifierItem.h"
#include "TrayHostWatch.h"

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QSystemTrayIcon>
#include <QTimer>

#include <memory>

class QAction;
class QMenu;

namespace veltrano {

class XEmbedTrayIcon;

// The notification-area icon: shown from start-up to exit, steps through its
// frames while animated, carries a hint and a small menu, and reports the
// user's gesture to show the window. Of the kind the hosts there take: the
// program's own StatusNotifierItem while a host is registered, else its own
// X11 tray icon; made again whenever the hosts change (a panel started after
// the program, or restarted); frames, hint and menu carry over. Where there is
// no watch (Windows) it is Qt's icon.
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
    // For a start that must know before the event loop runs whether the icon is
    // there: waits briefly for the hosts' first answer, makes the icon and waits
    // briefly for a tray to take it in.
    void waitForHosts();
    bool isAvailable() const;
    void showBalloon(const QString &title, const QString &text);

    // The menu's entries for a run that goes ("推迟10分钟", "取消") and for a ringing alarm
    // ("10分钟后再响", "停止闹铃"); absent otherwise. Carried over to a remade icon.
    void setRunEntries(bool shown);
    void setAlarmEntries(bool shown);

    // The kind of icon there is now (None while there is none).
    TrayHostWatch::Kind kind() const { return m_kind; }

Q_SIGNALS:
    // The gesture that shows the window on this kind of tray (see
    // ResponseToActivation), or the menu's "显示主窗体".
    void leftDoubleClicked();
    // The menu's "退出".
    void quitRequested();
    void postponeRequested();  // "推迟10分钟"
    void cancelRequested();    // "取消"
    void snoozeRequested();    // "10分钟后再响"
    void stopAlarmRequested(); // "停止闹铃"

private:
    void hostsChanged();
    void makeIcon(TrayHostWatch::Kind kind);
    void dropIcon();
    void onActivated(QSystemTrayIcon::ActivationReason reason, const QPoint &place);
    void applyFrame();
    void syncMenu();
    void nextFrame();
    void entryClicked(int id);

    QPointer<TrayHostWatch> m_hosts;
    std::unique_ptr<QMenu> m_menu;
    // Owned here, so that they outlive a menu made again with a new icon.
    QAction *m_postpone = nullptr;
    QAction *m_cancel = nullptr;
    QAction *m_snooze = nullptr;
    QAction *m_stopAlarm = nullptr;
    QAction *m_showWindow = nullptr;
    QAction *m_quit = nullptr;
    bool m_runEntries = false;
    bool m_alarmEntries = false;
    QList<QAction *> m_entries; // by id, less one
    std::unique_ptr<QSystemTrayIcon> m_icon;
    std::unique_ptr<XEmbedTrayIcon> m_xembed;
    StatusNotifierItem *m_item = nullptr;
    TrayHostWatch::Kind m_kind = TrayHostWatch::Kind::None;
    bool m_wanted = false;
    bool m_saidNoTray = false;
    // A tray took an icon since the tray was last said to be gone or absent.
    bool m_hadTray = false;
    QList<QIcon> m_frames;
    QList<QImage> m_frameImages;
    int m_index = 0;
    QString m_hint;
    QString m_shownHint;
    bool m_animating = false;
    QTimer m_halfStep;
};

} // namespace veltrano
