#include "DpmsMonitorOff.h"

#include "ActionReasons.h"

// Xlib's macros clash with Qt's names; keep them after every Qt header.
#include <X11/Xlib.h>
#include <X11/extensions/dpms.h>

namespace veltrano {

static_assert(DpmsOffLevel == DPMSModeOff);

DpmsCalls DpmsCalls::xlib()
{
    DpmsCalls calls;
    calls.openDisplay = [] { return XOpenDisplay(nullptr); };
    calls.queryExtension = [](Display *display) {
        int eventBase = 0;
        int errorBase = 0;
        return DPMSQueryExtension(display, &eventBase, &errorBase) != 0;
    };
    calls.capable = [](Display *display) { return DPMSCapable(display) != 0; };
    calls.enable = [](Display *display) { return DPMSEnable(display) != 0; };
    calls.forceLevel = [](Display *display, unsigned short level) { return DPMSForceLevel(display, level) != 0; };
    calls.closeDisplay = [](Display *display) { XCloseDisplay(display); };
    return calls;
}

DpmsMonitorOff::DpmsMonitorOff(DpmsCalls calls)
    : m_calls(std::move(calls))
{
}

ActionOutcome DpmsMonitorOff::perform() const
{
    Display *display = m_calls.openDisplay();
    if (!display)
        return ActionOutcome::failure(reasons::noX11Display());
    // Without the extension DPMSInfo and friends answer garbage; ask before forcing anything.
    ActionOutcome outcome = ActionOutcome::failure(reasons::noDpms());
    if (m_calls.queryExtension(display) && m_calls.capable(display)) {
        // A server with DPMS switched off ignores a forced level until it is enabled.
        m_calls.enable(display);
        outcome = m_calls.forceLevel(display, DpmsOffLevel) ? ActionOutcome::success()
                                                            : ActionOutcome::failure(reasons::noDpms());
    }
    m_calls.closeDisplay(display);
    return outcome;
}

} // namespace veltrano
