#pragma once

#include "ConditionWatch.h"
#include "NetworkQuietRule.h"

#include <QTimer>

#include <optional>

namespace veltrano {

class Clock;

// Waits for the network to go quiet: reads /proc/net/dev every NetworkSampleMs on a very
// coarse timer, only while a run watches, and feeds the bytes received and sent on the counted
// interfaces to a NetworkQuietRule. An interface that goes away counts as no traffic.
class ProcNetDevQuietWatch final : public ConditionWatch
{
    Q_OBJECT

public:
    explicit ProcNetDevQuietWatch(const Clock &clock, QObject *parent = nullptr);

    QString start(const RunCondition &condition) override;
    void stop() override;
    bool isWatching() const override;
    QString progressText() const override;

private:
    void sample();
    // The counted bytes in the text of /proc/net/dev; none when the named interface is not there.
    std::optional<quint64> counted(const QByteArray &procNetDev) const;
    void setProgress(const QString &text);

    const Clock &m_clock;
    QTimer m_timer;
    QString m_interfaceName;
    std::optional<NetworkQuietRule> m_rule;
    QString m_progress;
};

} // namespace veltrano
