#pragma once

#include "ActionOutcome.h"
#include "MonitorOffPath.h"

#include <functional>

struct _XDisplay;

namespace veltrano {

// DPMSModeOff of the X DPMS extension.
inline constexpr unsigned short DpmsOffLevel = 3;

// The X11 calls that turn the monitor off, replaceable so that a test can watch them.
struct DpmsCalls
{
    std::function<_XDisplay *()> openDisplay;                          // XOpenDisplay(nullptr)
    std::function<bool(_XDisplay *)> queryExtension;                   // DPMSQueryExtension
    std::function<bool(_XDisplay *)> capable;                          // DPMSCapable
    std::function<bool(_XDisplay *)> enable;                           // DPMSEnable
    std::function<bool(_XDisplay *, unsigned short level)> forceLevel; // DPMSForceLevel
    std::function<void(_XDisplay *)> closeDisplay;                     // XCloseDisplay, which flushes

    // The real ones, from libX11 and libXext.
    static DpmsCalls xlib();
};

// Turns the monitor off through X11 DPMS, on the display named by DISPLAY. A display server
// that is not X11, or an X server without DPMS, is a reported failure: nothing is sent then.
class DpmsMonitorOff final : public MonitorOffPath
{
public:
    explicit DpmsMonitorOff(DpmsCalls calls = DpmsCalls::xlib());

    void turnOff(QObject *context, MonitorOffHandler done) override;

    // The same at once: the X11 calls are quick and local.
    MonitorOffAttempt attempt() const;
    ActionOutcome perform() const;

private:
    DpmsCalls m_calls;
};

} // namespace veltrano
