// A later launch's side of the session's pipe: one request, one answer.
#include "SessionInstance.h"

#include "InstancePipe.h"
#include "Win32Reason.h"

#include <windows.h>

namespace veltrano {
namespace {

// Long enough for a busy window thread; a resident that hangs gives up the call.
constexpr DWORD ReplyTimeoutMs = 10000;

} // namespace

ResidentContact ContactResident(const QString &name, const InstanceRequest &request)
{
    const win32::Win32Api &api = win32::RealWin32Api();
    // The user launched this copy, so it may hand the foreground on: without this Windows
    // keeps the running copy's window behind whatever has the focus.
    if (request.call == InstanceCall::Show || request.call == InstanceCall::Apply)
        AllowSetForegroundWindow(ASFW_ANY);
    const QByteArray frame = EncodeRequest(request);
    const win32::PipeExchange exchange =
        win32::ExchangeOverPipe(api, win32::InstancePipeName(api, name.toStdWString()),
                                std::string(frame.constData(), static_cast<size_t>(frame.size())), ReplyTimeoutMs);
    switch (exchange.outcome) {
    case win32::PipeExchange::Outcome::NoServer:
        return {ResidentContact::Outcome::NoResident, {}, {}};
    case win32::PipeExchange::Outcome::Failed:
        // The copy closed the pipe during the exchange: it is quitting. Once it is gone this
        // launch takes the session, as on the session bus.
        if (exchange.error.code == ERROR_BROKEN_PIPE || exchange.error.code == ERROR_PIPE_NOT_CONNECTED
            || exchange.error.code == ERROR_NO_DATA)
            return {ResidentContact::Outcome::Retry, {}, {}};
        return {ResidentContact::Outcome::Answered,
                {1, QStringLiteral("veltrano: the running Veltrano cannot be reached: %1\n").arg(Win32Reason(exchange.error)),
                 {}},
                {}};
    case win32::PipeExchange::Outcome::Answered:
        break;
    }
    const std::optional<InstanceAnswer> answer =
        DecodeAnswer(QByteArray(exchange.answer.data(), static_cast<qsizetype>(exchange.answer.size())));
    if (!answer) {
        return {ResidentContact::Outcome::Answered,
                {1, QStringLiteral("veltrano: the running Veltrano gave an answer this one cannot read\n"), {}},
                {}};
    }
    if (answer->status == ResidentQuitting)
        return {ResidentContact::Outcome::Retry, {}, {}};
    return {ResidentContact::Outcome::Answered, *answer, {}};
}

} // namespace veltrano
