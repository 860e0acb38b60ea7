// The session's claim against Wine's real kernel objects: one holder at a time, free again once
// let go; the later launch's hand-over of the foreground to the pipe's server; and a request to
// end seen while it still waits in the queue.
#include "CloseRequests.h"
#include "ForegroundHandOver.h"
#include "SessionClaim.h"

#include <gtest/gtest.h>

#include <string>

using namespace veltrano::win32;

namespace {

std::wstring TestName()
{
    return SessionScopedName(RealWin32Api(), L"org.veltrano.Test" + std::to_wstring(GetCurrentProcessId()));
}

} // namespace

TEST(SessionClaim, NameCarriesSessionAndUser)
{
    DWORD session = 0;
    ASSERT_TRUE(ProcessIdToSessionId(GetCurrentProcessId(), &session));
    const std::wstring name = SessionScopedName(RealWin32Api(), L"org.veltrano.Veltrano");
    EXPECT_EQ(name.rfind(L"org.veltrano.Veltrano." + std::to_wstring(session) + L".S-1-", 0), 0u);
}

TEST(SessionClaim, OneHolderUntilReleased)
{
    const std::wstring name = TestName();
    EXPECT_FALSE(SessionClaim::IsHeld(RealWin32Api(), name));
    SessionClaim first(RealWin32Api());
    ASSERT_EQ(first.claim(name, nullptr), SessionClaim::Outcome::Claimed);
    EXPECT_TRUE(SessionClaim::IsHeld(RealWin32Api(), name));
    {
        SessionClaim second(RealWin32Api());
        EXPECT_EQ(second.claim(name, nullptr), SessionClaim::Outcome::Taken);
        EXPECT_FALSE(second.held());
    }
    // The second's look did not let the first's claim go, nor keep it after its release.
    EXPECT_TRUE(SessionClaim::IsHeld(RealWin32Api(), name));
    first.release();
    EXPECT_FALSE(SessionClaim::IsHeld(RealWin32Api(), name));
    SessionClaim next(RealWin32Api());
    EXPECT_EQ(next.claim(name, nullptr), SessionClaim::Outcome::Claimed);
}

TEST(ForegroundHandOver, AllowsThePipesServer)
{
    // This process serves the pipe, so the server named to AllowSetForegroundWindow is itself.
    const std::wstring path = L"\\\\.\\pipe\\" + TestName();
    HANDLE server = CreateNamedPipeW(path.c_str(), PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE, 1, 512, 512, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    HANDLE client = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(client, INVALID_HANDLE_VALUE);
    ULONG process = 0;
    ASSERT_TRUE(GetNamedPipeServerProcessId(client, &process));
    EXPECT_EQ(process, GetCurrentProcessId());
    const Win32Result handed = AllowPipeServerForeground(RealWin32Api(), client);
    EXPECT_TRUE(handed.ok) << handed.code;
    // Not a pipe: the failure is reported, not hidden.
    EXPECT_FALSE(AllowPipeServerForeground(RealWin32Api(), GetCurrentProcess()).ok);
    CloseHandle(client);
    CloseHandle(server);
}

TEST(CloseRequests, SeenWhileWaitingAndLeftInTheQueue)
{
    MSG message{};
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE); // the thread's queue exists from here
    EXPECT_FALSE(CloseRequestPending(RealWin32Api()));
    ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), WM_USER, 0, 0));
    EXPECT_FALSE(CloseRequestPending(RealWin32Api())) << "another message is no close request";
    for (const UINT close : {UINT(WM_CLOSE), UINT(WM_QUERYENDSESSION), UINT(WM_QUIT)}) {
        ASSERT_TRUE(PostThreadMessageW(GetCurrentThreadId(), close, 0, 0));
        EXPECT_TRUE(CloseRequestPending(RealWin32Api())) << close;
        EXPECT_TRUE(CloseRequestPending(RealWin32Api())) << "still there for the program to handle";
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {}
    }
}
