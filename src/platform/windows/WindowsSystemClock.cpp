/*
 * Takes the wall time from Qt and the time since start-up from the Windows tick counter.
 */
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

} // namespace veltrano
