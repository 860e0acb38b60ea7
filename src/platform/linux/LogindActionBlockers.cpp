#include "LogindActionBlockers.h"

#include "DBusCall.h"
#include "Logind.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QMetaObject>

#include <unistd.h>

namespace veltrano {

namespace {

// The logind lock that holds the action back; none for those logind performs without one
// (TerminateSession ignores every inhibitor) or does not perform.
QString LockOf(ActionKind action)
{
    switch (action) {
    case ActionKind::PowerOff:
    case ActionKind::Restart:
        return QStringLiteral("shutdown");
    case ActionKind::Sleep:
    case ActionKind::Standby:
    case ActionKind::Hibernate:
        return QStringLiteral("sleep");
    case ActionKind::Alarm:
    case ActionKind::LogOff:
    case ActionKind::MonitorOff:
    case ActionKind::Lock:
    case ActionKind::HangUp:
        break;
    }
    return {};
}

// ListInhibitors' a(ssssuu): what, who, why, mode, uid, pid; "who: why" of those that apply.
QStringList Blockers(const QDBusArgument &inhibitors, const QString &lock)
{
    QStringList texts;
    const auto ownPid = static_cast<uint>(::getpid());
    inhibitors.beginArray();
    while (!inhibitors.atEnd()) {
        QString what, who, why, mode;
        uint uid = 0, pid = 0;
        inhibitors.beginStructure();
        inhibitors >> what >> who >> why >> mode >> uid >> pid;
        inhibitors.endStructure();
        if (pid == ownPid || (mode != u"block" && mode != u"delay") || !what.split(u':').contains(lock))
            continue;
        QStringList said{who.trimmed(), why.trimmed()};
        said.removeAll(QString());
        // A lock without a name names nobody.
        if (!said.isEmpty())
            texts << said.join(QStringLiteral(": "));
    }
    inhibitors.endArray();
    // One program may hold a lock in both modes.
    texts.removeDuplicates();
    return texts;
}

} // namespace

LogindActionBlockers::LogindActionBlockers(std::chrono::milliseconds answerTimeout)
    : m_timeoutMs(static_cast<int>(answerTimeout.count()))
{
}

void LogindActionBlockers::list(ActionKind action, QObject *context, std::function<void(const QStringList &)> done)
{
    const QString lock = LockOf(action);
    if (lock.isEmpty()) {
        // Still on context's thread and after the caller returned, as an answer would be.
        QMetaObject::invokeMethod(
            context, [done = std::move(done)] { done({}); }, Qt::QueuedConnection);
        return;
    }
    WhenFinished(
        QDBusConnection::systemBus().asyncCall(LogindManagerCall(QStringLiteral("ListInhibitors")), m_timeoutMs),
        context, [lock, done = std::move(done)](const QDBusPendingCall &call) {
            // Anything but the documented answer names nobody.
            const QDBusMessage reply = call.reply();
            if (call.isError() || reply.signature() != u"a(ssssuu)")
                done({});
            else
                done(Blockers(reply.arguments().first().value<QDBusArgument>(), lock));
        });
}

} // namespace veltrano
