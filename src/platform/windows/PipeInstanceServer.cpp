#include "PipeInstanceServer.h"

#include "CommandLine.h"
#include "InstancePipe.h"
#include "Win32Reason.h"

#include <QWinEventNotifier>


namespace veltrano {

PipeInstanceServer::PipeInstanceServer(QObject *parent)
    : InstanceServer(parent)
{
}

PipeInstanceServer::~PipeInstanceServer() = default;

InstanceClaim PipeInstanceServer::claim(const QString &name)
{
    const win32::Win32Api &api = win32::RealWin32Api();
    auto pipe = std::make_unique<win32::InstancePipeServer>(api);
    const win32::Win32Result opened = pipe->open(win32::InstancePipeName(api, name.toStdWString()));
    if (!opened.ok) {
        // The pipe's first instance is another copy's (Wine says the pipe is busy).
        if (opened.code == ERROR_ACCESS_DENIED || opened.code == ERROR_PIPE_BUSY)
            return {InstanceClaim::Outcome::Taken, {}};
        return {InstanceClaim::Outcome::NoChannel,
                QStringLiteral("later launches cannot reach this copy (%1)").arg(Win32Reason(opened))};
    }
    m_pipe = std::move(pipe);
    return {InstanceClaim::Outcome::Claimed, {}};
}

void PipeInstanceServer::serve(Handler handler)
{
    if (!m_pipe)
        return;
    m_handler = std::move(handler);
    // A caller that came before this moment waits in the pipe; its event is already set.
    m_notifier = new QWinEventNotifier(m_pipe->event(), this);
    connect(m_notifier, &QWinEventNotifier::activated, this, &PipeInstanceServer::onEvent);
}

void PipeInstanceServer::release()
{
    // A launch from now on finds no pipe and becomes the session's copy.
    delete m_notifier;
    m_notifier = nullptr;
    m_pipe.reset();
}

void PipeInstanceServer::onEvent()
{
    const std::string bytes = m_pipe->advance();
    if (bytes.empty()) {
        // A new caller, or the last one gone: start afresh.
        m_reader = {};
        return;
    }
    m_reader.append(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
    const std::optional<QByteArray> payload = m_reader.next();
    if (m_reader.failed()) {
        m_reader = {};
        m_pipe->dropCaller();
        return;
    }
    if (!payload)
        return;
    const std::optional<InstanceRequest> request = DecodeRequest(*payload);
    InstanceAnswer answer{CommandLineRefused, QStringLiteral("veltrano: a request this copy cannot read\n"), {}};
    if (request)
        answer = IsRequestWithinBounds(*request) ? m_handler(*request) : OversizedRequestAnswer();
    const QByteArray frame = EncodeAnswer(answer);
    m_pipe->reply(std::string(frame.constData(), static_cast<size_t>(frame.size())));
    m_reader = {};
}

} // namespace veltrano
