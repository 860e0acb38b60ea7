// The contract's transport on Windows: the user's local socket.
#include "InstanceTransport.h"
#include "LocalSocketInstanceServer.h"
#include "SessionClaim.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QTest>

#include <algorithm>

namespace veltrano::test {
namespace {

// Plays both ends of the local socket for the contract: a caller that connects first and sends its
// request later, and an older server that gives one fixed answer to whatever arrives. Both pass
// the name through SessionScopedName, as they must to meet on the same socket. Everything runs on
// the event loop, so the waits here also let a copy on this thread accept and answer.
class SocketCaller final : public EarlyCaller
{
public:
    SocketCaller(const QString &name, const InstanceServer &copy)
    {
        // Callers of earlier requests may still be there, waiting to be dropped.
        const QList<QLocalSocket *> before = copy.findChildren<QLocalSocket *>();
        m_socket.connectToServer(
            QString::fromStdWString(win32::SessionScopedName(win32::RealWin32Api(), name.toStdWString())));
        // Until the copy has taken this connection, closing its server would end it unanswered.
        (void)QTest::qWaitFor(
            [&] {
                const QList<QLocalSocket *> now = copy.findChildren<QLocalSocket *>();
                // Looks for a new socket instead of comparing counts: if A is dropped as B
                // arrives, the list goes from {A} to {B} and its size stays 1.
                return std::any_of(now.cbegin(), now.cend(),
                                   [&](QLocalSocket *socket) { return !before.contains(socket); });
            },
            10000);
    }

    InstanceAnswer ask(const InstanceRequest &request) override
    {
        m_socket.write(EncodeRequest(request));
        FrameReader reader;
        std::optional<QByteArray> payload;
        (void)QTest::qWaitFor(
            [&] {
                // A frame may come in pieces, so the reader collects them until one is whole.
                // Reading before the state check keeps an answer that arrived just ahead of the
                // disconnect.
                reader.append(m_socket.readAll());
                payload = reader.next();
                return payload || m_socket.state() != QLocalSocket::ConnectedState;
            },
            10000);
        // No frame, or one that does not decode, becomes status -1 with the socket's error text.
        const std::optional<InstanceAnswer> answer = payload ? DecodeAnswer(*payload) : std::nullopt;
        return answer ? *answer : InstanceAnswer{-1, m_socket.errorString(), {}};
    }

private:
    QLocalSocket m_socket;
};

// An earlier version's server: every frame with a call it does not know is one it cannot read.
class OlderCopy final : public QObject
{
public:
    explicit OlderCopy(const QString &name)
    {
        // Socket options take effect only when set before listen.
        m_server.setSocketOptions(QLocalServer::UserAccessOption);
        m_server.listen(QString::fromStdWString(win32::SessionScopedName(win32::RealWin32Api(), name.toStdWString())));
        connect(&m_server, &QLocalServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied each
            // time.
            while (QLocalSocket *socket = m_server.nextPendingConnection()) {
                connect(socket, &QLocalSocket::readyRead, socket, [socket] {
                    if (socket->property("answered").toBool())
                        return;
                    // readyRead can fire again for the rest of a request; the mark on the socket
                    // limits each connection to one answer.
                    socket->setProperty("answered", true);
                    socket->write(EncodeAnswer(UnreadableRequestAnswer()));
                });
            }
        });
    }

private:
    QLocalServer m_server;
};

} // namespace

std::unique_ptr<QObject> ServeOlderCopy(const QString &name)
{
    return std::make_unique<OlderCopy>(name);
}

QString TransportMissing()
{
    return {};
}

std::unique_ptr<InstanceServer> MakeCopy()
{
    return std::make_unique<LocalSocketInstanceServer>();
}

// Returns once the copy has taken the connection, or after ten seconds without that, so release
// the copy only afterwards.
std::unique_ptr<EarlyCaller> ReachCopy(const QString &name, const InstanceServer &copy)
{
    return std::make_unique<SocketCaller>(name, copy);
}

} // namespace veltrano::test
