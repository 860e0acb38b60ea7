/*
 * Sends D-Bus calls without blocking and turns their answers into callbacks, plain values or an
 * action's outcome. GetProperty and AskNameHasOwner each build a message, send it with asyncCall
 * and hand WhenFinished a small lambda that decodes the reply before the caller's handler runs.
 * The context object bounds the wait: it owns the watcher and is the receiver of its signal.
 */
#include "DBusCall.h"

#include "ActionReasons.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace veltrano {

void WhenFinished(const QDBusPendingCall &call, QObject *context, std::function<void(const QDBusPendingCall &)> handler)
{
    auto *watcher = new QDBusPendingCallWatcher(call, context);
    // The handler reads *watcher, so the watcher has to outlive it: deleteLater frees it only once
    // control is back in the event loop.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context, [watcher, handler = std::move(handler)] {
        watcher->deleteLater();
        handler(*watcher);
    });
}

ActionOutcome OutcomeOfCall(const QDBusPendingCall &call)
{
    return call.isError() ? ActionOutcome::failure(reasons::forDBusError(call.error())) : ActionOutcome::success();
}

void GetProperty(const QDBusConnection &bus, const QString &service, const QString &path, const QString &interface,
                 const QString &name, QObject *context,
                 std::function<void(const QDBusPendingCall &, const QVariant &)> handler)
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << interface << name;
    WhenFinished(bus.asyncCall(message), context, [handler = std::move(handler)](const QDBusPendingCall &call) {
        // Stays invalid when the call failed or its reply is empty; the handler tells the two
        // apart by call.isError().
        QVariant value;
        if (!call.isError()) {
            const QList<QVariant> arguments = call.reply().arguments();
            if (!arguments.isEmpty())
                value = qvariant_cast<QDBusVariant>(arguments.first()).variant();
        }
        handler(call, value);
    });
}

QDBusMessage BusDaemonCall(const QString &method)
{
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                          QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

void AskNameHasOwner(const QDBusConnection &bus, const QString &name, QObject *context,
                     std::function<void(bool owned)> handler)
{
    QDBusMessage hasOwner = BusDaemonCall(QStringLiteral("NameHasOwner"));
    hasOwner << name;
    WhenFinished(bus.asyncCall(hasOwner), context, [handler = std::move(handler)](const QDBusPendingCall &call) {
        // A reply whose first argument is not a bool counts as an error here too, and so as no
        // owner.
        const QDBusPendingReply<bool> owned(call);
        handler(!owned.isError() && owned.value());
    });
}

} // namespace veltrano
