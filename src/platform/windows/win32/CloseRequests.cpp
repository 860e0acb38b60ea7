/*
 * Peeks for one range of message numbers; the assertion proves that it holds just the three ending
 * requests.
 */
#include "CloseRequests.h"

namespace veltrano::win32 {

bool CloseRequestPending(const Win32Api &api)
{
    static_assert(WM_CLOSE + 1 == WM_QUERYENDSESSION && WM_QUERYENDSESSION + 1 == WM_QUIT);
    MSG message{};
    return api.PeekMessageW(&message, nullptr, WM_CLOSE, WM_QUIT, PM_NOREMOVE | PM_NOYIELD) != FALSE;
}

} // namespace veltrano::win32
