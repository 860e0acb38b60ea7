#pragma once

#include "TrayHostWatch.h"

#include <QSystemTrayIcon>

namespace veltrano {

// What a gesture on the tray icon does, by the kind of icon. X11 trays and
// Windows pass the pointer's clicks on: the double-click shows the window. A
// StatusNotifierItem host sends Activate for its own primary gesture (a left
// click on most panels, a double click on GNOME's), reported as Trigger,
// and may ask for the menu instead of drawing it.
enum class TrayResponse {
    Nothing,
    ShowWindow,
    PopUpMenu,
};

TrayResponse ResponseToActivation(TrayHostWatch::Kind kind, QSystemTrayIcon::ActivationReason reason);

} // namespace veltrano
