#pragma once

#include <QByteArray>

#include <optional>

namespace veltrano {

// One request to sway over its IPC socket (named by SWAYSOCK) and its reply's payload; none
// without a sway or when it does not answer within a moment. A local socket: the exchange
// takes well under a millisecond.
std::optional<QByteArray> SwayRequest(quint32 type, const QByteArray &payload);

namespace swayipc {
constexpr quint32 RunCommand = 0;
constexpr quint32 GetWorkspaces = 1;
constexpr quint32 GetTree = 4;
} // namespace swayipc

} // namespace veltrano
