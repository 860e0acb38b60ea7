#include "TrayIcon.h"

#include "Log.h"
#include "TrayActivation.h"
#include "WarningRules.h"
#include "XEmbedTrayIcon.h"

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
    if (m_hosts) {
        connect(m_hosts, &TrayHostWatch::changed, this, &TrayIcon::hostsChanged);
        m_item = m_hosts->item();
    }
    if (m_item) {
        connect(m_item, &StatusNotifierItem::activated, this,
                [this] { onActivated(QSystemTrayIcon::Trigger, QCursor::pos()); });
        connect(m_item, &StatusNotifierItem::secondaryActivated, this,
                [this] { onActivated(QSystemTrayIcon::MiddleClick, QCursor::pos()); });
        connect(m_item, &StatusNotifierItem::contextMenuRequested, this, [this](const QPoint &place) {
            // Hosts that know no place send (0, 0).
            onActivated(QSystemTrayIcon::Context, place.isNull() ? QCursor::pos() : place);
        });
        connect(m_item, &StatusNotifierItem::entryClicked, this, &TrayIcon::entryClicked);
    }
    const auto entry = [this](const QString &text, void (TrayIcon::*signal)()) {
        auto *action = new QAction(text, this);
        connect(action, &QAction::triggered, this, signal);
        m_entries << action;
        return action;
    };
    m_postpone = entry(PostponeButtonText(), &TrayIcon::postponeRequested);
    m_cancel = entry(CancelButtonText(), &TrayIcon::cancelRequested);
    m_snooze = entry(SnoozeButtonText(), &TrayIcon::snoozeRequested);
    m_stopAlarm = entry(StopAlarmButtonText(), &TrayIcon::stopAlarmRequested);
    m_showWindow = entry(QStringLiteral("显示主窗体"), &TrayIcon::leftDoubleClicked);
    m_quit = entry(QStringLiteral("退出"), &TrayIcon::quitRequested);
    m_menu = std::make_unique<QMenu>();
    syncMenu();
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
        makeIcon(Kind::Native);
        return;
    }
    // Until the first answer the icon waits: an X11 icon made now would stand beside the
    // StatusNotifierItem made a moment later.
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
    while (m_kind != Kind::None && hosts->hosts(m_kind) && !hosts->shows(m_kind) && !deadline.hasExpired())
        std::this_thread::sleep_for(20ms);
}

void TrayIcon::hostsChanged()
{
    const TrayHostWatch *hosts = m_hosts.data();
    if (!m_wanted || !hosts || !hosts->answered())
        return;
    const Kind present = hosts->present();
    if (present == Kind::None) {
        // A panel that hosts both kinds ends them one after the other: the icon moved to the
        // kind that stayed, and goes with it.
        if (m_kind != Kind::None || m_hadTray) {
            Say("the system tray has gone; the tray icon will appear again when a tray starts");
            dropIcon();
        } else if (!m_saidNoTray) {
            Say("no system tray is available now; the tray icon will appear when one starts");
        }
        m_saidNoTray = true;
        m_hadTray = false;
        return;
    }
    // The icon follows the hosts: a StatusNotifierItem wherever a host is registered, else an
    // X11 icon. The old one goes before the new one comes, so that never two show.
    if (m_kind != present) {
        dropIcon();
        makeIcon(present);
    }
    m_hadTray = m_hadTray || m_kind != Kind::None;
}

void TrayIcon::makeIcon(Kind kind)
{
    switch (kind) {
    case Kind::Native:
        m_icon = std::make_unique<QSystemTrayIcon>();
        m_icon->setToolTip(m_shownHint);
        m_icon->setContextMenu(m_menu.get());
        connect(m_icon.get(), &QSystemTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { onActivated(reason, QCursor::pos()); });
        m_icon->show();
        break;
    case Kind::XEmbed:
        m_xembed = std::make_unique<XEmbedTrayIcon>(*m_hosts);
        m_xembed->setToolTip(m_shownHint);
        connect(m_xembed.get(), &XEmbedTrayIcon::activated, this,
                [this](QSystemTrayIcon::ActivationReason reason) { onActivated(reason, QCursor::pos()); });
        // The tray left again before it could take the icon in.
        if (!m_xembed->dock()) {
            m_xembed.reset();
            return;
        }
        break;
    case Kind::StatusNotifierItem:
        if (!m_item)
            return;
        m_item->setToolTip(m_shownHint);
        m_item->offer();
        if (!m_item->offered())
            return;
        break;
    case Kind::None:
        return;
    }
    m_kind = kind;
    syncMenu();
    applyFrame();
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
    // Entries that do not apply are left out, not greyed: a host's copy shows exactly what the
    // menu holds.
    QList<QAction *> wanted;
    if (m_runEntries)
        wanted << m_postpone << m_cancel;
    if (m_alarmEntries)
        wanted << m_snooze << m_stopAlarm;
    wanted << m_showWindow << m_quit;
    if (m_item) {
        QList<TrayMenuEntry> entries;
        for (QAction *action : wanted)
            entries << TrayMenuEntry{static_cast<int>(m_entries.indexOf(action)) + 1, action->text()};
        m_item->setMenu(entries);
    }
    if (m_menu->actions() == wanted)
        return;
    for (QAction *action : m_menu->actions())
        m_menu->removeAction(action);
    m_menu->addActions(wanted);
}

void TrayIcon::dropIcon()
{
    m_icon.reset();
    m_xembed.reset();
    if (m_item)
        m_item->withdraw();
    m_kind = Kind::None;
}

void TrayIcon::entryClicked(int id)
{
    // The menu held that entry when the host drew it; it may have changed since.
    if (QAction *action = m_entries.value(id - 1); action && m_menu->actions().contains(action))
        action->trigger();
}

void TrayIcon::onActivated(QSystemTrayIcon::ActivationReason reason, const QPoint &place)
{
    switch (ResponseToActivation(m_kind, reason)) {
    case TrayResponse::ShowWindow:
        Q_EMIT leftDoubleClicked();
        break;
    case TrayResponse::PopUpMenu:
        // The X11 tray's right click, or a host that asks for the menu instead of drawing
        // its own copy.
        m_menu->popup(place);
        break;
    case TrayResponse::Nothing:
        break;
    }
}

void TrayIcon::setFrames(const QList<QPixmap> &frames)
{
    m_frames.clear();
    m_frameImages.clear();
    for (const QPixmap &frame : frames) {
        m_frames << QIcon(frame);
        m_frameImages << frame.toImage();
    }
    applyFrame();
}

void TrayIcon::setIconIndex(int index)
{
    m_index = index;
    applyFrame();
}

void TrayIcon::applyFrame()
{
    if (m_index < 0 || m_index >= m_frames.size())
        return;
    if (m_icon)
        m_icon->setIcon(m_frames.at(m_index));
    if (m_xembed)
        m_xembed->setIcon(m_frames.at(m_index));
    if (m_item && m_kind == Kind::StatusNotifierItem)
        m_item->setIcon(m_frameImages.at(m_index));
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
    if (m_xembed)
        m_xembed->setToolTip(m_shownHint);
    if (m_item && m_kind == Kind::StatusNotifierItem)
        m_item->setToolTip(m_shownHint);
}

bool TrayIcon::isAvailable() const
{
    // An icon counts only where a tray draws it: a window hidden into an icon nobody shows has
    // no way back.
    if (const TrayHostWatch *hosts = m_hosts.data())
        return m_kind != Kind::None && hosts->shows(m_kind);
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void TrayIcon::showBalloon(const QString &title, const QString &text)
{
    if (m_icon)
        m_icon->showMessage(title, text, QSystemTrayIcon::Information);
    if (m_xembed)
        m_xembed->showMessage(title, text);
}

} // namespace veltrano
