#include "StartupNotification.h"

namespace veltrano {

std::optional<quint32> StartupIdTimestamp(const QString &id)
{
    const qsizetype at = id.lastIndexOf(QLatin1String("_TIME"));
    if (at < 0)
        return std::nullopt;
    // The number runs to the end of the id (or to a following part, which some launchers add).
    const QString rest = id.mid(at + 5);
    qsizetype digits = 0;
    while (digits < rest.size() && rest.at(digits).isDigit())
        ++digits;
    if (digits == 0)
        return std::nullopt;
    bool ok = false;
    const qulonglong value = rest.left(digits).toULongLong(&ok);
    // X server times are 32-bit; 0 means "now" to a window manager, not a time.
    if (!ok || value == 0 || value > 0xFFFFFFFFull)
        return std::nullopt;
    return static_cast<quint32>(value);
}

QByteArray StartupRemoveMessage(const QString &id)
{
    QByteArray value = id.toUtf8();
    value.replace('\\', "\\\\");
    value.replace('"', "\\\"");
    QByteArray message = "remove: ID=\"" + value + "\"";
    message.append('\0');
    return message;
}

} // namespace veltrano
