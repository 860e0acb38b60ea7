#include "DesktopWarningNotifier.h"

#include "DBusCall.h"
#include "Log.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QVariantMap>

#include <memory>

namespace veltrano {

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

QDBusMessage NotificationsCall(const QString &method)
{
    return QDBusMessage::createMethodCall(Service, Path, Service, method);
}

// They list "actions" but draw no buttons: dunst offers them in a menu of its own, mako only
// to a command.
bool DrawsNoButtons(const QString &serverName)
{
    const QString name = serverName.toLower();
    return name == u"dunst" || name == u"mako";
}

QString ErrorText(const QDBusError &error)
{
    return error.name() + QStringLiteral(": ") + error.message();
}

} // namespace

// The two answers of a warning's first show, gathered as they come.
struct DesktopWarningNotifier::Probe
{
    quint64 warning = 0;
    int pending = 2;
    QVariant capabilities;
    QVariant serverName; // the first of GetServerInformation's answers
    QString failure;
};

DesktopWarningNotifier::DesktopWarningNotifier(QString appName, QString iconName,
                                               std::chrono::milliseconds answerTimeout, QObject *parent)
    : WarningNotifier(parent)
    , m_appName(std::move(appName))
    , m_iconName(std::move(iconName))
    , m_timeoutMs(static_cast<int>(answerTimeout.count()))
{
    // Qt delivers a signal connected with a service name only when its sender is the name's
    // owner at that moment (it follows NameOwnerChanged): GNOME Shell's second copy of each
    // action, sent from the shell's own connection, never reaches the slot.
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.connect(Service, Path, Service, QStringLiteral("ActionInvoked"), this, SLOT(takeAction(uint, QString)));
    bus.connect(Service, Path, Service, QStringLiteral("NotificationClosed"), this, SLOT(takeClosed(uint)));
}

DesktopWarningNotifier::~DesktopWarningNotifier()
{
    // Buttons that nobody would answer any more (what a Notify still on its way makes stays).
    if (m_id != 0)
        closeOnServer(m_id);
}

void DesktopWarningNotifier::show(const WarningNotice &notice)
{
    m_wanted = notice;
    switch (m_phase) {
    case Phase::Idle:
        ask();
        break;
    case Phase::Shown:
        if (notice != m_sent)
            update();
        break;
    case Phase::Asking:
    case Phase::Sending:
        // Their answers take the notice wanted then.
    case Phase::Silent:
        break;
    }
}

void DesktopWarningNotifier::close()
{
    m_wanted.reset();
    ++m_warning;
    // A Notify still on its way is stale now: its reply closes what it made or replaced.
    if (m_id != 0 && m_phase != Phase::Sending)
        closeOnServer(m_id);
    m_id = 0;
    m_phase = Phase::Idle;
    m_answered = false;
}

void DesktopWarningNotifier::ask()
{
    m_phase = Phase::Asking;
    // Asked at each warning: the desktop's server may have changed since the last one.
    auto probe = std::make_shared<Probe>();
    probe->warning = m_warning;
    const auto askFor = [this, probe](const QString &method, QVariant Probe::*answer) {
        const QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(NotificationsCall(method), m_timeoutMs);
        WhenFinished(call, this, [this, probe, answer](const QDBusPendingCall &finished) {
            if (!finished.isError())
                (*probe).*answer = finished.reply().arguments().value(0);
            else if (probe->failure.isEmpty())
                probe->failure = ErrorText(finished.error());
            if (--probe->pending == 0)
                decide(*probe);
        });
    };
    askFor(QStringLiteral("GetCapabilities"), &Probe::capabilities);
    askFor(QStringLiteral("GetServerInformation"), &Probe::serverName);
}

void DesktopWarningNotifier::decide(const Probe &probe)
{
    if (probe.warning != m_warning || !m_wanted)
        return;
    if (!probe.failure.isEmpty()) {
        stayAlone(QStringLiteral("no notification service answered (%1)").arg(probe.failure));
        return;
    }
    const QString serverName = probe.serverName.toString();
    if (!probe.capabilities.toStringList().contains(u"actions") || DrawsNoButtons(serverName)) {
        stayAlone(QStringLiteral("the notification service %1 draws no buttons").arg(serverName));
        return;
    }
    m_replacesInPlace = serverName != u"gnome-shell";
    send(0);
}

void DesktopWarningNotifier::send(quint32 replacesId)
{
    m_phase = Phase::Sending;
    m_sent = *m_wanted;
    QDBusMessage notify = NotificationsCall(QStringLiteral("Notify"));
    // No "default" action: a click on the body answers nothing.
    const QStringList actions{m_sent.firstKey, m_sent.firstLabel, m_sent.secondKey, m_sent.secondLabel};
    // Critical, and kept in the server's list after a button was pressed.
    const QVariantMap hints{{QStringLiteral("urgency"), QVariant::fromValue(uchar(2))},
                            {QStringLiteral("resident"), true}};
    // Expiry 0: never by itself (MATE, LXQt and notification-daemon close one of -1 after
    // 5 to 10 s); the program closes it.
    notify << m_appName << replacesId << m_iconName << m_sent.summary << m_sent.body << actions << hints << qint32(0);
    WhenFinished(QDBusConnection::sessionBus().asyncCall(notify, m_timeoutMs), this,
                 [this, warning = m_warning, replacesId](const QDBusPendingCall &call) {
                     if (warning != m_warning) {
                         // Closed while this was on its way.
                         const QDBusPendingReply<uint> reply(call);
                         if (const quint32 id = reply.isValid() ? reply.value() : replacesId; id != 0)
                             closeOnServer(id);
                         return;
                     }
                     takeNotifyReply(call);
                 });
}

void DesktopWarningNotifier::takeNotifyReply(const QDBusPendingCall &call)
{
    const QDBusPendingReply<uint> reply(call);
    const quint32 id = reply.isValid() ? reply.value() : 0;
    if (m_phase != Phase::Sending) {
        // Dismissed while its replacement was on its way: it stays away.
        if (id != 0)
            closeOnServer(id);
        return;
    }
    if (id == 0) {
        // A replacement that failed would leave the old text standing.
        if (m_id != 0)
            closeOnServer(m_id);
        m_id = 0;
        stayAlone(QStringLiteral("the notification service did not show the warning (%1)")
                      .arg(reply.isError() ? ErrorText(reply.error()) : QStringLiteral("id 0")));
        return;
    }
    m_id = id;
    m_phase = Phase::Shown;
    if (m_wanted && *m_wanted != m_sent)
        update();
}

void DesktopWarningNotifier::update()
{
    if (m_replacesInPlace) {
        send(m_id);
        return;
    }
    closeOnServer(m_id);
    m_id = 0;
    send(0);
}

void DesktopWarningNotifier::closeOnServer(quint32 id)
{
    QDBusMessage closeCall = NotificationsCall(QStringLiteral("CloseNotification"));
    closeCall << id;
    QDBusConnection::sessionBus().asyncCall(closeCall, m_timeoutMs);
}

void DesktopWarningNotifier::stayAlone(const QString &reason)
{
    m_phase = Phase::Silent;
    if (reason == m_saidReason)
        return;
    m_saidReason = reason;
    qCWarning(lcNotify, "%s; the warning shows in its window alone", qUtf8Printable(reason));
}

void DesktopWarningNotifier::takeAction(uint id, const QString &key)
{
    if (!m_wanted || m_id == 0 || id != m_id || m_answered)
        return;
    if (key != m_sent.firstKey && key != m_sent.secondKey)
        return;
    m_answered = true;
    Q_EMIT answered(key);
}

void DesktopWarningNotifier::takeClosed(uint id)
{
    if (m_id == 0 || id != m_id)
        return;
    // Dismissed by the user (or closed by the server after a button): the window still stands,
    // and this warning sends nothing more; a replacement on its way is closed when it comes.
    m_id = 0;
    m_phase = Phase::Silent;
}

} // namespace veltrano
