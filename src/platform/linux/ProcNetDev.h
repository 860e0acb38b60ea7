#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <optional>

namespace veltrano {

// One interface's line of /proc/net/dev: its byte counters since it came up.
struct InterfaceBytes
{
    QString name;
    quint64 received = 0;
    quint64 sent = 0;
};

// The interfaces in the text of /proc/net/dev: two header lines, then one line each,
// "name: received-bytes packets errs drop fifo frame compressed multicast sent-bytes ...". A
// long name runs into its first counter ("enx00e04c680001:1234"); a line that does not parse is
// left out.
QList<InterfaceBytes> ParseProcNetDev(const QByteArray &text);

// Received and sent together: on interfaceName alone when one is named (none when it is not
// there), else on every interface but the virtual ones (the names under
// /sys/devices/virtual/net: loopback, bridges, veth, tunnels).
std::optional<quint64> CountedBytes(const QList<InterfaceBytes> &interfaces, const QStringList &virtualNames,
                                    const QString &interfaceName);

} // namespace veltrano
