/*
 * Reads the wall clock through Qt and the two kernel clocks directly, in whole milliseconds.
 */
#include "SystemClock.h"

#include <ctime>

namespace veltrano {

QDateTime SystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 SystemClock::bootMs() const
{
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    // 2 s and 345,678,901 ns give 2345.
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

qint64 SystemClock::awakeMs() const
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

} // namespace veltrano
