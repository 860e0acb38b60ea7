#include "TrayIcon.h"

#include <QCursor>
#include <QMenu>
#include <QSystemTrayIcon>

#include <cstdio>

using namespace std::chrono_literals;

namespace veltrano {
namespace {

using Kind = TrayHostWatch::Kind;

// Qt decides once per process, when its first tray icon is made, whether icons
// go to a StatusNotifierItem host (one is registered then) or to the X11 tray;
// every later icon goes the same way. Icons are made only while a host is
// there, so the first host decides.
Kind KindQtUses(Kind present)
{
    static Kind chosen = Kind::None;
    if (chosen == Kind::None)
        chosen = present;
    return chosen;
}

void Say(const char *line)
{
    std::fputs(line, stderr);
    std::fflush(stderr);
}

} // namespace

TrayIcon::TrayIcon(TrayHostWatch *hosts, QObject *parent)
    : QObject(parent)
    , m_hosts(hosts)
{
    m_halfStep.setSingleShot(true);
    m_halfStep.setTimerType(Qt::PreciseTimer);
    connect(&m_halfStep, &QTimer::timeout, this, [this] {
        nextFrame();
        // Half a second after a tick; should the ticks stop, keep stepping on our
        // own.
        m_halfStep.start(500ms);
    });
    if (m_hosts)
        connect(m_hosts, &TrayHostWatch::changed, this, &TrayIcon::hostsChanged);
}

TrayIcon::~TrayIcon()
{
    dropIcon();
}

void TrayIcon::show()
{
    m_wanted = true;
    const TrayHostWatch *hosts = m_hosts.data();
    if (!hosts) {
        makeIcon(Kind::None);
        return;
    }
    if (hosts->present() == Kind::None)
        Say("veltrano: no system tray is available now; the tray icon will appear "
            "when one starts\n");
    hostsChanged();
}

void TrayIcon::hostsChanged()
{
    const TrayHostWatch *hosts = m_hosts.data();
    if (!m_wanted || !hosts)
        return;
    const Kind present = hosts->present();
    if (present == Kind::None) {
        if (m_icon) {
            Say("veltrano: the system tray has gone; the tray icon will appear again "
                "when a tray starts\n");
            dropIcon();
        }
        return;
    }
    if (m_icon)
        return;
    if (KindQtUses(present) != present) {
        Say("veltrano: a system tray of another kind than the first one started; "
            "restart Veltrano to show its icon there\n");
        return;
    }
    makeIcon(present);
}

void TrayIcon::makeIcon(Kind kind)
{
    m_kind = kind;
    // A menu of its own for each icon: Qt ties the menu's exported copy to the
    // icon it was first given to.
    m_menu = std::make_unique<QMenu>();
    connect(m_menu->addAction(QStringLiteral("显示主窗体")), &QAction::triggered, this, &TrayIcon::leftDoubleClicked);
    connect(m_menu->addAction(QStringLiteral("退出")), &QAction::triggered, this, &TrayIcon::quitRequested);

    m_icon = std::make_unique<QSystemTrayIcon>();
    if (m_index >= 0 && m_index < m_frames.size())
        m_icon->setIcon(m_frames.at(m_index));
    m_icon->setToolTip(m_shownHint);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason reason) { onActivated(reason); });
    m_icon->show();
}

void TrayIcon::dropIcon()
{
    m_icon.reset();
    m_menu.reset();
    m_kind = Kind::None;
}

void TrayIcon::onActivated(int reason)
{
    const bool statusNotifier = m_kind == Kind::StatusNotifierItem;
    switch (reason) {
    case QSystemTrayIcon::DoubleClick:
        Q_EMIT leftDoubleClicked();
        break;
    case QSystemTrayIcon::Trigger:
        // On the X11 tray a single click does nothing; a StatusNotifierItem host
        // has no double-click, and its left click stands for it.
        if (statusNotifier)
            Q_EMIT leftDoubleClicked();
        break;
    case QSystemTrayIcon::Context:
        // The X11 tray icon pops the menu up itself; a host that asks for a context
        // menu instead of drawing the exported one gets it here, at the pointer.
        if (statusNotifier && m_menu)
            m_menu->popup(QCursor::pos());
        break;
    default:
        break;
    }
}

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
    if (m_icon && m_index >= 0 && m_index < m_frames.size())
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
    // Tool tips break lines at "\n"; a carriage return would show as a stray
    // glyph.
    m_shownHint = hint;
    m_shownHint.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (m_icon)
        m_icon->setToolTip(m_shownHint);
}

bool TrayIcon::isAvailable() const
{
    // Asking Qt before a host is there would fix its choice of tray for good.
    if (m_hosts)
        return m_icon != nullptr;
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::showBalloon(const QString &title, const QString &text)
{
    if (m_icon)
        m_icon->showMessage(title, text, QSystemTrayIcon::Information);
}

} // namespace veltrano
