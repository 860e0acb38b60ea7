#include "NetworkQuietRule.h"

namespace veltrano {

NetworkQuietRule::NetworkQuietRule(qint64 limitBytesPerSecond, qint64 durationMs)
    : m_limit(limitBytesPerSecond)
    , m_durationMs(durationMs)
{
}

void NetworkQuietRule::addSample(qint64 bootMs, quint64 totalBytes)
{
    const std::optional<qint64> lastBootMs = m_lastBootMs;
    const quint64 lastBytes = m_lastBytes;
    m_lastBootMs = bootMs;
    m_lastBytes = totalBytes;
    if (!lastBootMs || bootMs <= *lastBootMs || totalBytes < lastBytes) {
        // No interval to measure: the first reading, or counters that went away.
        m_lastRate.reset();
        m_quietMs = 0;
        return;
    }
    const qint64 intervalMs = bootMs - *lastBootMs;
    const qint64 rate = qint64((totalBytes - lastBytes) * 1000 / quint64(intervalMs));
    m_lastRate = rate;
    if (rate >= m_limit) {
        m_armed = true;
        m_quietMs = 0;
    } else if (m_armed) {
        m_quietMs += intervalMs;
    }
}

} // namespace veltrano
