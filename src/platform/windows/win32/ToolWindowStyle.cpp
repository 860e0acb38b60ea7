#include "ToolWindowStyle.h"

namespace veltrano::win32 {

Win32Result KeepWindowOffTaskbar(const Win32Api &api, HWND window)
{
    const LONG_PTR style = api.GetWindowLongPtrW(window, GWL_EXSTYLE);
    const LONG_PTR wanted = (style & ~LONG_PTR(WS_EX_APPWINDOW)) | LONG_PTR(WS_EX_TOOLWINDOW);
    if (wanted == style)
        return Win32Result::Success();
    // Zero is also a valid earlier style, so success is told by the last error.
    api.SetLastError(ERROR_SUCCESS);
    if (api.SetWindowLongPtrW(window, GWL_EXSTYLE, wanted) == 0) {
        if (const DWORD error = api.GetLastError(); error != ERROR_SUCCESS)
            return Failure(api, error);
    }
    return Win32Result::Success();
}

} // namespace veltrano::win32
