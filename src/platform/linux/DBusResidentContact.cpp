// A later launch's side of the session bus: one call to the running copy's object.
#include "SessionInstance.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace veltrano {
namespace {

// Long enough for a busy window thread; a resident stopped in a debugger gives up the call.
constexpr int ReplyTimeoutMs = 10000;

QString methodName(InstanceCall call, bool activated)
{
    switch (call) {
    case InstanceCall::Show:
        return activated ? QStringLiteral("ShowActivated") : QStringLiteral("Show");
    case InstanceCall::Apply:
        return activated ? QStringLiteral("ApplyActivated") : QStringLiteral("Apply");
    case InstanceCall::Status:
        return QStringLiteral("Status");
    case InstanceCall::Cancel:
        return QStringLiteral("Cancel");
    }
    return {};
}

InstanceAnswer unexpected(const QString &what)
{
    return {1, QStringLiteral("veltrano: the running Veltrano gave an answer this one cannot read (%1)\n").arg(what),
            {}};
}

InstanceAnswer readReply(InstanceCall call, const QList<QVariant> &values)
{
    switch (call) {
    case InstanceCall::Show:
        return {};
    case InstanceCall::Apply:
        if (values.size() != 2 || values.at(0).typeId() != QMetaType::Int || values.at(1).typeId() != QMetaType::QString)
            return unexpected(QStringLiteral("Apply"));
        return {values.at(0).toInt(), values.at(1).toString(), {}};
    case InstanceCall::Status:
        if (values.size() != 1 || !values.at(0).canConvert<QDBusArgument>())
            return unexpected(QStringLiteral("Status"));
        return {0, {}, qdbus_cast<QVariantMap>(values.at(0))};
    case InstanceCall::Cancel:
        if (values.size() != 2 || values.at(0).typeId() != QMetaType::Bool || values.at(1).typeId() != QMetaType::QString)
            return unexpected(QStringLiteral("Cancel"));
        return {values.at(0).toBool() ? 0 : 1, values.at(1).toString(), {}};
    }
    return unexpected(QStringLiteral("?"));
}

// Whether a copy still holds the name; when the bus cannot say, it is taken as held, so
// that the caller hears of the failed call rather than seeing a second copy start.
bool nameHasOwner(const QDBusConnection &bus, const QString &name)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    ask << name;
    const QDBusMessage reply = bus.call(ask, QDBus::Block, ReplyTimeoutMs);
    return reply.type() != QDBusMessage::ReplyMessage || reply.arguments().value(0).toBool();
}

} // namespace

ResidentContact ContactResident(const QString &name, const InstanceRequest &request)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const QString why = bus.lastError().message();
        return {ResidentContact::Outcome::NoChannel, {},
                QStringLiteral("no session bus") + (why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why))};
    }
    const auto callWith = [&](bool activated) {
        QDBusMessage call = QDBusMessage::createMethodCall(name, QLatin1String(InstanceObjectPath),
                                                           QLatin1String(InstanceInterface),
                                                           methodName(request.call, activated));
        // Nothing is started on the bus's behalf: no copy running means this launch is the first.
        call.setAutoStartService(false);
        if (request.call == InstanceCall::Apply)
            call << request.arguments;
        if (activated)
            call << request.activation;
        return bus.call(call, QDBus::Block, ReplyTimeoutMs);
    };
    const bool activated = !request.activation.isEmpty()
                           && (request.call == InstanceCall::Show || request.call == InstanceCall::Apply);
    QDBusMessage reply = callWith(activated);
    // A running copy of an older version knows only the plain methods.
    if (activated && reply.errorName() == QDBusError::errorString(QDBusError::UnknownMethod))
        reply = callWith(false);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString error = reply.errorName();
        // For a copy that ended after the call was routed to it (killed, or quitting) the bus
        // answers NoReply; its name is gone by then, and this launch becomes the first.
        if (error == QDBusError::errorString(QDBusError::ServiceUnknown)
            || error == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner") || !nameHasOwner(bus, name))
            return {ResidentContact::Outcome::NoResident, {}, {}};
        return {ResidentContact::Outcome::Answered,
                {1, QStringLiteral("veltrano: the running Veltrano cannot be reached: %1\n").arg(reply.errorMessage()), {}},
                {}};
    }
    return {ResidentContact::Outcome::Answered, readReply(request.call, reply.arguments()), {}};
}

} // namespace veltrano
