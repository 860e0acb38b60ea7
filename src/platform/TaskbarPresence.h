#pragma once

class QWindow;

namespace veltrano {

// Keeps window off the taskbar and the pager; to be called before each time it is shown.
// Does nothing on window systems that have no such notion.
void KeepOffTaskbar(QWindow *window);

} // namespace veltrano
