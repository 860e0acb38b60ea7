#include "ScreenFrameFlash.h"

#include <system_error>
#include <thread>

namespace veltrano::win32 {
namespace {

// Wide enough to cover the pen on both sides of the edge line, with one pixel to spare.
constexpr int StripWidth = FramePenWidth + 1;

bool DrawFrame(const Win32Api &api, HDC dc, COLORREF colour)
{
    const int width = api.GetSystemMetrics(SM_CXSCREEN);
    const int height = api.GetSystemMetrics(SM_CYSCREEN);
    const HPEN pen = api.CreatePen(PS_SOLID, FramePenWidth, colour);
    if (!pen)
        return false;
    const HGDIOBJ previous = api.SelectObject(dc, pen);
    const bool drawn = api.Rectangle(dc, 0, 0, width, height) != FALSE;
    api.SelectObject(dc, previous);
    api.DeleteObject(pen);
    return drawn;
}

} // namespace

EdgeStrips FrameEdges(int width, int height)
{
    return {{
        {0, 0, width, StripWidth},               // top
        {0, height - StripWidth, width, height}, // bottom
        {0, 0, StripWidth, height},              // left
        {width - StripWidth, 0, width, height},  // right
    }};
}

Win32Result FlashScreenFrame(const Win32Api &api)
{
    const HDC dc = api.GetDC(nullptr);
    if (!dc)
        return LastErrorFailure(api);

    Win32Result result;
    // Only the outline: the inside of the screen is left alone.
    const HGDIOBJ previousBrush = api.SelectObject(dc, api.GetStockObject(NULL_BRUSH));
    if (!DrawFrame(api, dc, FrameRed))
        result = LastErrorFailure(api);
    api.Sleep(FramePauseMs);
    if (!DrawFrame(api, dc, FrameGreen) && result.ok)
        result = LastErrorFailure(api);
    api.Sleep(FramePauseMs);
    api.SelectObject(dc, previousBrush);
    api.ReleaseDC(nullptr, dc);

    // The frame belongs to no window, so nothing would ever paint over it: have the windows
    // beneath each edge (and the desktop) paint themselves there again.
    const int width = api.GetSystemMetrics(SM_CXSCREEN);
    const int height = api.GetSystemMetrics(SM_CYSCREEN);
    const EdgeStrips edges = FrameEdges(width, height);
    for (const RECT &strip : edges.strips) {
        if (!api.RedrawWindow(nullptr, &strip, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN)
            && result.ok)
            result = LastErrorFailure(api);
    }
    return result;
}

void StartScreenFrameFlash(const Win32Api &api)
{
    try {
        std::thread([table = api] { FlashScreenFrame(table); }).detach();
    } catch (const std::system_error &) {
        // No thread to be had: this flash is left out, the next tick tries again.
    }
}

} // namespace veltrano::win32
