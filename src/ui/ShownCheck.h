#pragma once

#include <chrono>

class QWidget;

namespace veltrano {

// A window manager can lose the request to show a window (openbox does while it is still
// starting, as at log-on when the program starts beside it): the window then never appears
// and nothing reaches the program. After the start-up show, look whether the window really
// shows; if not, ask once more, and if it still does not, say so on stderr.
void EnsureShown(QWidget *window, std::chrono::milliseconds wait = std::chrono::seconds(5));

} // namespace veltrano
