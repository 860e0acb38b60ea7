#pragma once

class QWindow;

namespace veltrano {

// Keeps window off the taskbar and the pager; to be called before each time it is shown.
// Does nothing on window systems that have no such notion.
void KeepOffTaskbar(QWindow *window);

// Lets the shell minimise window with the others ("show desktop", "minimise all") in a way
// that it can be restored from; once, after the window is created. Window managers that
// iconify any window need nothing.
void LetShellMinimise(QWindow *window);

} // namespace veltrano
