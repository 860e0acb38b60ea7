#include "WindowsSystemClock.h"

#include "Win32Api.h"

namespace veltrano {

QDateTime WindowsSystemClock::now() const
{
    return QDateTime::currentDateTime();
}

qint64 WindowsSystemClock::bootMs() const
{
    return static_cast<qint64>(win32::RealWin32Api().GetTickCount64());
}

qint64 WindowsSystemClock::awakeMs() const
{
    ULONGLONG unbiased = 0;
    win32::RealWin32Api().QueryUnbiasedInterruptTime(&unbiased);
    return static_cast<qint64>(unbiased / 10'000);
}

} // namespace veltrano
