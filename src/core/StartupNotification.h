#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace veltrano {

// A launcher hands a program a startup notification id (DESKTOP_STARTUP_ID) whose "_TIME<n>"
// part is the X server time of the click that launched it: the user's timestamp. Nothing
// when the id carries none.
std::optional<quint32> StartupIdTimestamp(const QString &id);

// The message that ends the launch feedback of id: "remove: ID=<id>" with the id quoted and
// escaped, ending in a NUL byte, ready to be cut into 20-byte client messages.
QByteArray StartupRemoveMessage(const QString &id);

} // namespace veltrano
