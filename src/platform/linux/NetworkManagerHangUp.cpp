/*
 * Hangs up in three asynchronous stages on the system bus: read the active connections, read the
 * type of each, then deactivate those that are dial-up. The last two stages send all their calls
 * at once and count the replies down in a shared Pending; the reply that reaches zero starts the
 * next stage or reports the outcome. A stage must not start with an empty list, because no reply
 * would then come to finish it.
 */
#include "NetworkManagerHangUp.h"

#include "ActionReasons.h"
#include "DBusCall.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>

#include <memory>
#include <optional>

namespace veltrano {
namespace {

const QString Service = QStringLiteral("org.freedesktop.NetworkManager");
const QString ManagerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString ActiveInterface = QStringLiteral("org.freedesktop.NetworkManager.Connection.Active");

bool isDialUp(const QString &type)
{
    return type == u"pppoe" || type == u"gsm" || type == u"cdma";
}

// Replies come back one by one; the last one decides.
struct Pending
{
    // Set to the full number of calls before the first is sent. The type stage fills chosen and
    // the deactivation stage fills firstFailure, each with its own Pending.
    qsizetype left = 0;
    QStringList chosen;
    std::optional<ActionOutcome> firstFailure;
    OutcomeHandler done;
};

} // namespace

void NetworkManagerHangUp::perform(OutcomeHandler done)
{
    // Service is passed twice because the manager's interface has the same name as the bus
    // service.
    GetProperty(QDBusConnection::systemBus(), Service, ManagerPath, Service, QStringLiteral("ActiveConnections"), this,
                [this, done = std::move(done)](const QDBusPendingCall &call, const QVariant &value) {
                    if (call.isError()) {
                        done(OutcomeOfCall(call));
                        return;
                    }
                    QStringList paths;
                    for (const QDBusObjectPath &path : qdbus_cast<QList<QDBusObjectPath>>(value))
                        paths << path.path();
                    deactivateDialUps(paths, done);
                });
}

void NetworkManagerHangUp::deactivateDialUps(const QStringList &paths, OutcomeHandler done)
{
    // Also reached when the property held no list of object paths, as the cast then gives an empty
    // one.
    if (paths.isEmpty()) {
        done(ActionOutcome::failure(reasons::noDialUpConnection()));
        return;
    }
    auto pending = std::make_shared<Pending>();
    pending->left = paths.size();
    pending->done = std::move(done);
    for (const QString &path : paths) {
        GetProperty(QDBusConnection::systemBus(), Service, path, ActiveInterface, QStringLiteral("Type"), this,
                    [this, pending, path](const QDBusPendingCall &, const QVariant &type) {
                        // A connection that went away meanwhile, or cannot say its type, is left alone.
                        if (isDialUp(type.toString()))
                            pending->chosen << path;
                        // With three connections of which one is gsm, left goes 3, 2, 1, 0 and the
                        // third reply passes on a list of one path, whatever order the replies
                        // came in.
                        if (--pending->left > 0)
                            return;
                        if (pending->chosen.isEmpty())
                            pending->done(ActionOutcome::failure(reasons::noDialUpConnection()));
                        else
                            deactivate(pending->chosen, pending->done);
                    });
    }
}

void NetworkManagerHangUp::deactivate(const QStringList &paths, OutcomeHandler done)
{
    auto pending = std::make_shared<Pending>();
    // At least 1, since the caller has already dealt with an empty choice.
    pending->left = paths.size();
    pending->done = std::move(done);
    for (const QString &path : paths) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(Service, ManagerPath, Service, QStringLiteral("DeactivateConnection"));
        message << QVariant::fromValue(QDBusObjectPath(path));
        WhenFinished(QDBusConnection::systemBus().asyncCall(message), this, [pending](const QDBusPendingCall &call) {
            // An error does not hold back the other calls. With two connections, an error followed
            // by a success still reports the error, although one connection was hung up.
            if (call.isError() && !pending->firstFailure)
                pending->firstFailure = OutcomeOfCall(call);
            if (--pending->left == 0)
                pending->done(pending->firstFailure.value_or(ActionOutcome::success()));
        });
    }
}

} // namespace veltrano
