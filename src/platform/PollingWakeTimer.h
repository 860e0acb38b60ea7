#pragma once

#include "Clock.h"
#include "WakeTimer.h"

#include <QTimer>

namespace veltrano {

// A wake timer for systems without a timer on a boot clock: it looks at the Clock at the
// target and at least once a second before it, so a deadline passed while the machine slept
// fires within a second of waking, and a wall-clock change of a second or more is noticed
// within a second. Never fires before the Clock reaches the target.
class PollingWakeTimer final : public WakeTimer
{
    Q_OBJECT

public:
    static constexpr qint64 LongestStepMs = 1000;
    static constexpr qint64 WallClockJumpMs = 1000;

    explicit PollingWakeTimer(const Clock &clock, QObject *parent = nullptr);

    void wakeAtBootMs(qint64 bootMs) override;
    void wakeAtWallMs(qint64 msSinceEpoch) override;
    void cancel() override;
    bool isArmed() const override { return m_armed; }

private:
    enum class Base { Boot, Wall };

    void arm(Base base, qint64 targetMs);
    void step();
    void scheduleStep();
    qint64 nowOn(Base base) const;
    qint64 wallMinusBoot() const;

    const Clock &m_clock;
    QTimer m_timer;
    Base m_base = Base::Boot;
    qint64 m_targetMs = 0;
    qint64 m_wallMinusBootMs = 0;
    bool m_armed = false;
};

} // namespace veltrano
