#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QTimer>

#include <memory>

class QSystemTrayIcon;

namespace veltrano {

// The notification-area icon: shown from start-up to exit, steps through its frames while
// animated, carries a hint, and reports a left double-click.
class TrayIcon final : public QObject
{
    Q_OBJECT

public:
    explicit TrayIcon(QObject *parent = nullptr);
    ~TrayIcon() override;

    void setFrames(const QList<QPixmap> &frames);
    void setIconIndex(int index);
    int iconIndex() const { return m_index; }

    // While animated the icon steps to the next frame every 500 ms. A caller that wakes once
    // a second anyway calls stepWithTick() then, so that the frames share its wake-ups.
    void setAnimate(bool on);
    bool animate() const { return m_animating; }
    std::chrono::milliseconds interval() const { return std::chrono::milliseconds(500); }
    void stepWithTick();

    void setHint(const QString &hint);
    const QString &hint() const { return m_hint; }

    void show();
    bool isAvailable() const;
    void showBalloon(const QString &title, const QString &text);

Q_SIGNALS:
    void leftDoubleClicked();

private:
    void applyFrame();
    void nextFrame();

    std::unique_ptr<QSystemTrayIcon> m_icon;
    QList<QIcon> m_frames;
    int m_index = 0;
    QString m_hint;
    bool m_animating = false;
    QTimer m_halfStep;
};

} // namespace veltrano
