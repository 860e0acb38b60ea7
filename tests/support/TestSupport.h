#pragma once

#include "Clock.h"
#include "WakeTimer.h"

#include <QDateTime>

namespace veltrano::test {

// Makes local time the given zone's for the rest of the process, so that rows about
// daylight-saving changes mean the same on every machine.
void UseTimeZone(const char *zone);

// The program's diagnostics as main writes them, "veltrano: ..." lines, here on stderr (Qt
// Test would otherwise take them into its own log).
void WriteUserLogToStderr();

// A local moment; build it after UseTimeZone, since it settles its offset when made.
inline QDateTime at(int y, int mo, int d, int h, int mi, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms));
}

// A clock that moves only when the test moves it.
class FakeClock final : public Clock
{
public:
    QDateTime now() const override { return m_wall; }
    qint64 bootMs() const override { return m_boot; }
    qint64 awakeMs() const override { return m_awake; }

    void setNow(const QDateTime &wall) { m_wall = wall; }
    void setBootMs(qint64 ms) { m_boot = ms; }

    // Time passing while awake: both clocks move.
    void advanceMs(qint64 ms)
    {
        m_wall = m_wall.addMSecs(ms);
        m_boot += ms;
        m_awake += ms;
    }

    // The machine sleeps: the wall and boot clocks move, the awake clock does not.
    void sleepMs(qint64 ms)
    {
        m_wall = m_wall.addMSecs(ms);
        m_boot += ms;
    }

    // The wall clock is set by someone: the boot clock does not move.
    void jumpWallMs(qint64 ms) { m_wall = m_wall.addMSecs(ms); }

private:
    QDateTime m_wall = QDateTime(QDate(2024, 5, 1), QTime(12, 0));
    qint64 m_boot = 1'000'000;
    qint64 m_awake = 900'000;
};

// A wake timer driven by a FakeClock: fireDue() fires it when the clock has reached the
// moment it was armed for, as the real timer would.
class FakeWakeTimer final : public WakeTimer
{
public:
    explicit FakeWakeTimer(const FakeClock &clock, QObject *parent = nullptr)
        : WakeTimer(parent)
        , m_clock(clock)
    {
    }

    void wakeAtBootMs(qint64 bootMs) override
    {
        m_kind = Kind::Boot;
        m_at = bootMs;
    }
    void wakeAtWallMs(qint64 ms) override
    {
        m_kind = Kind::Wall;
        m_at = ms;
    }
    void cancel() override { m_kind = Kind::None; }
    bool isArmed() const override { return m_kind != Kind::None; }

    qint64 armedAt() const { return m_at; }
    bool armedOnBootClock() const { return m_kind == Kind::Boot; }

    // Fires once if due; returns whether it fired.
    bool fireDue();

private:
    enum class Kind { None, Boot, Wall };
    const FakeClock &m_clock;
    Kind m_kind = Kind::None;
    qint64 m_at = 0;
};

} // namespace veltrano::test
