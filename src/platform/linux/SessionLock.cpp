/*
 * Finds the session's object path through logind, then calls Lock on that object; done gets the
 * lookup's failure or the outcome of the call.
 */
#include "SessionLock.h"

#include "DBusCall.h"
#include "Logind.h"

#include <QDBusConnection>

namespace veltrano {

void SessionLock::perform(OutcomeHandler done)
{
    FindOwnSession(this, [this, done = std::move(done)](const OwnSession &session) {
        if (session.path.isEmpty()) {
            done(ActionOutcome::failure(session.failure));
            return;
        }
        const QDBusMessage lock =
            QDBusMessage::createMethodCall(LogindService, session.path, LogindSession, QStringLiteral("Lock"));
        // Success means logind took the request; the screen locker acts afterwards.
        WhenFinished(QDBusConnection::systemBus().asyncCall(lock), this,
                     [done](const QDBusPendingCall &call) { done(OutcomeOfCall(call)); });
    });
}

} // namespace veltrano
