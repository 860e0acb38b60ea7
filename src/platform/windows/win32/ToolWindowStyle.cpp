/*
 * Sets and clears bits in one of a window's style words through a shared read, modify and write
 * step, skipping the write when nothing would change.
 */
#include "ToolWindowStyle.h"

namespace veltrano::win32 {
namespace {

Win32Result ChangeStyle(const Win32Api &api, HWND window, int index, LONG_PTR add, LONG_PTR remove)
{
    const LONG_PTR style = api.GetWindowLongPtrW(window, index);
    // Removal comes first, so a bit in both masks ends up set. An extended style of 0x40000 (app
    // window) becomes 0x80 (tool window).
    const LONG_PTR wanted = (style & ~remove) | add;
    if (wanted == style)
        return Win32Result::Success();
    // Zero is also a valid earlier style, so success is told by the last error.
    api.SetLastError(ERROR_SUCCESS);
    if (api.SetWindowLongPtrW(window, index, wanted) == 0) {
        if (const DWORD error = api.GetLastError(); error != ERROR_SUCCESS)
            return Failure(api, error);
    }
    return Win32Result::Success();
}

} // namespace

Win32Result KeepWindowOffTaskbar(const Win32Api &api, HWND window)
{
    return ChangeStyle(api, window, GWL_EXSTYLE, LONG_PTR(WS_EX_TOOLWINDOW), LONG_PTR(WS_EX_APPWINDOW));
}

Win32Result LetShellMinimise(const Win32Api &api, HWND window)
{
    return ChangeStyle(api, window, GWL_STYLE, LONG_PTR(WS_MINIMIZEBOX), 0);
}

} // namespace veltrano::win32
