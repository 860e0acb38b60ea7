#pragma once

#include "SessionClaim.h"
#include "SessionInstance.h"

class QLocalServer;

namespace veltrano {

// The session's running copy on Windows: the session's claim (win32::SessionClaim), and a
// QLocalServer open to this user only, whose callers send one request frame and read one
// answer frame (InstanceProtocol.h). The server listens from serve() on, as it needs the event
// loop; a launch that meanwhile finds the claim held and no socket tries again.
class LocalSocketInstanceServer final : public InstanceServer
{
    Q_OBJECT

public:
    explicit LocalSocketInstanceServer(QObject *parent = nullptr);
    ~LocalSocketInstanceServer() override;

    InstanceClaim claim(const QString &name) override;
    void serve(Handler handler) override;
    void release() override;

private:
    class Caller;

    void takeCallers();
    void readRequest(Caller &caller);
    InstanceAnswer answerFor(const QByteArray &payload);

    win32::SessionClaim m_claim;
    QString m_socketName;
    QLocalServer *m_server = nullptr;
    Handler m_handler;
    bool m_released = false;
};

} // namespace veltrano
