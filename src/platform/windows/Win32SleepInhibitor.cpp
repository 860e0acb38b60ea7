#include "Win32SleepInhibitor.h"

#include "Log.h"
#include "PowerCalls.h"
#include "Win32Reason.h"

namespace veltrano {

Win32SleepInhibitor::~Win32SleepInhibitor()
{
    release();
}

void Win32SleepInhibitor::hold(const QString &)
{
    if (m_held)
        return;
    const win32::Win32Result result = win32::KeepSystemAwake(win32::RealWin32Api(), true);
    if (!result.ok) {
        qCWarning(lcPower, "the system may still sleep while the run waits (%s)", qUtf8Printable(Win32Reason(result)));
        return;
    }
    m_held = true;
}

void Win32SleepInhibitor::release()
{
    if (!m_held)
        return;
    m_held = false;
    win32::KeepSystemAwake(win32::RealWin32Api(), false);
}

} // namespace veltrano
