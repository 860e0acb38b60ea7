#include "LocalSocketInstanceServer.h"

#include "CommandLine.h"
#include "Log.h"
#include "Win32Reason.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <chrono>

using namespace std::chrono_literals;

namespace veltrano {
namespace {

// A caller that has not sent a whole request, or not gone after its answer, by then is dropped.
constexpr auto CallerTimeout = 10s;

} // namespace

// One connection: the request's bytes as they come, and whether it has its answer.
class LocalSocketInstanceServer::Caller final : public QObject
{
public:
    Caller(QLocalSocket *connection, QObject *parent)
        : QObject(parent)
        , socket(connection)
    {
        socket->setParent(this);
        connect(socket, &QLocalSocket::disconnected, this, &QObject::deleteLater);
        QTimer::singleShot(CallerTimeout, this, [this] {
            socket->abort();
            deleteLater();
        });
    }

    QLocalSocket *socket;
    FrameReader reader;
    bool answered = false;
};

LocalSocketInstanceServer::LocalSocketInstanceServer(QObject *parent)
    : InstanceServer(parent)
    , m_claim(win32::RealWin32Api())
{
}

LocalSocketInstanceServer::~LocalSocketInstanceServer()
{
    release();
}

InstanceClaim LocalSocketInstanceServer::claim(const QString &name)
{
    const std::wstring scoped = win32::SessionScopedName(win32::RealWin32Api(), name.toStdWString());
    m_socketName = QString::fromStdWString(scoped);
    win32::Win32Result error;
    switch (m_claim.claim(scoped, &error)) {
    case win32::SessionClaim::Outcome::Claimed:
        m_released = false;
        return {InstanceClaim::Outcome::Claimed, {}};
    case win32::SessionClaim::Outcome::Taken:
        return {InstanceClaim::Outcome::Taken, {}};
    case win32::SessionClaim::Outcome::Failed:
        break;
    }
    return {InstanceClaim::Outcome::NoChannel,
            QStringLiteral("later launches cannot reach this copy (%1)").arg(Win32Reason(error))};
}

void LocalSocketInstanceServer::serve(Handler handler)
{
    if (!m_claim.held())
        return;
    m_handler = std::move(handler);
    if (m_server)
        return;
    m_server = new QLocalServer(this);
    // The pipe's access list names this user alone.
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &LocalSocketInstanceServer::takeCallers);
    if (!m_server->listen(m_socketName)) {
        qCWarning(lcInstance, "later launches cannot reach this copy (%s)", qUtf8Printable(m_server->errorString()));
    }
}

void LocalSocketInstanceServer::release()
{
    m_released = true;
    // The claim first: from now on a launch becomes the session's copy. Callers already
    // connected are still answered, with ResidentQuitting.
    m_claim.release();
    if (m_server)
        m_server->close();
}

void LocalSocketInstanceServer::takeCallers()
{
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        // Owned here, not by the server: close() must not cut off a caller that still awaits
        // its "quitting" answer.
        auto *caller = new Caller(socket, this);
        connect(socket, &QLocalSocket::readyRead, caller, [this, caller] { readRequest(*caller); });
        readRequest(*caller);
    }
}

void LocalSocketInstanceServer::readRequest(Caller &caller)
{
    QLocalSocket &socket = *caller.socket;
    const QByteArray bytes = socket.readAll();
    // One answer per connection; what follows is dropped until the caller goes, so that it can
    // read the answer whole (closing this end first would discard it).
    if (caller.answered)
        return;
    caller.reader.append(bytes);
    const std::optional<QByteArray> payload = caller.reader.next();
    if (!payload && !caller.reader.failed())
        return;
    caller.answered = true;
    // A frame longer than any request may be is refused from its length alone.
    socket.write(EncodeAnswer(payload ? answerFor(*payload) : OversizedRequestAnswer()));
}

InstanceAnswer LocalSocketInstanceServer::answerFor(const QByteArray &payload)
{
    if (m_released || !m_handler)
        return QuittingAnswer();
    const std::optional<InstanceRequest> request = DecodeRequest(payload);
    if (!request)
        return UnreadableRequestAnswer();
    return IsRequestWithinBounds(*request) ? m_handler(*request) : OversizedRequestAnswer();
}

} // namespace veltrano
