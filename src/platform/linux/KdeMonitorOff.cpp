/*
 * Turns the screen off in Plasma by two chained session bus calls: first whether the shortcut
 * service has an owner, then the shortcut itself. Both answers arrive asynchronously on behalf of
 * context, and done gets the one result. The bus handle is captured by value because the second
 * call is made after turnOff() has returned.
 */
#include "KdeMonitorOff.h"

#include "ActionReasons.h"
#include "DBusCall.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace veltrano {
namespace {

const QString Service = QStringLiteral("org.kde.kglobalaccel");

} // namespace

void KdeMonitorOff::turnOff(QObject *context, MonitorOffHandler done)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // Asked first: kglobalaccel can be started on demand outside Plasma, where no power
    // management would answer its shortcut.
    AskNameHasOwner(bus, Service, context, [bus, context, done = std::move(done)](bool owned) {
        if (!owned) {
            done(MonitorOffAttempt::notHere());
            return;
        }
        QDBusMessage press = QDBusMessage::createMethodCall(Service, QStringLiteral("/component/org_kde_powerdevil"),
                                                            QStringLiteral("org.kde.kglobalaccel.Component"),
                                                            QStringLiteral("invokeShortcut"));
        press << QStringLiteral("Turn Off Screen");
        // Only an error reply counts as a failure; the content of a good reply is not read.
        WhenFinished(bus.asyncCall(press), context, [done](const QDBusPendingCall &reply) {
            done(reply.isError() ? MonitorOffAttempt::failed(reasons::forDBusError(reply.error()))
                                 : MonitorOffAttempt::off());
        });
    });
}

} // namespace veltrano
