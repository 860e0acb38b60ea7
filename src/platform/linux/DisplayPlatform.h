#pragma once

#include <QByteArray>
#include <QString>

namespace veltrano {

// What the process environment says about the display, as far as the choice of Qt's platform
// goes. Empty means unset.
struct DisplayEnvironment
{
    QByteArray qtPlatform;     // QT_QPA_PLATFORM
    QByteArray waylandDisplay; // WAYLAND_DISPLAY
    QByteArray sessionType;    // XDG_SESSION_TYPE
    QByteArray x11Display;     // DISPLAY

    static DisplayEnvironment ofProcess();
};

// The QT_QPA_PLATFORM to set before the application object exists, or empty to leave Qt's own
// choice. In a Wayland session with XWayland the program is an X11 client: windows placed, kept
// on top and off the taskbar as X11 lets it, which native Wayland refuses. Wayland stays the
// fallback for an XWayland that does not answer.
QByteArray ChooseDisplayPlatform(const DisplayEnvironment &environment);

// Applies ChooseDisplayPlatform to this process. Call before QApplication.
void UseXWaylandWhereAvailable();

// Whether windows of this Qt platform go where the program puts them. Native Wayland places
// every top-level window itself.
bool PlacesOwnWindows(const QString &platformName);

// One line for the user when the platform cannot place windows, else empty.
QString DisplayLimitsNote(const QString &platformName);

// Prints DisplayLimitsNote for the running application, once.
void ReportDisplayLimits();

} // namespace veltrano
