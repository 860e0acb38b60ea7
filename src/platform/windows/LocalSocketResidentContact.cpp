// A later launch's side of the session's local socket: one request, one answer.
#include "SessionInstance.h"

#include "ForegroundHandOver.h"
#include "SessionClaim.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

namespace veltrano {
namespace {

// Long enough for a busy window thread; a resident that hangs gives up the call.
constexpr int ReplyTimeoutMs = 10000;

ResidentContact answered(const InstanceAnswer &answer)
{
    return {ResidentContact::Outcome::Answered, answer, {}};
}

ResidentContact unreachable(const QString &why)
{
    return answered({1, QStringLiteral("veltrano: the running Veltrano cannot be reached: %1\n").arg(why), {}});
}

} // namespace

ResidentContact ContactResident(const QString &name, const InstanceRequest &request)
{
    const win32::Win32Api &api = win32::RealWin32Api();
    const std::wstring scoped = win32::SessionScopedName(api, name.toStdWString());
    QLocalSocket socket;
    socket.connectToServer(QString::fromStdWString(scoped));
    if (!socket.waitForConnected(ReplyTimeoutMs)) {
        if (socket.error() == QLocalSocket::SocketAccessError)
            return {ResidentContact::Outcome::Foreign,
                    {},
                    QStringLiteral("the session's socket %1 is not open to this user").arg(socket.serverName())};
        // Nobody holds the claim: what is left of the socket (busy with callers a quitting copy
        // still answers) is no copy's any more, and this launch takes the session. Held, the
        // copy is still starting, or busy for a moment.
        return {win32::SessionClaim::IsHeld(api, scoped) ? ResidentContact::Outcome::Retry
                                                         : ResidentContact::Outcome::NoResident,
                {},
                {}};
    }
    // The user started this launch: the copy may take the foreground in its place. Failing
    // that, the window comes up behind the focused one, which is no reason to stop.
    if (request.call == InstanceCall::Show || request.call == InstanceCall::Apply
        || request.call == InstanceCall::StartWhen)
        win32::AllowPipeServerForeground(api, reinterpret_cast<HANDLE>(socket.socketDescriptor()));

    socket.write(EncodeRequest(request));
    const QDeadlineTimer deadline(ReplyTimeoutMs);
    FrameReader reader;
    for (;;) {
        reader.append(socket.readAll());
        if (const std::optional<QByteArray> payload = reader.next()) {
            // Whatever of an oversized request is still unsent goes unsent.
            socket.abort();
            const std::optional<InstanceAnswer> answer = DecodeAnswer(*payload);
            if (!answer)
                return answered(
                    {1, QStringLiteral("veltrano: the running Veltrano gave an answer this one cannot read\n"), {}});
            if (answer->status == ResidentQuitting)
                return {ResidentContact::Outcome::Retry, {}, {}};
            // An older copy cannot read a newer call's frame.
            if (IsNewerCall(request.call) && *answer == UnreadableRequestAnswer())
                return answered(OlderCopyAnswer(request.call));
            return answered(*answer);
        }
        if (reader.failed())
            return answered(
                {1, QStringLiteral("veltrano: the running Veltrano gave an answer this one cannot read\n"), {}});
        // Gone in the middle of the exchange: the copy is quitting. Once it has let go this
        // launch takes the session.
        if (socket.state() != QLocalSocket::ConnectedState)
            return {ResidentContact::Outcome::Retry, {}, {}};
        if (deadline.hasExpired())
            return unreachable(QStringLiteral("no answer within %1 s").arg(ReplyTimeoutMs / 1000));
        socket.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

} // namespace veltrano
