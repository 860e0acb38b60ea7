#include "SwayMonitorOff.h"

#include "ActionReasons.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>
#include <QTimer>

#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace veltrano {
namespace {

constexpr QByteArrayView Magic("i3-ipc");
constexpr qsizetype HeaderSize = 6 + 4 + 4;
constexpr quint32 RunCommand = 0;

} // namespace

QByteArray SwayMonitorOff::message(quint32 type, const QByteArray &payload)
{
    QByteArray bytes(Magic.data(), Magic.size());
    const auto length = static_cast<quint32>(payload.size());
    bytes.append(reinterpret_cast<const char *>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char *>(&type), sizeof type);
    bytes.append(payload);
    return bytes;
}

MonitorOffAttempt SwayMonitorOff::readReply(const QByteArray &payload)
{
    const QJsonArray results = QJsonDocument::fromJson(payload).array();
    if (results.isEmpty())
        return MonitorOffAttempt::failed(reasons::otherError(QStringLiteral("sway")));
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
    const QByteArray path = qgetenv("SWAYSOCK");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const int fd = path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path
        ? -1
        : ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd >= 0)
        std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    // A socket left behind by a sway that is gone counts as no sway. A local connect is done at
    // once, and the command fits the socket's buffer.
    const QByteArray command = message(RunCommand, QByteArrayLiteral("output * dpms off"));
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::write(fd, command.constData(), std::size_t(command.size())) != command.size()) {
        if (fd >= 0)
            ::close(fd);
        QTimer::singleShot(0, context, [done = std::move(done)] { done(MonitorOffAttempt::notHere()); });
        return;
    }
    auto *notifier = new QSocketNotifier(qintptr(fd), QSocketNotifier::Read, context);
    auto *deadline = new QTimer(notifier);
    auto received = std::make_shared<QByteArray>();
    // Each outcome once: the socket goes with the first.
    auto finish
        = std::make_shared<MonitorOffHandler>([notifier, fd, done = std::move(done)](const MonitorOffAttempt &attempt) {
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
        if (received->size() < HeaderSize)
            return;
        if (!received->startsWith(Magic.data())) {
            (*finish)(MonitorOffAttempt::failed(reasons::otherError(QStringLiteral("sway"))));
            return;
        }
        quint32 length = 0;
        std::memcpy(&length, received->constData() + Magic.size(), sizeof length);
        if (received->size() >= HeaderSize + qsizetype(length))
            (*finish)(readReply(received->mid(HeaderSize, length)));
    });
    deadline->setSingleShot(true);
    QObject::connect(deadline, &QTimer::timeout, notifier,
        [finish] { (*finish)(MonitorOffAttempt::failed(reasons::serviceMissing())); });
    deadline->start(5s);
}

} // namespace veltrano
