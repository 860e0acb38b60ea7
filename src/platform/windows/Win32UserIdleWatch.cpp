#include "Win32UserIdleWatch.h"

#include "ConditionRules.h"
#include "IdleRules.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

namespace veltrano {

namespace {

// How often the user's return is looked for after the crossing.
constexpr int ReturnCheckMs = 1000;

// The tick count of the last input; GetLastInputInfo fails only for a bad size.
quint32 LastInputTicks()
{
    LASTINPUTINFO info{};
    info.cbSize = sizeof info;
    GetLastInputInfo(&info);
    return info.dwTime;
}

qint64 IdleMsNow()
{
    return IdleMsFromTicks(GetTickCount(), LastInputTicks());
}

} // namespace

Win32UserIdleWatch::Win32UserIdleWatch(QObject *parent)
    : ConditionWatch(parent)
{
    m_absence.setSingleShot(true);
    m_return.setInterval(ReturnCheckMs);
    connect(&m_absence, &QTimer::timeout, this, &Win32UserIdleWatch::onAbsenceTimer);
    connect(&m_return, &QTimer::timeout, this, &Win32UserIdleWatch::onReturnTimer);
}

QString Win32UserIdleWatch::start(const RunCondition &condition)
{
    stop();
    m_thresholdMs = condition.seconds * 1000;
    m_watching = true;
    // Even an absence already long enough is told from the event loop, once the run has begun.
    armAbsenceTimer();
    return {};
}

void Win32UserIdleWatch::stop()
{
    m_absence.stop();
    m_return.stop();
    m_watching = false;
}

QString Win32UserIdleWatch::progressText() const
{
    // Minutes so far would need a wake-up a minute; the crossing alone is told.
    return UserIdleWaitingText(m_thresholdMs / 60000);
}

void Win32UserIdleWatch::armAbsenceTimer()
{
    m_absence.start(int(qMin<qint64>(IdleTimerDelayMs(IdleMsNow(), m_thresholdMs), INT_MAX)));
}

void Win32UserIdleWatch::onAbsenceTimer()
{
    const quint32 lastInput = LastInputTicks();
    if (IdleTimerDelayMs(IdleMsFromTicks(GetTickCount(), lastInput), m_thresholdMs) > 0) {
        armAbsenceTimer();
        return;
    }
    m_lastInputAtMet = lastInput;
    m_return.start();
    Q_EMIT met();
}

void Win32UserIdleWatch::onReturnTimer()
{
    if (LastInputTicks() == m_lastInputAtMet)
        return;
    m_return.stop();
    armAbsenceTimer();
    Q_EMIT lost();
}

} // namespace veltrano
