/*
 * Arming stores a target and the current wall-minus-boot offset, then a single-shot timer steps
 * towards the target, reading the Clock afresh at each step. A step reports a wall-clock jump,
 * reports the target reached, or schedules the next step. Either report disarms the timer, so it
 * must be armed again for another wake.
 */
#include "PollingWakeTimer.h"

#include <QtGlobal>

#include <algorithm>

namespace veltrano {

PollingWakeTimer::PollingWakeTimer(const Clock &clock, QObject *parent)
    : WakeTimer(parent)
    , m_clock(clock)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &PollingWakeTimer::step);
}

void PollingWakeTimer::wakeAtBootMs(qint64 bootMs)
{
    arm(Base::Boot, bootMs);
}

void PollingWakeTimer::wakeAtWallMs(qint64 msSinceEpoch)
{
    arm(Base::Wall, msSinceEpoch);
}

void PollingWakeTimer::cancel()
{
    m_timer.stop();
    m_armed = false;
}

void PollingWakeTimer::arm(Base base, qint64 targetMs)
{
    cancel();
    m_base = base;
    m_targetMs = targetMs;
    m_wallMinusBootMs = wallMinusBoot();
    m_armed = true;
    // Even a target already passed fires from the event loop, never inside this call.
    scheduleStep();
}

void PollingWakeTimer::scheduleStep()
{
    const qint64 remaining = m_targetMs - nowOn(m_base);
    // With 2500 ms left the waits are about 1000, 1000 and 500; a passed target gives 0.
    m_timer.start(static_cast<int>(std::clamp<qint64>(remaining, 0, LongestStepMs)));
}

void PollingWakeTimer::step()
{
    if (!m_armed)
        return;
    // Tested before the target, so a wall clock set forward past it reports the change, not a
    // wake.
    if (m_base == Base::Wall && qAbs(wallMinusBoot() - m_wallMinusBootMs) >= WallClockJumpMs) {
        m_armed = false;
        Q_EMIT wallClockChanged();
        return;
    }
    if (nowOn(m_base) >= m_targetMs) {
        // Cleared before the signal, so that a slot can arm the timer again.
        m_armed = false;
        Q_EMIT woke();
        return;
    }
    scheduleStep();
}

qint64 PollingWakeTimer::nowOn(Base base) const
{
    return base == Base::Boot ? m_clock.bootMs() : m_clock.now().toMSecsSinceEpoch();
}

qint64 PollingWakeTimer::wallMinusBoot() const
{
    return m_clock.now().toMSecsSinceEpoch() - m_clock.bootMs();
}

} // namespace veltrano
