/*
 * Wakes the program at an absolute moment on one of two kernel timers, one per clock. Both wake
 * methods go through arm, which keeps at most one timer armed and records it in m_armedFd. When a
 * descriptor becomes readable, onReadable checks it against that record and emits either woke or
 * wallClockChanged.
 */
#include "TimerFdWakeTimer.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

namespace veltrano {
namespace {

itimerspec absoluteAt(qint64 ms)
{
    itimerspec spec{};
    // Zero would disarm the timer; a moment in the past fires at once.
    const qint64 at = ms > 0 ? ms : 1;
    // 1500 ms becomes 1 s and 500,000,000 ns; the interval stays zero, so the timer fires once.
    spec.it_value.tv_sec = static_cast<time_t>(at / 1000);
    spec.it_value.tv_nsec = static_cast<long>((at % 1000) * 1'000'000);
    return spec;
}

int openTimer(int clockId)
{
    const int fd = timerfd_create(clockId, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd < 0)
        std::perror("veltrano: timerfd_create");
    // A negative result is kept: that clock gets no notifier, and arm leaves it unarmed.
    return fd;
}

} // namespace

TimerFdWakeTimer::TimerFdWakeTimer(QObject *parent)
    : WakeTimer(parent)
    , m_bootFd(openTimer(CLOCK_BOOTTIME))
    , m_wallFd(openTimer(CLOCK_REALTIME))
{
    if (m_bootFd >= 0) {
        m_bootNotifier = new QSocketNotifier(m_bootFd, QSocketNotifier::Read, this);
        connect(m_bootNotifier, &QSocketNotifier::activated, this, [this] { onReadable(m_bootFd); });
    }
    if (m_wallFd >= 0) {
        m_wallNotifier = new QSocketNotifier(m_wallFd, QSocketNotifier::Read, this);
        connect(m_wallNotifier, &QSocketNotifier::activated, this, [this] { onReadable(m_wallFd); });
    }
}

TimerFdWakeTimer::~TimerFdWakeTimer()
{
    if (m_bootFd >= 0)
        close(m_bootFd);
    if (m_wallFd >= 0)
        close(m_wallFd);
}

void TimerFdWakeTimer::wakeAtBootMs(qint64 bootMs)
{
    arm(CLOCK_BOOTTIME, bootMs, false);
}

void TimerFdWakeTimer::wakeAtWallMs(qint64 msSinceEpoch)
{
    arm(CLOCK_REALTIME, msSinceEpoch, true);
}

void TimerFdWakeTimer::arm(int clockId, qint64 ms, bool cancelOnSet)
{
    const int fd = clockId == CLOCK_BOOTTIME ? m_bootFd : m_wallFd;
    // Re-arming replaces the timer's moment; only a switch of clocks needs a disarm.
    if (m_armedFd != fd)
        cancel();
    if (fd < 0)
        return;
    const itimerspec spec = absoluteAt(ms);
    const int flags = TFD_TIMER_ABSTIME | (cancelOnSet ? TFD_TIMER_CANCEL_ON_SET : 0);
    if (timerfd_settime(fd, flags, &spec, nullptr) != 0) {
        std::perror("veltrano: timerfd_settime");
        // The same descriptor may still hold an earlier moment, which must not fire in place of
        // the one refused.
        cancel();
        return;
    }
    m_armedFd = fd;
}

void TimerFdWakeTimer::cancel()
{
    if (m_armedFd < 0)
        return;
    const itimerspec off{};
    timerfd_settime(m_armedFd, 0, &off, nullptr);
    m_armedFd = -1;
}

void TimerFdWakeTimer::onReadable(int fd)
{
    std::uint64_t expirations = 0;
    // Read before any check: an expiry left unread would keep the descriptor readable and the
    // notifier firing.
    const ssize_t got = read(fd, &expirations, sizeof expirations);
    // A timer disarmed since it became readable has nothing to report.
    if (fd != m_armedFd)
        return;
    // With cancel-on-set, read fails with ECANCELED after the wall clock was set discontinuously.
    const bool changed = got < 0 && errno == ECANCELED;
    if (!changed && !(got == sizeof expirations && expirations > 0))
        return;
    // Cleared before the signals, so a listener can arm again from its slot. After a clock change
    // it has to, if it still wants to be woken.
    m_armedFd = -1;
    if (changed)
        Q_EMIT wallClockChanged();
    else
        Q_EMIT woke();
}

} // namespace veltrano
