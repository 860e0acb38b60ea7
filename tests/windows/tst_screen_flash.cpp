// The screen-border flash against Wine's real screen device context (under Xvfb): the GDI
// calls go to the real GDI and are noted on the way, and the screen's pixels are read back.
// A white full-screen window lies under the frame, so that the erasing step can be seen.
#include "RecordingApi.h"
#include "ScreenFrameFlash.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

using namespace veltrano::win32;
using veltrano::win32::fakes::Hex;
using Clock = std::chrono::steady_clock;

namespace {

struct Notes
{
    std::mutex mutex;
    std::vector<std::string> calls;
    std::vector<COLORREF> edgeAfterRectangle;   // a pixel on the left edge after each rectangle
    std::vector<COLORREF> centreAfterRectangle; // the middle of the screen after each rectangle
    std::vector<DWORD> threads;                 // the thread of each call
    std::vector<SIZE> scriptedSizes;            // screen sizes to report instead of the real one
    std::size_t metricsRead = 0;
    HANDLE finished = nullptr; // set after the last edge is redrawn
    int redraws = 0;
};
Notes *g_notes = nullptr;

void Note(const std::string &call)
{
    const std::lock_guard lock(g_notes->mutex);
    g_notes->calls.push_back(call);
    g_notes->threads.push_back(GetCurrentThreadId());
}

HDC WINAPI NotedGetDC(HWND window)
{
    Note(window ? "GetDC(window)" : "GetDC(null)");
    return GetDC(window);
}

int WINAPI NotedReleaseDC(HWND window, HDC dc)
{
    Note(window ? "ReleaseDC(window)" : "ReleaseDC(null)");
    return ReleaseDC(window, dc);
}

int WINAPI NotedGetSystemMetrics(int index)
{
    Note("GetSystemMetrics(" + std::to_string(index) + ")");
    const std::lock_guard lock(g_notes->mutex);
    const std::size_t read = g_notes->metricsRead++;
    if (read / 2 < g_notes->scriptedSizes.size()) {
        const SIZE size = g_notes->scriptedSizes[read / 2];
        return index == SM_CXSCREEN ? size.cx : size.cy;
    }
    return GetSystemMetrics(index);
}

HPEN WINAPI NotedCreatePen(int style, int width, COLORREF colour)
{
    Note("CreatePen(" + std::to_string(style) + ", " + std::to_string(width) + ", " + Hex(colour) + ")");
    return CreatePen(style, width, colour);
}

BOOL WINAPI NotedRectangle(HDC dc, int left, int top, int right, int bottom)
{
    Note("Rectangle(" + std::to_string(left) + ", " + std::to_string(top) + ", " + std::to_string(right) + ", "
         + std::to_string(bottom) + ")");
    const BOOL drawn = Rectangle(dc, left, top, right, bottom);
    GdiFlush();
    const std::lock_guard lock(g_notes->mutex);
    g_notes->edgeAfterRectangle.push_back(GetPixel(dc, 1, bottom / 2));
    g_notes->centreAfterRectangle.push_back(GetPixel(dc, right / 2, bottom / 2));
    return drawn;
}

void WINAPI NotedSleep(DWORD ms)
{
    Note("Sleep(" + std::to_string(ms) + ")");
    Sleep(ms);
}

BOOL WINAPI NotedRedrawWindow(HWND window, const RECT *rect, HRGN region, UINT flags)
{
    Note(std::string("RedrawWindow(") + (window ? "window" : "null") + ", {" + std::to_string(rect->left) + ", "
         + std::to_string(rect->top) + ", " + std::to_string(rect->right) + ", " + std::to_string(rect->bottom) + "}, "
         + (region ? "region" : "null") + ", " + Hex(flags) + ")");
    const BOOL done = RedrawWindow(window, rect, region, flags);
    bool last = false;
    {
        const std::lock_guard lock(g_notes->mutex);
        last = ++g_notes->redraws == 4;
    }
    if (last && g_notes->finished)
        SetEvent(g_notes->finished);
    return done;
}

LRESULT CALLBACK WhiteWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcW(window, message, wParam, lParam);
}

void PumpFor(std::chrono::milliseconds duration)
{
    const auto until = Clock::now() + duration;
    while (Clock::now() < until) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(5);
    }
}

COLORREF ScreenPixel(int x, int y)
{
    const HDC dc = GetDC(nullptr);
    const COLORREF pixel = GetPixel(dc, x, y);
    ReleaseDC(nullptr, dc);
    return pixel;
}

class ScreenFlash : public ::testing::Test
{
protected:
    void SetUp() override
    {
        g_notes = &m_notes;
        m_api.GetDC = &NotedGetDC;
        m_api.ReleaseDC = &NotedReleaseDC;
        m_api.GetSystemMetrics = &NotedGetSystemMetrics;
        m_api.CreatePen = &NotedCreatePen;
        m_api.Rectangle = &NotedRectangle;
        m_api.Sleep = &NotedSleep;
        m_api.RedrawWindow = &NotedRedrawWindow;

        m_width = GetSystemMetrics(SM_CXSCREEN);
        m_height = GetSystemMetrics(SM_CYSCREEN);
        ASSERT_GT(m_width, 100) << "no screen: run under an X display";

        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = &WhiteWindowProc;
        windowClass.hInstance = GetModuleHandleW(nullptr);
        windowClass.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        windowClass.lpszClassName = L"VeltranoWhiteSheet";
        RegisterClassW(&windowClass);
        m_sheet = CreateWindowExW(WS_EX_TOPMOST, L"VeltranoWhiteSheet", L"", WS_POPUP | WS_VISIBLE, 0, 0, m_width,
                                  m_height, nullptr, nullptr, windowClass.hInstance, nullptr);
        ASSERT_TRUE(m_sheet);
        UpdateWindow(m_sheet);
        // Mapped and painted white: the whole screen reads white.
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (ScreenPixel(1, m_height / 2) != RGB(255, 255, 255) && Clock::now() < deadline)
            PumpFor(std::chrono::milliseconds(20));
        ASSERT_EQ(ScreenPixel(1, m_height / 2), RGB(255, 255, 255));
    }

    void TearDown() override
    {
        if (m_sheet)
            DestroyWindow(m_sheet);
        g_notes = nullptr;
    }

    Notes m_notes;
    Win32Api m_api = RealWin32Api();
    int m_width = 0;
    int m_height = 0;
    HWND m_sheet = nullptr;
};

std::string Strip(int left, int top, int right, int bottom)
{
    // RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN
    return "RedrawWindow(null, {" + std::to_string(left) + ", " + std::to_string(top) + ", " + std::to_string(right)
        + ", " + std::to_string(bottom) + "}, null, 0x485)";
}

TEST_F(ScreenFlash, DrawsRedThenGreenThenErasesTheFrame)
{
    const auto started = Clock::now();
    const Win32Result result = FlashScreenFrame(m_api);
    const auto took = Clock::now() - started;
    EXPECT_TRUE(result.ok);

    const std::string w = std::to_string(m_width);
    const std::string h = std::to_string(m_height);
    const std::vector<std::string> expected = {
        "GetDC(null)",
        "GetSystemMetrics(0)",
        "GetSystemMetrics(1)",
        "CreatePen(0, 3, 0xFF)", // PS_SOLID, 3 pixels, red
        "Rectangle(0, 0, " + w + ", " + h + ")",
        "Sleep(100)",
        "GetSystemMetrics(0)",
        "GetSystemMetrics(1)",
        "CreatePen(0, 3, 0xFF00)", // green
        "Rectangle(0, 0, " + w + ", " + h + ")",
        "Sleep(100)",
        "ReleaseDC(null)",
        // The size is read once more, then the windows under the four edges repaint them.
        "GetSystemMetrics(0)",
        "GetSystemMetrics(1)",
        Strip(0, 0, m_width, 4),
        Strip(0, m_height - 4, m_width, m_height),
        Strip(0, 0, 4, m_height),
        Strip(m_width - 4, 0, m_width, m_height),
    };
    EXPECT_EQ(m_notes.calls, expected);

    // The frame really was on the screen, and only the frame: the inside stayed white.
    EXPECT_EQ(m_notes.edgeAfterRectangle, (std::vector<COLORREF>{RGB(255, 0, 0), RGB(0, 255, 0)}));
    EXPECT_EQ(m_notes.centreAfterRectangle, (std::vector<COLORREF>{RGB(255, 255, 255), RGB(255, 255, 255)}));

    // Two pauses of 100 ms, and not much else.
    EXPECT_GE(took, std::chrono::milliseconds(195));
    EXPECT_LT(took, std::chrono::milliseconds(1500));

    // Once the window under it has repainted, the frame is gone.
    const auto deadline = Clock::now() + std::chrono::seconds(3);
    while (ScreenPixel(1, m_height / 2) != RGB(255, 255, 255) && Clock::now() < deadline)
        PumpFor(std::chrono::milliseconds(20));
    EXPECT_EQ(ScreenPixel(1, m_height / 2), RGB(255, 255, 255));
    EXPECT_EQ(ScreenPixel(m_width / 2, 0), RGB(255, 255, 255));
    EXPECT_EQ(ScreenPixel(m_width - 2, m_height / 2), RGB(255, 255, 255));
    EXPECT_EQ(ScreenPixel(m_width / 2, m_height - 1), RGB(255, 255, 255));
}

TEST_F(ScreenFlash, EachStepUsesTheScreenSizeReadJustBeforeIt)
{
    m_notes.scriptedSizes = {{1920, 1080}, {1280, 1024}, {800, 600}};
    ASSERT_TRUE(FlashScreenFrame(m_api).ok);
    std::vector<std::string> sized;
    for (const std::string &call : m_notes.calls) {
        if (call.rfind("Rectangle", 0) == 0 || call.rfind("RedrawWindow", 0) == 0)
            sized.push_back(call);
    }
    EXPECT_EQ(
        sized,
        (std::vector<std::string>{"Rectangle(0, 0, 1920, 1080)", "Rectangle(0, 0, 1280, 1024)", Strip(0, 0, 800, 4),
                                  Strip(0, 596, 800, 600), Strip(0, 0, 4, 600), Strip(796, 0, 800, 600)}));
}

TEST_F(ScreenFlash, StartReturnsAtOnceAndFlashesOnAThreadOfItsOwn)
{
    m_notes.finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    StartScreenFrameFlash(m_api);
    // Back before the flash is over (it sleeps 200 ms in all): a bound on the clock would
    // measure the machine's load, this measures whether the call waited for the flash.
    EXPECT_NE(WaitForSingleObject(m_notes.finished, 0), DWORD(WAIT_OBJECT_0));

    // The window thread stays free to repaint while the flash runs.
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (WaitForSingleObject(m_notes.finished, 0) != WAIT_OBJECT_0 && Clock::now() < deadline)
        PumpFor(std::chrono::milliseconds(10));
    ASSERT_EQ(WaitForSingleObject(m_notes.finished, 0), DWORD(WAIT_OBJECT_0));
    CloseHandle(m_notes.finished);

    const std::lock_guard lock(m_notes.mutex);
    ASSERT_FALSE(m_notes.threads.empty());
    for (const DWORD thread : m_notes.threads)
        EXPECT_EQ(thread, m_notes.threads.front());
    EXPECT_NE(m_notes.threads.front(), GetCurrentThreadId());
    EXPECT_EQ(m_notes.calls.size(), 18u);
}

} // namespace
