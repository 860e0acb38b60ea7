#include "PipeInstanceServer.h"

#include "CommandLine.h"
#include "InstancePipe.h"
#include "Win32Reason.h"

#include <QWinEventNotifier>

#include <cstdio>

namespace veltrano {

PipeInstanceServer::PipeInstanceServer(QObject *parent)
    : InstanceServer(parent)
{
}

PipeInstanceServer::~PipeInstanceServer() = default;

void PipeInstanceServer::serve(const QString &name, Handler handler)
{
    const win32::Win32Api &api = win32::RealWin32Api();
    m_pipe = std::make_unique<win32::InstancePipeServer>(api);
    const win32::Win32Result opened = m_pipe->open(win32::InstancePipeName(api, name.toStdWString()));
    if (!opened.ok) {
        m_pipe.reset();
        // Started at the same moment as another copy, which was first.
        std::fprintf(stderr, "veltrano: later launches cannot reach this copy (%s); it runs alone\n",
                     qPrintable(Win32Reason(opened)));
        return;
    }
    m_handler = std::move(handler);
    m_notifier = new QWinEventNotifier(m_pipe->event(), this);
    connect(m_notifier, &QWinEventNotifier::activated, this, &PipeInstanceServer::onEvent);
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
    const InstanceAnswer answer = request
        ? m_handler(*request)
        : InstanceAnswer{CommandLineRefused, QStringLiteral("veltrano: a request this copy cannot read\n"), {}};
    const QByteArray frame = EncodeAnswer(answer);
    m_pipe->reply(std::string(frame.constData(), static_cast<size_t>(frame.size())));
    m_reader = {};
}

} // namespace veltrano
