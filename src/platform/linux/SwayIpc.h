#pragma once

#include <QByteArray>

#include <optional>

namespace veltrano {

namespace swayipc {
constexpr quint32 RunCommand = 0;
constexpr quint32 GetWorkspaces = 1;
constexpr quint32 GetTree = 4;
} // namespace swayipc

// One IPC message: "i3-ipc", payload length and type (native byte order), payload.
QByteArray SwayMessage(quint32 type, const QByteArray &payload);

// A socket connected to sway (named by SWAYSOCK) with the request already written, or -1
// without a sway. A local connect is done at once, and a request fits the socket's buffer.
// socketFlags go to socket(2) beside SOCK_STREAM | SOCK_CLOEXEC.
int SendToSway(quint32 type, const QByteArray &payload, int socketFlags = 0);

// What the bytes received so far hold: a whole reply (and its payload), not all of it yet, or
// something that is not sway's.
struct SwayReply
{
    enum class State { Incomplete, Complete, Foreign };
    State state = State::Incomplete;
    QByteArray payload;
};
SwayReply ReadSwayReply(const QByteArray &received);

// One request to sway and its reply's payload; none without a sway or when it does not answer
// within a moment. A local socket: the exchange takes well under a millisecond.
std::optional<QByteArray> SwayRequest(quint32 type, const QByteArray &payload);

} // namespace veltrano
