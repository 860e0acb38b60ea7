#pragma once

#include "SessionInstance.h"

#include <memory>

class QWinEventNotifier;

namespace veltrano {

namespace win32 {
class InstancePipeServer;
struct Win32Api;
} // namespace win32

// The session's running copy on Windows: holds the pipe of this user's session
// (win32::InstancePipeServer) and answers its callers on the window thread, woken by the
// pipe's event.
class PipeInstanceServer final : public InstanceServer
{
    Q_OBJECT

public:
    explicit PipeInstanceServer(QObject *parent = nullptr);
    ~PipeInstanceServer() override;

    InstanceClaim claim(const QString &name) override;
    void serve(Handler handler) override;
    void release() override;

private:
    void onEvent();

    std::unique_ptr<win32::InstancePipeServer> m_pipe;
    QWinEventNotifier *m_notifier = nullptr;
    Handler m_handler;
    FrameReader m_reader;
};

} // namespace veltrano
