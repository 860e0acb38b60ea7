#pragma once

#include "RunCondition.h"

#include <QString>
#include <QtGlobal>

#include <optional>

namespace veltrano {

// When the network counts as quiet: samples of the interfaces' byte counters (received and sent
// together) every few seconds. Each interval below the rate counts toward the duration, one
// above it starts the duration again. The rule is armed only once an interval above the rate has
// been seen, so a run started before the download begins does not fire at once. A counter that
// goes backwards (an interface went away or was reset) starts the measure again, unarmed state
// kept.
class NetworkQuietRule
{
public:
    NetworkQuietRule(qint64 limitBytesPerSecond, qint64 durationMs);
    // The condition's rate in KiB a second (1,024 bytes) and its duration in seconds.
    explicit NetworkQuietRule(const RunCondition &condition);

    // One reading of the counters at bootMs (any monotonic clock).
    void addSample(qint64 bootMs, quint64 totalBytes);

    bool isArmed() const { return m_armed; }
    bool isMet() const { return m_armed && m_quietMs >= m_durationMs; }
    // How long the traffic has stayed below the rate since it was armed.
    qint64 quietMs() const { return m_quietMs; }
    // The rate of the last interval, bytes a second; none before two readings.
    std::optional<qint64> lastRate() const { return m_lastRate; }
    // What the waiting run shows: NetworkWaitingForTrafficText until armed, then the last
    // interval's rate and the quiet so far (NetworkQuietProgressText), both in whole units.
    QString progressText() const;

private:
    qint64 m_limit;
    qint64 m_durationMs;
    bool m_armed = false;
    qint64 m_quietMs = 0;
    std::optional<qint64> m_lastBootMs;
    quint64 m_lastBytes = 0;
    std::optional<qint64> m_lastRate;
};

} // namespace veltrano
