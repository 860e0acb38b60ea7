/*
 * Builds calls to logind's manager and finds this process's session on the system bus. The search
 * is a chain of asynchronous calls: by process id first, then by the session id from the
 * environment if that fails. Each way through ends in one call of done, with either the path or
 * the failure filled in.
 */
#include "Logind.h"

#include "ActionReasons.h"
#include "DBusCall.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QDBusPendingReply>

#include <unistd.h>

namespace veltrano {
namespace {

void askSession(QDBusMessage message, QObject *context, std::function<void(const QDBusPendingCall &)> handler)
{
    WhenFinished(QDBusConnection::systemBus().asyncCall(message), context, std::move(handler));
}

} // namespace

QDBusMessage LogindManagerCall(const QString &method)
{
    return QDBusMessage::createMethodCall(LogindService, LogindPath, LogindManager, method);
}

void FindOwnSession(QObject *context, std::function<void(const OwnSession &)> done)
{
    QDBusMessage byPid = LogindManagerCall(QStringLiteral("GetSessionByPID"));
    // Qt D-Bus derives the argument's type from the C++ type; logind expects an unsigned 32-bit
    // number, and pid_t is signed.
    byPid << static_cast<quint32>(::getpid());
    askSession(byPid, context, [context, done = std::move(done)](const QDBusPendingCall &call) {
        const QDBusPendingReply<QDBusObjectPath> reply(call);
        if (!reply.isError()) {
            done({reply.value().path(), {}});
            return;
        }
        // Processes started outside the session (by a service manager, say) are in no
        // session of their own; the session they were started for is named in the environment.
        const QString sessionId = qEnvironmentVariable("XDG_SESSION_ID");
        // With no second way to ask, the error of the first call is the one reported; otherwise
        // the second call's error replaces it.
        if (sessionId.isEmpty()) {
            done({{}, reasons::forDBusError(reply.error())});
            return;
        }
        QDBusMessage byId = LogindManagerCall(QStringLiteral("GetSession"));
        byId << sessionId;
        askSession(byId, context, [done](const QDBusPendingCall &second) {
            const QDBusPendingReply<QDBusObjectPath> named(second);
            if (named.isError())
                done({{}, reasons::forDBusError(named.error())});
            else
                done({named.value().path(), {}});
        });
    });
}

} // namespace veltrano
