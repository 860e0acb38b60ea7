/*
 * Walks a fixed table of desktop session managers, asking the session bus for one name at a time
 * whether it has an owner. The first owned name gets the logout call, and its answer is what done
 * receives. When the table is exhausted, logind is asked over the system bus to terminate the
 * session instead. Each step starts from the previous one's callback, and done is handed along the
 * chain until an outcome is known.
 */
#include "SessionLogout.h"

#include "DBusCall.h"
#include "Logind.h"

#include <QDBusConnection>

#include <array>

namespace veltrano {
namespace {

// One row of the table: where to send the logout call and what to send with it.
struct SessionManager
{
    QLatin1String service;
    QLatin1String path;
    QLatin1String interface;
    QLatin1String method;
    // The C++ type of each value decides its D-Bus type: quint32 goes out as an unsigned integer,
    // a plain 0 as a signed one, false as a boolean. A method called with other types than it
    // declares is refused.
    QVariantList arguments;
};

// In the order they are tried; the first whose name has an owner is asked.
const std::array<SessionManager, 6> &sessionManagers()
{
    // Built at the first call and kept for the life of the process, so references into it stay
    // valid in later callbacks. The size stands here and in the return type, and both must grow
    // with a new row.
    static const std::array<SessionManager, 6> managers{{
        // Logout mode 1: no confirmation dialog, but applications may still object.
        {QLatin1String("org.gnome.SessionManager"),
         QLatin1String("/org/gnome/SessionManager"),
         QLatin1String("org.gnome.SessionManager"),
         QLatin1String("Logout"),
         {QVariant::fromValue(quint32(1))}},
        {QLatin1String("org.mate.SessionManager"),
         QLatin1String("/org/mate/SessionManager"),
         QLatin1String("org.mate.SessionManager"),
         QLatin1String("Logout"),
         {QVariant::fromValue(quint32(1))}},
        {QLatin1String("org.kde.Shutdown"),
         QLatin1String("/Shutdown"),
         QLatin1String("org.kde.Shutdown"),
         QLatin1String("logout"),
         {}},
        // Plasma 5: no confirmation, log out only, at the default time.
        {QLatin1String("org.kde.ksmserver"),
         QLatin1String("/KSMServer"),
         QLatin1String("org.kde.KSMServerInterface"),
         QLatin1String("logout"),
         {0, 0, 0}},
        // No dialog, but let the session be saved.
        {QLatin1String("org.xfce.SessionManager"),
         QLatin1String("/org/xfce/SessionManager"),
         QLatin1String("org.xfce.Session.Manager"),
         QLatin1String("Logout"),
         {false, true}},
        {QLatin1String("org.lxqt.session"),
         QLatin1String("/LXQtSession"),
         QLatin1String("org.lxqt.session"),
         QLatin1String("logout"),
         {}},
    }};
    return managers;
}

} // namespace

void SessionLogout::perform(OutcomeHandler done)
{
    tryManager(0, std::move(done));
}

void SessionLogout::tryManager(std::size_t index, OutcomeHandler done)
{
    // With six rows, indexes 0 to 5 are asked about and index 6 ends up here, when no name had an
    // owner.
    if (index >= sessionManagers().size()) {
        terminateOwnSession(std::move(done));
        return;
    }
    AskNameHasOwner(QDBusConnection::sessionBus(), sessionManagers()[index].service, this,
                    [this, index, done = std::move(done)](bool owned) {
                        if (!owned) {
                            // Starts the next question from this answer, which keeps the table's
                            // order.
                            tryManager(index + 1, done);
                            return;
                        }
                        const SessionManager &chosen = sessionManagers()[index];
                        QDBusMessage logout = QDBusMessage::createMethodCall(chosen.service, chosen.path,
                                                                             chosen.interface, chosen.method);
                        logout.setArguments(chosen.arguments);
                        // The chosen manager's answer is final: an error goes to done, and neither
                        // a later row nor logind is tried after it.
                        WhenFinished(QDBusConnection::sessionBus().asyncCall(logout), this,
                                     [done](const QDBusPendingCall &reply) { done(OutcomeOfCall(reply)); });
                    });
}

void SessionLogout::terminateOwnSession(OutcomeHandler done)
{
    // Two lookups come before the call itself, the session's path and then its Id property, and a
    // failure in either ends the chain with its own reason.
    FindOwnSession(this, [this, done = std::move(done)](const OwnSession &session) {
        if (session.path.isEmpty()) {
            done(ActionOutcome::failure(session.failure));
            return;
        }
        // TerminateSession takes the session's id, which its object path need not spell out.
        GetProperty(QDBusConnection::systemBus(), LogindService, session.path, LogindSession, QStringLiteral("Id"),
                    this, [this, done](const QDBusPendingCall &call, const QVariant &id) {
                        if (call.isError()) {
                            done(OutcomeOfCall(call));
                            return;
                        }
                        QDBusMessage terminate = LogindManagerCall(QStringLiteral("TerminateSession"));
                        terminate << id.toString();
                        WhenFinished(QDBusConnection::systemBus().asyncCall(terminate), this,
                                     [done](const QDBusPendingCall &reply) { done(OutcomeOfCall(reply)); });
                    });
    });
}

} // namespace veltrano
