#pragma once

#include "ConditionWatch.h"
#include "NetworkQuietRule.h"

#include <QTimer>

#include <optional>

namespace veltrano {

// "网络空闲" on Windows: the received and sent octets of the physical interfaces (GetIfTable2),
// or of the one named, read every NetworkSampleMs on a coarse timer while a run waits.
class Win32NetworkQuietWatch final : public ConditionWatch
{
    Q_OBJECT

public:
    explicit Win32NetworkQuietWatch(QObject *parent = nullptr);

    QString start(const RunCondition &condition) override;
    void stop() override;
    bool isWatching() const override { return m_timer.isActive(); }
    QString progressText() const override;

private:
    void sample();

    RunCondition m_condition;
    std::optional<NetworkQuietRule> m_rule;
    QString m_progress;
    QTimer m_timer;
};

} // namespace veltrano
