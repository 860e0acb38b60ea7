#include "TrayIcon.h"

#include "Log.h"
#include "TrayActivation.h"

#include <QAction>
#include <QCursor>
#include <QDeadlineTimer>
#include <QMenu>
#include <QSystemTrayIcon>

#include <thread>

using namespace std::chrono_literals;

namespace veltrano {
namespace {

using Kind = TrayHostWatch::Kind;

void Say(const char *line)
{
    qCWarning(lcTray, "%s", line);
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
    m_otherKindOnly.setSingleShot(true);
    m_otherKindOnly.setInterval(3s);
    connect(&m_otherKindOnly, &QTimer::timeout, this, &TrayIcon::sayOtherKindOnly);
    if (m_hosts)
        connect(m_hosts, &TrayHostWatch::changed, this, &TrayIcon::hostsChanged);
    const auto entry = [this](const QString &text, void (TrayIcon::*signal)()) {
        auto *action = new QAction(text, this);
        connect(action, &QAction::triggered, this, signal);
        return action;
    };
    m_postpone = entry(QStringLiteral("推迟10分钟"), &TrayIcon::postponeRequested);
    m_cancel = entry(QStringLiteral("取消"), &TrayIcon::cancelRequested);
    m_snooze = entry(QStringLiteral("10分钟后再响"), &TrayIcon::snoozeRequested);
    m_stopAlarm = entry(QStringLiteral("停止闹铃"), &TrayIcon::stopAlarmRequested);
    m_showWindow = entry(QStringLiteral("显示主窗体"), &TrayIcon::leftDoubleClicked);
    m_quit = entry(QStringLiteral("退出"), &TrayIcon::quitRequested);
}

TrayIcon::~TrayIcon()
{
    dropIcon();
}

void TrayIcon::show()
{
    m_wanted = true;
    TrayHostWatch *hosts = m_hosts.data();
    if (!hosts) {
        makeIcon();
        return;
    }
    // Until the first answer the icon waits: made now, it could be made for a
    // host that is not there, and Qt would stay with that choice.
    if (hosts->answered())
        hostsChanged();
}

void TrayIcon::waitForHosts()
{
    TrayHostWatch *hosts = m_hosts.data();
    if (!hosts)
        return;
    // The answer comes as a change, which makes the icon.
    if (!hosts->answered())
        hosts->waitForAnswer();
    // A tray takes a new icon in a moment later, on its own: asked of the X server, which the
    // program need not serve meanwhile.
    const QDeadlineTimer deadline(2s);
    while (m_icon && hosts->hosts(m_kind) && !hosts->shows(m_kind) && !deadline.hasExpired())
        std::this_thread::sleep_for(20ms);
}

void TrayIcon::hostsChanged()
{
    const TrayHostWatch *hosts = m_hosts.data();
    if (!m_wanted || !hosts || !hosts->answered())
        return;
    const Kind present = hosts->present();
    if (present == Kind::None) {
        m_otherKindOnly.stop();
        // A panel that hosts both kinds ends them one after the other: the icon may already
        // have been dropped when its own kind went first.
        if (m_icon || m_hadTray) {
            Say("the system tray has gone; the tray icon will appear again when a tray starts");
            dropIcon();
        } else if (!m_saidNoTray) {
            Say("no system tray is available now; the tray icon will appear when one starts");
        }
        m_saidNoTray = true;
        m_hadTray = false;
        return;
    }
    // An icon of a kind no tray here takes is made again: Qt 6.8 chooses anew for each icon
    // (6.4 keeps the choice of the first one, and makes the same kind again).
    if (m_icon && !(m_kind != Kind::None && hosts->hosts(m_kind)))
        dropIcon();
    if (!m_icon) {
        makeIcon();
        // Qt made nothing any tray here takes (an X11 icon with no X11 tray). Made again when
        // such a tray comes.
        if (m_kind == Kind::None)
            dropIcon();
    }
    if (m_kind != Kind::None && hosts->hosts(m_kind)) {
        m_hadTray = true;
        m_otherKindOnly.stop();
        return;
    }
    // Only a tray of the other kind is here. A panel that comes back brings both kinds, one
    // moment apart: said only if it stays so.
    if (!m_saidOtherKind && !m_otherKindOnly.isActive())
        m_otherKindOnly.start();
}

void TrayIcon::sayOtherKindOnly()
{
    const TrayHostWatch *hosts = m_hosts.data();
    if (m_saidOtherKind || !hosts || hosts->present() == Kind::None || (m_kind != Kind::None && hosts->hosts(m_kind)))
        return;
    m_saidOtherKind = true;
    // Qt keeps the kind it chose while the program runs, and chooses a StatusNotifierItem
    // wherever a host is there (Qt 6.8: a watcher, host or none): a restart helps only where
    // that is the kind here.
    Say(hosts->present() == Kind::XEmbed
            ? "the tray here shows only X11 tray icons, and Qt made Veltrano's icon "
              "for a StatusNotifierItem host; the window stays up instead of hiding into the "
              "tray until such a host starts"
            : "the tray here shows only StatusNotifierItem icons, and Qt made "
              "Veltrano's icon for an X11 tray; the window stays up instead of hiding into the "
              "tray; restart Veltrano to show its icon there");
}

void TrayIcon::makeIcon()
{
    // A menu of its own for each icon: Qt ties the menu's exported copy to the
    // icon it was first given to.
    m_menu = std::make_unique<QMenu>();
    syncMenu();

    m_icon = std::make_unique<QSystemTrayIcon>();
    if (m_index >= 0 && m_index < m_frames.size())
        m_icon->setIcon(m_frames.at(m_index));
    m_icon->setToolTip(m_shownHint);
    m_icon->setContextMenu(m_menu.get());
    connect(m_icon.get(), &QSystemTrayIcon::activated, this, &TrayIcon::onActivated);
    m_icon->show();
    // The gestures follow the icon Qt made, whatever host this program saw first.
    const TrayHostWatch *hosts = m_hosts.data();
    m_kind = hosts ? hosts->kindMade() : Kind::Native;
}

void TrayIcon::setRunEntries(bool shown)
{
    m_runEntries = shown;
    syncMenu();
}

void TrayIcon::setAlarmEntries(bool shown)
{
    m_alarmEntries = shown;
    syncMenu();
}

void TrayIcon::syncMenu()
{
    if (!m_menu)
        return;
    // Entries that do not apply are left out, not greyed: a host's exported copy shows
    // exactly what the menu holds.
    QList<QAction *> wanted;
    if (m_runEntries)
        wanted << m_postpone << m_cancel;
    if (m_alarmEntries)
        wanted << m_snooze << m_stopAlarm;
    wanted << m_showWindow << m_quit;
    if (m_menu->actions() == wanted)
        return;
    for (QAction *action : m_menu->actions())
        m_menu->removeAction(action);
    m_menu->addActions(wanted);
}

void TrayIcon::dropIcon()
{
    m_icon.reset();
    m_menu.reset();
    m_kind = Kind::None;
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason)
{
    switch (ResponseToActivation(m_kind, reason)) {
    case TrayResponse::ShowWindow:
        Q_EMIT leftDoubleClicked();
        break;
    case TrayResponse::PopUpMenu:
        // A host that asks for the menu instead of drawing the exported one gets it
        // at the pointer.
        if (m_menu)
            m_menu->popup(QCursor::pos());
        break;
    case TrayResponse::Nothing:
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
    // Asking Qt before a host is there would fix its choice of tray for good. An icon counts
    // only where a tray draws it: a window hidden into an icon nobody shows has no way back.
    if (const TrayHostWatch *hosts = m_hosts.data())
        return m_icon && hosts->shows(m_kind);
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::showBalloon(const QString &title, const QString &text)
{
    if (m_icon)
        m_icon->showMessage(title, text, QSystemTrayIcon::Information);
}

} // namespace veltrano
