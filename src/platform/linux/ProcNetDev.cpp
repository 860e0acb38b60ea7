/*
 * Turns the text of /proc/net/dev into byte counters per interface and adds them up to one total.
 * ParseProcNetDev() works line by line, and CountedBytes() then selects what counts. Neither reads
 * a file: the caller supplies the text and the names of the virtual interfaces.
 */
#include "ProcNetDev.h"

namespace veltrano {

QList<InterfaceBytes> ParseProcNetDev(const QByteArray &text)
{
    // The fields after the name: 8 received counters, then 8 sent ones.
    constexpr qsizetype SentBytesField = 8;
    constexpr qsizetype Fields = 16;
    QList<InterfaceBytes> interfaces;
    // The two header lines are the ones with a '|'.
    for (const QByteArray &line : text.split('\n')) {
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0 || line.indexOf('|') >= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed();
        // simplified() folds the column padding into single spaces, so that split() yields no
        // empty fields and the indexes hold.
        const QList<QByteArray> fields = line.mid(colon + 1).simplified().split(' ');
        if (name.isEmpty() || fields.size() < Fields)
            continue;
        bool receivedOk = false;
        bool sentOk = false;
        InterfaceBytes bytes{QString::fromUtf8(name), fields[0].toULongLong(&receivedOk),
                             fields[SentBytesField].toULongLong(&sentOk)};
        if (receivedOk && sentOk)
            interfaces.append(bytes);
    }
    return interfaces;
}

std::optional<quint64> CountedBytes(const QList<InterfaceBytes> &interfaces, const QStringList &virtualNames,
                                    const QString &interfaceName)
{
    quint64 total = 0;
    bool named = false;
    for (const InterfaceBytes &bytes : interfaces) {
        // A named interface counts even when it is virtual. With eth0 at 100 + 50 and a virtual lo
        // at 10 + 10, no name gives 150 and "lo" gives 20.
        if (interfaceName.isEmpty() ? virtualNames.contains(bytes.name) : bytes.name != interfaceName)
            continue;
        named = true;
        total += bytes.received + bytes.sent;
    }
    // Without a name, an empty selection is a total of 0, not a failure.
    if (!interfaceName.isEmpty() && !named)
        return std::nullopt;
    return total;
}

} // namespace veltrano
