// The main window's styles on a real window: no taskbar button, a minimise box for the shell,
// and what is left alone.
#include "RecordingApi.h"
#include "ToolWindowStyle.h"

#include <gtest/gtest.h>

using namespace veltrano::win32;
using veltrano::win32::fakes::Recorder;

namespace {

// Checks two window-style changes by reading the styles back from Windows, not only from the
// returned result. The fixture gives each of its tests a fresh, hidden popup and destroys it
// afterwards, so a style changed in one test cannot reach the next. The tests without the fixture
// cover a destroyed window and the exact calls made.
class RealWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Starts with the app-window style so its removal can be seen, and topmost as a bystander
        // that must survive. WS_POPUP alone brings no minimise box.
        m_window = CreateWindowExW(WS_EX_APPWINDOW | WS_EX_TOPMOST, L"STATIC", L"Veltrano", WS_POPUP, 0, 0, 100, 100,
                                   nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        // A fatal failure here skips the test body, though TearDown still runs.
        ASSERT_TRUE(m_window);
    }
    void TearDown() override { DestroyWindow(m_window); }

    LONG_PTR extendedStyle() const { return GetWindowLongPtrW(m_window, GWL_EXSTYLE); }

    HWND m_window = nullptr;
};

TEST_F(RealWindow, BecomesAToolWindowAndKeepsItsOtherStyles)
{
    ASSERT_TRUE(extendedStyle() & WS_EX_APPWINDOW);
    EXPECT_TRUE(KeepWindowOffTaskbar(RealWin32Api(), m_window).ok);
    EXPECT_TRUE(extendedStyle() & WS_EX_TOOLWINDOW);
    // The app-window style would put the button back.
    EXPECT_FALSE(extendedStyle() & WS_EX_APPWINDOW);
    EXPECT_TRUE(extendedStyle() & WS_EX_TOPMOST);

    // Again, when shown: nothing changes.
    const LONG_PTR before = extendedStyle();
    // Shows the window without activating it, so the test run does not take the focus.
    ShowWindow(m_window, SW_SHOWNOACTIVATE);
    EXPECT_TRUE(KeepWindowOffTaskbar(RealWin32Api(), m_window).ok);
    EXPECT_EQ(extendedStyle(), before);
}

TEST_F(RealWindow, GetsAMinimiseBoxAndKeepsItsOtherStyles)
{
    ASSERT_FALSE(GetWindowLongPtrW(m_window, GWL_STYLE) & WS_MINIMIZEBOX);
    EXPECT_TRUE(LetShellMinimise(RealWin32Api(), m_window).ok);
    const LONG_PTR style = GetWindowLongPtrW(m_window, GWL_STYLE);
    EXPECT_TRUE(style & WS_MINIMIZEBOX);
    EXPECT_TRUE(style & WS_POPUP);
    EXPECT_TRUE(extendedStyle() & WS_EX_APPWINDOW);
}

TEST(WindowStyle, ANoLongerExistingWindowIsAFailure)
{
    const HWND window = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr,
                                        GetModuleHandleW(nullptr), nullptr);
    ASSERT_TRUE(window);
    // The handle keeps its non-null value but no longer names a window, so a null check alone
    // would not catch it.
    DestroyWindow(window);
    const Win32Result result = KeepWindowOffTaskbar(RealWin32Api(), window);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, DWORD(ERROR_INVALID_WINDOW_HANDLE));
    EXPECT_FALSE(result.message.empty());
}

TEST(WindowStyle, SetsTheExtendedStyleOnce)
{
    Recorder recorder;
    // Just a number to recognise in the recorded calls; no window is created for it.
    const HWND window = reinterpret_cast<HWND>(0x7770);
    EXPECT_TRUE(KeepWindowOffTaskbar(recorder.api(), window).ok);
    // GWL_EXSTYLE is -20; APPWINDOW (0x40000) taken away, TOOLWINDOW (0x80) added, TOPMOST (0x8) kept.
    EXPECT_EQ(recorder.calls(),
              (std::vector<std::string>{"GetWindowLongPtrW(0x7770, -20)", "SetWindowLongPtrW(0x7770, -20, 0x88)"}));
}

} // namespace
