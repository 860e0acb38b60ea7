#include "NetworkQuietRule.h"

#include "ConditionRules.h"

namespace veltrano {

NetworkQuietRule::NetworkQuietRule(qint64 limitBytesPerSecond, qint64 durationMs)
    : m_limit(limitBytesPerSecond)
    , m_durationMs(durationMs)
{
}

NetworkQuietRule::NetworkQuietRule(const RunCondition &condition)
    : NetworkQuietRule(condition.rateKiBps * 1024, condition.seconds * 1000)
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

QString NetworkQuietRule::progressText() const
{
    const qint64 limitKiBps = m_limit / 1024;
    if (!m_armed)
        return NetworkWaitingForTrafficText(limitKiBps);
    // After counters that went back there is no rate until the next interval: show none.
    return NetworkQuietProgressText(m_lastRate.value_or(0) / 1024, limitKiBps, qMin(m_quietMs, m_durationMs) / 1000,
                                    m_durationMs / 1000);
}

} // namespace veltrano
