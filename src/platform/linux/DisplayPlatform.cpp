/*
 * Picks the Qt platform plugin from four environment variables and words a warning for sessions
 * where windows cannot be placed. The choice goes back into QT_QPA_PLATFORM, which Qt reads while
 * the application object is built, so it must be made before that. The report asks for the
 * platform Qt really loaded, so it belongs after.
 */
#include "DisplayPlatform.h"

#include "Log.h"

#include <QGuiApplication>

namespace veltrano {

DisplayEnvironment DisplayEnvironment::ofProcess()
{
    return {qgetenv("QT_QPA_PLATFORM"), qgetenv("WAYLAND_DISPLAY"), qgetenv("XDG_SESSION_TYPE"), qgetenv("DISPLAY")};
}

QByteArray ChooseDisplayPlatform(const DisplayEnvironment &environment)
{
    // The user's choice stands, whatever it is.
    if (!environment.qtPlatform.isEmpty())
        return {};
    const bool wayland = !environment.waylandDisplay.isEmpty() || environment.sessionType == "wayland";
    // With WAYLAND_DISPLAY=wayland-0 and DISPLAY=:0 the answer is "xcb;wayland", tried from left
    // to right. With DISPLAY empty there is no X server to reach.
    if (!wayland || environment.x11Display.isEmpty())
        return {};
    return QByteArrayLiteral("xcb;wayland");
}

void UseXWaylandWhereAvailable()
{
    const QByteArray platform = ChooseDisplayPlatform(DisplayEnvironment::ofProcess());
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

bool PlacesOwnWindows(const QString &platformName)
{
    // A prefix test, so that variants such as "wayland-egl" count too.
    return !platformName.startsWith(QLatin1String("wayland"));
}

QString DisplayLimitsNote(const QString &platformName)
{
    if (PlacesOwnWindows(platformName))
        return {};
    return QStringLiteral("running on native Wayland (no XWayland): the compositor "
                          "places the countdown "
                          "window and may cover it, and there is no screen-border flash");
}

void ReportDisplayLimits()
{
    const QString note = DisplayLimitsNote(QGuiApplication::platformName());
    if (!note.isEmpty())
        qCWarning(lcDisplay, "%s", qUtf8Printable(note));
}

} // namespace veltrano
