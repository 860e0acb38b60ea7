// A later launch's side of the session bus: one call to the running copy's object.
#include "SessionInstance.h"

#include "DBusCall.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusMetaType>

#include <unistd.h>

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
    case InstanceCall::Postpone:
        return QStringLiteral("Postpone");
    case InstanceCall::Snooze:
        return QStringLiteral("Snooze");
    case InstanceCall::StartWhen:
        return QStringLiteral("StartWhen");
    }
    return {};
}

InstanceAnswer unexpected(const QString &what)
{
    return {
        1, QStringLiteral("veltrano: the running Veltrano gave an answer this one cannot read (%1)\n").arg(what), {}};
}

InstanceAnswer statusAndText(const QString &method, const QList<QVariant> &values)
{
    if (values.size() != 2 || values.at(0).typeId() != QMetaType::Int || values.at(1).typeId() != QMetaType::QString)
        return unexpected(method);
    return {values.at(0).toInt(), values.at(1).toString(), {}};
}

InstanceAnswer readReply(InstanceCall call, const QList<QVariant> &values)
{
    // A copy of an earlier version answers Show with nothing.
    if (call == InstanceCall::Show && values.isEmpty())
        return {};
    if (call != InstanceCall::Status)
        return statusAndText(methodName(call, false), values);
    if (values.size() != 1 || !values.at(0).canConvert<QDBusArgument>())
        return unexpected(QStringLiteral("Status"));
    const QVariantMap schedule = qdbus_cast<QVariantMap>(values.at(0));
    if (schedule.value(QStringLiteral("quitting")).toBool())
        return {ResidentQuitting, {}, {}};
    return {0, {}, schedule};
}

QDBusMessage busCall(const QString &method, const QString &name)
{
    QDBusMessage ask = BusDaemonCall(method);
    ask << name;
    return ask;
}

// Whether a copy still holds the name; when the bus cannot say, it is taken as held, so
// that the caller hears of the failed call rather than seeing a second copy start.
bool nameHasOwner(const QDBusConnection &bus, const QString &name)
{
    const QDBusMessage reply = bus.call(busCall(QStringLiteral("NameHasOwner"), name), QDBus::Block, ReplyTimeoutMs);
    return reply.type() != QDBusMessage::ReplyMessage || reply.arguments().value(0).toBool();
}

} // namespace

ResidentContact ContactResident(const QString &name, const InstanceRequest &request)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const QString why = bus.lastError().message();
        return {ResidentContact::Outcome::NoChannel,
                {},
                QStringLiteral("no session bus") + (why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why))};
    }
    const QString noOwner = QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
    // A bus may let other users in: the arguments go only to a copy of this user's.
    const QDBusMessage owner =
        bus.call(busCall(QStringLiteral("GetConnectionUnixUser"), name), QDBus::Block, ReplyTimeoutMs);
    if (owner.type() == QDBusMessage::ErrorMessage && owner.errorName() == noOwner)
        return {ResidentContact::Outcome::NoResident, {}, {}};
    if (owner.type() != QDBusMessage::ReplyMessage || owner.arguments().value(0).toUInt() != ::getuid()) {
        return {ResidentContact::Outcome::Foreign,
                {},
                owner.type() == QDBusMessage::ReplyMessage
                    ? QStringLiteral("%1 on the session bus belongs to a program of another user (uid %2)")
                          .arg(name)
                          .arg(owner.arguments().value(0).toUInt())
                    : QStringLiteral("the session bus does not say who owns %1 (%2)").arg(name, owner.errorMessage())};
    }
    const auto callWith = [&](bool activated) {
        QDBusMessage call =
            QDBusMessage::createMethodCall(name, QLatin1String(InstanceObjectPath), QLatin1String(InstanceInterface),
                                           methodName(request.call, activated));
        // Nothing is started on the bus's behalf: no copy running means this launch is the first.
        call.setAutoStartService(false);
        if (request.call == InstanceCall::Apply)
            call << request.arguments;
        if (TakesMinutes(request.call))
            call << request.minutes;
        if (request.call == InstanceCall::StartWhen)
            call << request.start.action << request.start.condition << request.start.parameters;
        if (activated)
            call << request.activation;
        return bus.call(call, QDBus::Block, ReplyTimeoutMs);
    };
    const bool activated =
        !request.activation.isEmpty() && (request.call == InstanceCall::Show || request.call == InstanceCall::Apply);
    QDBusMessage reply = callWith(activated);
    // A running copy of an older version knows only the plain methods.
    if (activated && reply.errorName() == QDBusError::errorString(QDBusError::UnknownMethod))
        reply = callWith(false);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        const QString error = reply.errorName();
        if (error == QDBusError::errorString(QDBusError::ServiceUnknown) || error == noOwner)
            return {ResidentContact::Outcome::NoResident, {}, {}};
        // The object is there (a starting copy has none yet) but an older copy's knows no such
        // method.
        if (IsNewerCall(request.call) && error == QDBusError::errorString(QDBusError::UnknownMethod))
            return {ResidentContact::Outcome::Answered, OlderCopyAnswer(request.call), {}};
        // The name is held but the object is not there: the copy is still starting, or already
        // ending.
        if (error == QDBusError::errorString(QDBusError::UnknownObject)
            || error == QDBusError::errorString(QDBusError::UnknownMethod)
            || error == QDBusError::errorString(QDBusError::UnknownInterface))
            return {ResidentContact::Outcome::Retry, {}, {}};
        // For a copy that ended after the call was routed to it (killed, or quitting) the bus
        // answers NoReply; its name is gone by then, and this launch becomes the first.
        if (!nameHasOwner(bus, name))
            return {ResidentContact::Outcome::NoResident, {}, {}};
        return {
            ResidentContact::Outcome::Answered,
            {1, QStringLiteral("veltrano: the running Veltrano cannot be reached: %1\n").arg(reply.errorMessage()), {}},
            {}};
    }
    const InstanceAnswer answer = readReply(request.call, reply.arguments());
    if (answer.status == ResidentQuitting)
        return {ResidentContact::Outcome::Retry, {}, {}};
    return {ResidentContact::Outcome::Answered, answer, {}};
}

} // namespace veltrano
