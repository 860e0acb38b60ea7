/*
 * Switches the monitors off by three session bus calls in a row: whether the service has an owner,
 * what the power save mode is, then a Set of that mode. Each call starts in the callback of the
 * one before, which either ends the chain through done or goes on. A service without an owner
 * counts as NotHere; a bus error or an unusable mode counts as Failed, with a reason.
 */
#include "MutterMonitorOff.h"

#include "ActionReasons.h"
#include "DBusCall.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>

namespace veltrano {
namespace {

const QString Service = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString Path = QStringLiteral("/org/gnome/Mutter/DisplayConfig");
const QString Interface = QStringLiteral("org.gnome.Mutter.DisplayConfig");
const QString Property = QStringLiteral("PowerSaveMode");
constexpr int PowerSaveOff = 3;
constexpr int PowerSaveUnsupported = -1;

} // namespace

void MutterMonitorOff::turnOff(QObject *context, MonitorOffHandler done)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The callbacks run after turnOff() has returned, so they hold bus and done by value.
    AskNameHasOwner(bus, Service, context, [bus, context, done = std::move(done)](bool owned) {
        if (!owned) {
            done(MonitorOffAttempt::notHere());
            return;
        }
        GetProperty(bus, Service, Path, Interface, Property, context,
                    [bus, context, done](const QDBusPendingCall &call, const QVariant &mode) {
                        if (call.isError()) {
                            done(MonitorOffAttempt::failed(reasons::forDBusError(call.error())));
                            return;
                        }
                        // toInt() gives 0 for a value that is no number, and 0 is also a real
                        // mode; the flag keeps the two apart.
                        bool isNumber = false;
                        const int current = mode.toInt(&isNumber);
                        if (!isNumber || current == PowerSaveUnsupported) {
                            done(MonitorOffAttempt::failed(reasons::notSupported()));
                            return;
                        }
                        QDBusMessage set = QDBusMessage::createMethodCall(
                            Service, Path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
                        // Properties.Set takes its value as a variant, hence the QDBusVariant
                        // around the number; a bare int would not fit the method's signature.
                        set << Interface << Property << QVariant::fromValue(QDBusVariant(PowerSaveOff));
                        WhenFinished(bus.asyncCall(set), context, [done](const QDBusPendingCall &reply) {
                            done(reply.isError() ? MonitorOffAttempt::failed(reasons::forDBusError(reply.error()))
                                                 : MonitorOffAttempt::off());
                        });
                    });
    });
}

} // namespace veltrano
