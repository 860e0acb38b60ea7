#include "DBusInstanceServer.h"

#include "CallerUidCheck.h"
#include "DBusCall.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QTimer>

#include <malloc.h>

namespace veltrano {

namespace {

const QString AccessDenied = QStringLiteral("org.veltrano.Veltrano1.Error.AccessDenied");

// The bus hands over a request whole before it can be refused: a million arguments cost some
// 30 MB, which the allocator keeps once freed. Give it back once the message is gone.
void ReturnFreedMemoryLater()
{
    QTimer::singleShot(0, [] { malloc_trim(0); });
}

} // namespace

// The object at /org/veltrano/Veltrano. Each method first makes sure that the caller runs as
// this program's user: a bus may be configured to let other users in. Every method answers
// with the status table of InstanceProtocol.h.
class InstanceObject final : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.veltrano.Veltrano1")

public:
    using QObject::QObject;

    InstanceServer::Handler handler;
    CallerUidCheck *callers = nullptr;
    bool released = false;

public Q_SLOTS:
    Q_SCRIPTABLE int Show(QString &message) { return answer({InstanceCall::Show, {}}, message).status; }

    Q_SCRIPTABLE int Apply(const QStringList &arguments, QString &message)
    {
        return answer({InstanceCall::Apply, arguments}, message).status;
    }

    // Show and Apply with the launcher's startup id or activation token of the launch.
    Q_SCRIPTABLE int ShowActivated(const QString &activation, QString &message)
    {
        return answer({InstanceCall::Show, {}, activation}, message).status;
    }

    Q_SCRIPTABLE int ApplyActivated(const QStringList &arguments, const QString &activation, QString &message)
    {
        return answer({InstanceCall::Apply, arguments, activation}, message).status;
    }

    Q_SCRIPTABLE QVariantMap Status()
    {
        QString message;
        const InstanceAnswer answered = answer({InstanceCall::Status, {}}, message);
        // A quitting copy says so in the dictionary; nothing runs in it any more.
        if (answered.status == ResidentQuitting)
            return {{QStringLiteral("running"), false}, {QStringLiteral("quitting"), true}};
        return answered.schedule;
    }

    Q_SCRIPTABLE int Cancel(QString &message) { return answer({InstanceCall::Cancel, {}}, message).status; }

    Q_SCRIPTABLE int Postpone(uint minutes, QString &message)
    {
        return answer({InstanceCall::Postpone, {}, {}, minutes}, message).status;
    }

    Q_SCRIPTABLE int Snooze(uint minutes, QString &message)
    {
        return answer({InstanceCall::Snooze, {}, {}, minutes}, message).status;
    }

    // A run on a condition, started as a forwarded --start with that condition's option; the
    // parameters are StartWhenParameters.h's.
    Q_SCRIPTABLE int StartWhen(const QString &action, const QString &condition, const QVariantMap &parameters,
                               QString &message)
    {
        InstanceRequest request{InstanceCall::StartWhen, {}};
        request.start = {action, condition, parameters};
        return answer(request, message).status;
    }

private:
    InstanceAnswer answer(const InstanceRequest &request, QString &message)
    {
        InstanceAnswer answered;
        if (!callerIsThisUser()) {
            ReturnFreedMemoryLater();
            return answered;
        }
        if (released || !handler) {
            answered = QuittingAnswer();
        } else if (!IsRequestWithinBounds(request)) {
            answered = OversizedRequestAnswer();
            ReturnFreedMemoryLater();
        } else {
            answered = handler(request);
        }
        message = answered.message;
        return answered;
    }

    bool callerIsThisUser()
    {
        if (callers->isThisUser(message()))
            return true;
        sendErrorReply(AccessDenied,
                       QStringLiteral("this Veltrano runs for another user; only its own user may "
                                      "reach it"));
        return false;
    }
};

DBusInstanceServer::DBusInstanceServer(QDBusConnection bus, QObject *parent)
    : InstanceServer(parent)
    , m_bus(std::move(bus))
{
}

DBusInstanceServer::~DBusInstanceServer()
{
    release();
    if (m_object)
        m_bus.unregisterObject(QLatin1String(InstanceObjectPath));
}

InstanceClaim DBusInstanceServer::claim(const QString &name)
{
    if (!m_bus.isConnected()) {
        const QString why = m_bus.lastError().message();
        return {InstanceClaim::Outcome::NoChannel,
                QStringLiteral("no session bus") + (why.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(why))};
    }
    m_name = name;
    // Never queued: a copy waiting in line for the name would be a second copy.
    constexpr uint DoNotQueue = 0x4;
    constexpr uint PrimaryOwner = 1;
    constexpr uint AlreadyOwner = 4;
    QDBusMessage request = BusDaemonCall(QStringLiteral("RequestName"));
    request << name << DoNotQueue;
    const QDBusMessage reply = m_bus.call(request, QDBus::Block);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return {InstanceClaim::Outcome::NoChannel,
                QStringLiteral("the session bus refused the name %1 (%2)").arg(name, reply.errorMessage())};
    }
    const uint answer = reply.arguments().value(0).toUInt();
    m_owner = answer == PrimaryOwner || answer == AlreadyOwner;
    return {m_owner ? InstanceClaim::Outcome::Claimed : InstanceClaim::Outcome::Taken, {}};
}

void DBusInstanceServer::serve(Handler handler)
{
    if (!m_bus.isConnected() || !m_owner)
        return;
    if (!m_object) {
        m_object = new InstanceObject(this);
        m_object->callers = new CallerUidCheck(m_bus, m_object);
        m_bus.registerObject(QLatin1String(InstanceObjectPath), m_object, QDBusConnection::ExportScriptableSlots);
    }
    m_object->handler = std::move(handler);
}

void DBusInstanceServer::release()
{
    if (m_object)
        m_object->released = true;
    if (!m_owner)
        return;
    m_owner = false;
    // Synchronous: once this returns, a new launch claims the name and runs.
    QDBusMessage request = BusDaemonCall(QStringLiteral("ReleaseName"));
    request << m_name;
    m_bus.call(request, QDBus::Block);
}

} // namespace veltrano

#include "DBusInstanceServer.moc"
