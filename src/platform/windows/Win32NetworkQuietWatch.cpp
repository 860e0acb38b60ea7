#include "Win32NetworkQuietWatch.h"

#include "ConditionRules.h"
#include "Log.h"
#include "Win32Reason.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
// The interface table's row type needs the IP definitions before it.
#include <winsock2.h>
#include <ws2ipdef.h>

#include <iphlpapi.h>

namespace veltrano {

namespace {

// The interfaces' octets, received and sent together: every hardware interface, or those whose
// alias ("Ethernet") or description (the adapter's name) is name. None: no such interface, or
// the table cannot be read (failure says why).
std::optional<quint64> ReadOctets(const QString &name, QString *failure)
{
    MIB_IF_TABLE2 *table = nullptr;
    if (const DWORD status = GetIfTable2(&table); status != NO_ERROR) {
        *failure = Win32Reason(win32::Failure(win32::RealWin32Api(), status));
        return std::nullopt;
    }
    quint64 total = 0;
    bool found = false;
    for (ULONG i = 0; i < table->NumEntries; ++i) {
        const MIB_IF_ROW2 &row = table->Table[i];
        // The filter drivers' rows repeat their adapter's counts.
        if (row.InterfaceAndOperStatusFlags.FilterInterface)
            continue;
        const bool chosen = name.isEmpty() ? bool(row.InterfaceAndOperStatusFlags.HardwareInterface)
                                           : QString::fromWCharArray(row.Alias).compare(name, Qt::CaseInsensitive) == 0
                || QString::fromWCharArray(row.Description).compare(name, Qt::CaseInsensitive) == 0;
        if (!chosen)
            continue;
        found = true;
        total += row.InOctets + row.OutOctets;
    }
    FreeMibTable(table);
    if (!found && !name.isEmpty())
        return std::nullopt;
    return total;
}

} // namespace

Win32NetworkQuietWatch::Win32NetworkQuietWatch(QObject *parent)
    : ConditionWatch(parent)
{
    m_timer.setInterval(int(NetworkSampleMs));
    m_timer.setTimerType(Qt::CoarseTimer);
    connect(&m_timer, &QTimer::timeout, this, &Win32NetworkQuietWatch::sample);
}

QString Win32NetworkQuietWatch::start(const RunCondition &condition)
{
    stop();
    QString failure;
    const std::optional<quint64> octets = ReadOctets(condition.interfaceName, &failure);
    if (!failure.isEmpty())
        return NetworkUnreadableText(failure);
    if (!octets)
        return UnknownInterfaceText(condition.interfaceName);
    m_condition = condition;
    m_rule.emplace(condition);
    m_rule->addSample(qint64(GetTickCount64()), *octets);
    m_progress = m_rule->progressText();
    m_timer.start();
    return {};
}

void Win32NetworkQuietWatch::stop()
{
    m_timer.stop();
}

QString Win32NetworkQuietWatch::progressText() const
{
    return m_progress;
}

void Win32NetworkQuietWatch::sample()
{
    QString failure;
    const std::optional<quint64> octets = ReadOctets(m_condition.interfaceName, &failure);
    if (!octets) {
        // The named adapter taken out, say: the watch goes on, and counts it once it is back.
        qCWarning(lcActions).noquote() << "the network's traffic cannot be read:"
                                       << (failure.isEmpty() ? m_condition.interfaceName : failure);
        return;
    }
    m_rule->addSample(qint64(GetTickCount64()), *octets);
    const QString progress = m_rule->progressText();
    if (progress != m_progress) {
        m_progress = progress;
        Q_EMIT progressChanged();
    }
    if (m_rule->isMet()) {
        m_timer.stop();
        Q_EMIT met();
    }
}

} // namespace veltrano
