/*
 * Forces the monitor off through a replaceable table of X11 calls. The whole exchange happens in
 * attempt(), which opens a display connection of its own and closes it again. turnOff() hands that
 * result on through the event loop, while perform() reduces it to success or failure.
 */
#include "DpmsMonitorOff.h"

#include "ActionReasons.h"

#include <QTimer>

// Xlib's macros clash with Qt's names; keep them after every Qt header.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace veltrano {

// The header spells the level out without including dpms.h; the build stops here if the two ever
// differ.
static_assert(DpmsOffLevel == DPMSModeOff);

DpmsCalls DpmsCalls::xlib()
{
    DpmsCalls calls;
    calls.openDisplay = [] {
        return XOpenDisplay(nullptr);
    };
    calls.queryExtension = [](Display *display) {
        int eventBase = 0;
        int errorBase = 0;
        return DPMSQueryExtension(display, &eventBase, &errorBase) != 0;
    };
    calls.capable = [](Display *display) {
        return DPMSCapable(display) != 0;
    };
    calls.enable = [](Display *display) {
        return DPMSEnable(display) != 0;
    };
    calls.forceLevel = [](Display *display, unsigned short level) {
        return DPMSForceLevel(display, level) != 0;
    };
    calls.closeDisplay = [](Display *display) {
        XCloseDisplay(display);
    };
    return calls;
}

DpmsMonitorOff::DpmsMonitorOff(DpmsCalls calls)
    : m_calls(std::move(calls))
{
}

void DpmsMonitorOff::turnOff(QObject *context, MonitorOffHandler done)
{
    // The attempt already runs here, while the capture is set up; only done waits for the event
    // loop, so it is never called before turnOff() returns. If context is destroyed first, done is
    // dropped.
    QTimer::singleShot(0, context, [done = std::move(done), attempt = attempt()] { done(attempt); });
}

MonitorOffAttempt DpmsMonitorOff::attempt() const
{
    Display *display = m_calls.openDisplay();
    if (!display)
        return MonitorOffAttempt::notHere(reasons::noX11Display());
    // Without the extension DPMSInfo and friends answer garbage; ask before forcing anything.
    MonitorOffAttempt result = MonitorOffAttempt::notHere(reasons::noDpms());
    if (m_calls.queryExtension(display) && m_calls.capable(display)) {
        // A server with DPMS switched off ignores a forced level until it is enabled.
        m_calls.enable(display);
        // A refused level is "failed", not "notHere": the extension was there and the attempt was
        // made.
        result = m_calls.forceLevel(display, DpmsOffLevel) ? MonitorOffAttempt::off()
                                                           : MonitorOffAttempt::failed(reasons::noDpms());
    }
    // Reached whether or not DPMS was found, so an opened display is not leaked. Closing also
    // sends what Xlib still buffers, hence after the forced level.
    m_calls.closeDisplay(display);
    return result;
}

ActionOutcome DpmsMonitorOff::perform() const
{
    const MonitorOffAttempt result = attempt();
    // Both "notHere" and "failed" end as a failure that carries their reason.
    return result.result == MonitorOffAttempt::Result::Off ? ActionOutcome::success()
                                                           : ActionOutcome::failure(result.reason);
}

} // namespace veltrano
