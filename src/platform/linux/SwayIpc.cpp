/*
 * Talks to sway over the Unix stream socket named by SWAYSOCK. A message is the magic text, a
 * 4-byte payload length, a 4-byte type and the payload, with both numbers in the machine's own
 * byte order. SwayRequest connects and writes through SendToSway, then collects chunks until
 * ReadSwayReply finds a whole message. Code that calls SendToSway directly owns the descriptor it
 * gets and has to close it.
 */
#include "SwayIpc.h"

#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace veltrano {
namespace {

constexpr QByteArrayView Magic("i3-ipc");
constexpr qsizetype HeaderSize = 6 + 4 + 4;
// Limits each wait for more data, not the whole request.
constexpr int WaitMs = 200;

// Closes the descriptor on every way out of SwayRequest; copying is forbidden so that it is closed
// only once.
class Socket
{
public:
    explicit Socket(int descriptor)
        : fd(descriptor)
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

QByteArray SwayMessage(quint32 type, const QByteArray &payload)
{
    QByteArray bytes(Magic.data(), Magic.size());
    // Counts the payload alone: 4 bytes of payload make a message of 18 bytes.
    const auto length = static_cast<quint32>(payload.size());
    bytes.append(reinterpret_cast<const char *>(&length), sizeof length);
    bytes.append(reinterpret_cast<const char *>(&type), sizeof type);
    bytes.append(payload);
    return bytes;
}

int SendToSway(quint32 type, const QByteArray &payload, int socketFlags)
{
    const QByteArray path = qgetenv("SWAYSOCK");
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // A path as long as the array is refused too, as it would leave no room for the ending zero
    // that the cleared struct provides.
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return -1;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | socketFlags, 0);
    if (fd < 0)
        return -1;
    // A socket left behind by a sway that is gone counts as no sway.
    const QByteArray request = SwayMessage(type, payload);
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0
        || ::write(fd, request.constData(), std::size_t(request.size())) != request.size()) {
        ::close(fd);
        return -1;
    }
    return fd;
}

SwayReply ReadSwayReply(const QByteArray &received)
{
    // The default reply stands for "not all here yet", and SwayRequest reads on.
    if (received.size() < HeaderSize)
        return {};
    if (!received.startsWith(Magic))
        return {SwayReply::State::Foreign, {}};
    quint32 length = 0;
    std::memcpy(&length, received.constData() + Magic.size(), sizeof length);
    // A length of 5 needs 19 bytes in all; bytes beyond that are left out of the payload.
    if (received.size() < HeaderSize + qsizetype(length))
        return {};
    return {SwayReply::State::Complete, received.mid(HeaderSize, length)};
}

std::optional<QByteArray> SwayRequest(quint32 type, const QByteArray &payload)
{
    const Socket socket(SendToSway(type, payload));
    if (socket.fd < 0)
        return std::nullopt;
    QByteArray received;
    for (;;) {
        pollfd ready{socket.fd, POLLIN, 0};
        if (::poll(&ready, 1, WaitMs) != 1)
            return std::nullopt;
        char chunk[4096];
        const ssize_t count = ::read(socket.fd, chunk, sizeof chunk);
        // Zero means that the other side closed before the message was whole.
        if (count <= 0)
            return std::nullopt;
        received.append(chunk, count);
        const SwayReply reply = ReadSwayReply(received);
        if (reply.state == SwayReply::State::Foreign)
            return std::nullopt;
        if (reply.state == SwayReply::State::Complete)
            return reply.payload;
    }
}

} // namespace veltrano
