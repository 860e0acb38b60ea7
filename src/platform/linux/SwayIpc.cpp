#include "SwayIpc.h"

#include "SwayMonitorOff.h"

#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace veltrano {
namespace {

constexpr qsizetype HeaderSize = 6 + 4 + 4;
constexpr int WaitMs = 200;

class Socket
{
public:
    Socket()
        : fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0))
    {
    }
    ~Socket()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Socket(const Socket &) = delete;
    Socket &operator=(const Socket &) = delete;
    const int fd;
};

} // namespace

std::optional<QByteArray> SwayRequest(quint32 type, const QByteArray &payload)
{
    const QByteArray path = qgetenv("SWAYSOCK");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const Socket socket;
    const QByteArray request = SwayMonitorOff::message(type, payload);
    if (socket.fd < 0 || ::connect(socket.fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::write(socket.fd, request.constData(), std::size_t(request.size())) != request.size())
        return std::nullopt;
    QByteArray received;
    for (;;) {
        pollfd ready{socket.fd, POLLIN, 0};
        if (::poll(&ready, 1, WaitMs) != 1)
            return std::nullopt;
        char chunk[4096];
        const ssize_t count = ::read(socket.fd, chunk, sizeof chunk);
        if (count <= 0)
            return std::nullopt;
        received.append(chunk, count);
        if (received.size() < HeaderSize)
            continue;
        quint32 length = 0;
        std::memcpy(&length, received.constData() + 6, sizeof length);
        if (received.size() >= HeaderSize + qsizetype(length))
            return received.mid(HeaderSize, length);
    }
}

} // namespace veltrano
