#pragma once

#include <QLatin1String>

namespace veltrano {

// Where the desktop's StatusNotifierWatcher takes hosts and items on the session bus.
inline constexpr QLatin1String WatcherService("org.kde.StatusNotifierWatcher");
inline constexpr QLatin1String WatcherPath("/StatusNotifierWatcher");

} // namespace veltrano
