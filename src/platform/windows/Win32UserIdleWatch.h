#pragma once

#include "ConditionWatch.h"

#include <QTimer>

namespace veltrano {

// "无人操作" on Windows: GetLastInputInfo, read when a one-shot timer set to the time still
// missing runs out (input meanwhile moves the crossing: the timer is set again for the rest).
// After the crossing the user's return is looked for once a second, which lasts only as long as
// the run's warning minute: Windows has no event for the next input.
class Win32UserIdleWatch final : public ConditionWatch
{
    Q_OBJECT

public:
    explicit Win32UserIdleWatch(QObject *parent = nullptr);

    QString start(const RunCondition &condition) override;
    void stop() override;
    bool isWatching() const override { return m_watching; }
    QString progressText() const override;

private:
    void onAbsenceTimer();
    void onReturnTimer();
    void armAbsenceTimer();

    bool m_watching = false;
    qint64 m_thresholdMs = 0;
    quint32 m_lastInputAtMet = 0;
    QTimer m_absence;
    QTimer m_return;
};

} // namespace veltrano
