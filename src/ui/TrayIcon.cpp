#include "TrayIcon.h"

#include <QSystemTrayIcon>

#include <cstdio>

using namespace std::chrono_literals;

namespace veltrano {

TrayIcon::TrayIcon(QObject *parent)
    : QObject(parent)
    , m_icon(std::make_unique<QSystemTrayIcon>())
{
    m_halfStep.setSingleShot(true);
    m_halfStep.setTimerType(Qt::PreciseTimer);
    connect(&m_halfStep, &QTimer::timeout, this, [this] {
        nextFrame();
        // Half a second after a tick; should the ticks stop, keep stepping on our own.
        m_halfStep.start(500ms);
    });
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::DoubleClick)
            Q_EMIT leftDoubleClicked();
    });
}

TrayIcon::~TrayIcon() = default;

void TrayIcon::setFrames(const QList<QPixmap> &frames)
{
    m_frames.clear();
    for (const QPixmap &frame : frames)
        m_frames << QIcon(frame);
    applyFrame();
}

void TrayIcon::setIconIndex(int index)
{
    m_index = index;
    applyFrame();
}

void TrayIcon::applyFrame()
{
    if (m_index >= 0 && m_index < m_frames.size())
        m_icon->setIcon(m_frames.at(m_index));
}

void TrayIcon::nextFrame()
{
    if (!m_frames.isEmpty())
        setIconIndex((m_index + 1) % static_cast<int>(m_frames.size()));
}

void TrayIcon::setAnimate(bool on)
{
    if (on == m_animating)
        return;
    m_animating = on;
    if (on)
        m_halfStep.start(500ms);
    else
        m_halfStep.stop();
}

void TrayIcon::stepWithTick()
{
    if (!m_animating)
        return;
    nextFrame();
    m_halfStep.start(500ms);
}

void TrayIcon::setHint(const QString &hint)
{
    m_hint = hint;
    // Tool tips break lines at "\n"; a carriage return would show as a stray glyph.
    QString shown = hint;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    m_icon->setToolTip(shown);
}

void TrayIcon::show()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        std::fputs("veltrano: no system tray is available now; the tray icon will appear when one starts\n", stderr);
    m_icon->show();
}

bool TrayIcon::isAvailable() const
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::showBalloon(const QString &title, const QString &text)
{
    m_icon->showMessage(title, text, QSystemTrayIcon::Information);
}

} // namespace veltrano
