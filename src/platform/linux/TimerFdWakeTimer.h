#pragma once

#include "WakeTimer.h"

class QSocketNotifier;

namespace veltrano {

// A wake timer on timerfd: CLOCK_BOOTTIME for countdowns, so that time asleep counts and a
// deadline passed during sleep fires on resume; CLOCK_REALTIME with cancel-on-set for
// at-time targets, so that a change of the wall clock is seen at once. No timer is armed
// while no run is active.
class TimerFdWakeTimer final : public WakeTimer
{
    Q_OBJECT

public:
    explicit TimerFdWakeTimer(QObject *parent = nullptr);
    ~TimerFdWakeTimer() override;

    void wakeAtBootMs(qint64 bootMs) override;
    void wakeAtWallMs(qint64 msSinceEpoch) override;
    void cancel() override;
    bool isArmed() const override { return m_armedFd >= 0; }

private:
    void arm(int clockId, qint64 ms, bool cancelOnSet);
    void onReadable(int fd);

    int m_bootFd = -1;
    int m_wallFd = -1;
    QSocketNotifier *m_bootNotifier = nullptr;
    QSocketNotifier *m_wallNotifier = nullptr;
    int m_armedFd = -1; // the one timer armed, if any
};

} // namespace veltrano
