/*
 * Sends one command to sway without blocking and gathers the reply from the event loop. The
 * notifier collects bytes until they form a whole reply, which readReply turns into an outcome.
 * Foreign bytes, the end of the stream or the deadline end the attempt as failed.
 */
#include "SwayMonitorOff.h"

#include "ActionReasons.h"
#include "SwayIpc.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <memory>

#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace veltrano {

MonitorOffAttempt SwayMonitorOff::readReply(const QByteArray &payload)
{
    const QJsonArray results = QJsonDocument::fromJson(payload).array();
    // Payload that is not a JSON array also parses to an empty one, so it counts as a failure.
    if (results.isEmpty())
        return MonitorOffAttempt::failed(reasons::otherError(QStringLiteral("sway")));
    // The first command that failed decides: results of success, then failure with an error text,
    // give that text as the reason.
    for (const QJsonValue &result : results) {
        if (!result.toObject().value(QLatin1String("success")).toBool()) {
            const QString error = result.toObject().value(QLatin1String("error")).toString();
            return MonitorOffAttempt::failed(reasons::otherError(error.isEmpty() ? QStringLiteral("sway") : error));
        }
    }
    return MonitorOffAttempt::off();
}

void SwayMonitorOff::turnOff(QObject *context, MonitorOffHandler done)
{
    const int fd = SendToSway(swayipc::RunCommand, QByteArrayLiteral("output * dpms off"), SOCK_NONBLOCK);
    if (fd < 0) {
        // Put off to the event loop, so done does not run before turnOff has returned.
        QTimer::singleShot(0, context, [done = std::move(done)] { done(MonitorOffAttempt::notHere()); });
        return;
    }
    auto *notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, context);
    // A child of the notifier, so deleting the notifier takes the timer too.
    auto *deadline = new QTimer(notifier);
    auto received = std::make_shared<QByteArray>();
    // Each outcome once: the socket goes with the first.
    auto finish =
        std::make_shared<MonitorOffHandler>([notifier, fd, done = std::move(done)](const MonitorOffAttempt &attempt) {
            // Switched off before the descriptor is closed, so that it does not watch a closed
            // number. It is deleted later because this may run inside its own activated signal.
            notifier->setEnabled(false);
            notifier->disconnect();
            notifier->deleteLater();
            ::close(fd);
            done(attempt);
        });
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd, received, finish] {
        char chunk[4096];
        const ssize_t count = ::read(fd, chunk, sizeof chunk);
        if (count <= 0) {
            (*finish)(MonitorOffAttempt::failed(reasons::serviceMissing()));
            return;
        }
        received->append(chunk, count);
        // Parsed from the start of everything received so far; an incomplete reply matches neither
        // branch and waits for the next bytes.
        const SwayReply reply = ReadSwayReply(*received);
        if (reply.state == SwayReply::State::Foreign)
            (*finish)(MonitorOffAttempt::failed(reasons::otherError(QStringLiteral("sway"))));
        else if (reply.state == SwayReply::State::Complete)
            (*finish)(readReply(reply.payload));
    });
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, notifier,
                     [finish] { (*finish)(MonitorOffAttempt::failed(reasons::serviceMissing())); });
    deadline->start(5s);
}

} // namespace veltrano
