/*
 * Maps actions to methods of logind's manager and calls them asynchronously on the system bus. One
 * table serves the test for supported actions, the call itself and the availability question.
 * Callers ask handles() first, because the other two methods build their message from the table's
 * entry without checking it. The reply watchers have this object as their context.
 */
#include "LogindPower.h"

#include "ActionReasons.h"
#include "DBusCall.h"
#include "Logind.h"
#include "Trace.h"

#include <QDBusConnection>
#include <QDBusPendingReply>

namespace veltrano {
namespace {

QString methodFor(ActionKind kind)
{
    switch (kind) {
    case ActionKind::PowerOff:
        return QStringLiteral("PowerOff");
    case ActionKind::Restart:
        return QStringLiteral("Reboot");
    case ActionKind::Sleep:
    case ActionKind::Standby:
        return QStringLiteral("Suspend");
    case ActionKind::Hibernate:
        return QStringLiteral("Hibernate");
    default:
        // The empty name marks an action that logind's manager does not perform here; handles()
        // relies on it.
        return {};
    }
}

} // namespace

bool LogindPower::handles(ActionKind kind)
{
    return !methodFor(kind).isEmpty();
}

void LogindPower::perform(ActionKind kind, OutcomeHandler done)
{
    QDBusMessage message = LogindManagerCall(methodFor(kind));
    // Not interactive: a schedule runs out when nobody may be there to answer a password prompt.
    message << false;
    WhenFinished(QDBusConnection::systemBus().asyncCall(message), this,
                 [done = std::move(done)](const QDBusPendingCall &call) { done(OutcomeOfCall(call)); });
    // Marks that the call was handed to Qt D-Bus, not that logind has answered.
    TraceMark("call-queued");
}

void LogindPower::checkAvailability(ActionKind kind, std::function<void(const QString &reason)> unavailable)
{
    // Logind pairs each method with a question: Suspend becomes CanSuspend, which both Sleep and
    // Standby ask.
    const QDBusMessage message = LogindManagerCall(QStringLiteral("Can") + methodFor(kind));
    WhenFinished(QDBusConnection::systemBus().asyncCall(message), this,
                 [unavailable = std::move(unavailable)](const QDBusPendingCall &call) {
                     const QDBusPendingReply<QString> reply(call);
                     if (reply.isError()) {
                         unavailable(reasons::forDBusError(reply.error()));
                         return;
                     }
                     // "yes" and "challenge" (a password may be asked) can work.
                     const QString answer = reply.value();
                     // Any answer other than these two leaves the callback uncalled, so silence
                     // means that nothing speaks against the action.
                     if (answer == u"no")
                         unavailable(reasons::accessDenied());
                     else if (answer == u"na")
                         unavailable(reasons::notSupported());
                 });
}

} // namespace veltrano
