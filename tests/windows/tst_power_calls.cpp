// The power, lock, monitor and hang-up calls, through the recording table: which calls are
// made, in which order, with which arguments, and what a failure reports.
#include "PowerCalls.h"
#include "RecordingApi.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace veltrano::win32;
using veltrano::ActionKind;
using veltrano::win32::fakes::Recorder;
using Calls = std::vector<std::string>;

namespace {

// The shutdown privilege, enabled for the process before every ExitSystem kind.
const Calls PrivilegeSteps = {
    "OpenProcessToken(process, 0xF00FF)",
    "LookupPrivilegeValueW(null, SeShutdownPrivilege)",
    // One entry: the luid of the lookup and SE_PRIVILEGE_ENABLED; no previous state; the
    // returned length is 0 when the call is made.
    "AdjustTokenPrivileges(token, FALSE, {1, 19:0/2}, 0, null, 0)",
    "CloseHandle(token)",
};

// Takes the first list by value, so PrivilegeSteps is copied and stays as it is for the other
// rows.
Calls Then(Calls calls, const Calls &more)
{
    calls.insert(calls.end(), more.begin(), more.end());
    return calls;
}

struct ActionCase
{
    // Becomes the end of the test's name, so it must be unique in the list and made of letters,
    // digits and underscores.
    const char *name;
    ActionKind action;
    // The whole expected list, in order, with releases such as FreeLibrary at the end.
    Calls calls;
};

// Sleep and Hibernate differ only in the first argument of SetSuspendState and do not ask for the
// privilege. Standby takes another way: the privilege steps, then SetSystemPowerState.
std::vector<ActionCase> ActionCases()
{
    return {
        {"Restart", ActionKind::Restart, Then(PrivilegeSteps, {"ExitWindowsEx(0xE, 0)"})},
        {"PowerOff", ActionKind::PowerOff, Then(PrivilegeSteps, {"ExitWindowsEx(0xD, 0)"})},
        {"LogOff", ActionKind::LogOff, Then(PrivilegeSteps, {"ExitWindowsEx(0x0, 0)"})},
        {"Sleep",
         ActionKind::Sleep,
         {"LoadLibraryW(PowrProf.dll)", "GetProcAddress(PowrProf, SetSuspendState)",
          "SetSuspendState(FALSE, FALSE, FALSE)", "FreeLibrary(PowrProf)"}},
        {"Standby", ActionKind::Standby, Then(PrivilegeSteps, {"SetSystemPowerState(TRUE, TRUE)"})},
        {"Hibernate",
         ActionKind::Hibernate,
         {"LoadLibraryW(PowrProf.dll)", "GetProcAddress(PowrProf, SetSuspendState)",
          "SetSuspendState(TRUE, FALSE, FALSE)", "FreeLibrary(PowrProf)"}},
        // WM_SYSCOMMAND, SC_MONITORPOWER, 2 = off; a hung window is passed over.
        {"MonitorOff", ActionKind::MonitorOff, {"SendMessageTimeoutW(HWND_BROADCAST, 0x112, 0xF170, 2, 0x2, 2000)"}},
        // USER32.DLL is already there: nothing is loaded or released.
        {"Lock",
         ActionKind::Lock,
         {"GetModuleHandleW(USER32.DLL)", "GetProcAddress(user32, LockWorkStation)", "LockWorkStation()"}},
        {"HangUp",
         ActionKind::HangUp,
         {"LoadLibraryW(wininet.dll)", "GetProcAddress(wininet, InternetHangUp)", "InternetHangUp(0, 0)",
          "FreeLibrary(wininet)"}},
    };
}

class EachAction : public ::testing::TestWithParam<ActionCase>
{
};

TEST_P(EachAction, MakesExactlyItsCalls)
{
    Recorder recorder;
    const Win32Result result = PerformOsAction(recorder.api(), GetParam().action);
    EXPECT_TRUE(result.ok);
    // Comparing whole lists checks the order and the arguments, and also that no further recorded
    // call was made.
    EXPECT_EQ(recorder.calls(), GetParam().calls);
}

// The restart row runs as PowerCalls/EachAction.MakesExactlyItsCalls/Restart, so a failure names
// its action.
INSTANTIATE_TEST_SUITE_P(PowerCalls, EachAction, ::testing::ValuesIn(ActionCases()),
                         [](const auto &row) { return std::string(row.param.name); });

// A kind with no power call behind it still goes through the privilege steps, and with those
// succeeding the result is a success. 255 is the largest value the byte can hold.
TEST(ExitSystem, KindsWithoutACallStopAfterThePrivilege)
{
    for (const unsigned kind : {4u, 5u, 255u}) {
        // Made inside the loop, so each kind starts with no calls noted, and the previous recorder
        // is gone before the next one is built.
        Recorder recorder;
        EXPECT_TRUE(ExitSystem(recorder.api(), static_cast<unsigned char>(kind)).ok) << kind;
        EXPECT_EQ(recorder.calls(), PrivilegeSteps) << kind;
    }
}

TEST(ExitSystem, EveryStepIsMadeWhenThePrivilegeStepsFail)
{
    Recorder recorder;
    // The failed open gives a null token and the failed lookup writes no luid, hence "null" and
    // "0:0" in the expected adjustment below. Kind 0 ends in the same ExitWindowsEx call as
    // ActionKind::PowerOff.
    recorder.failing() = {"OpenProcessToken", "LookupPrivilegeValueW", "AdjustTokenPrivileges"};
    const Win32Result result = ExitSystem(recorder.api(), 0);
    // No token was opened, so none is closed; the power call is made all the same.
    EXPECT_EQ(recorder.calls(),
              (Calls{"OpenProcessToken(process, 0xF00FF)", "LookupPrivilegeValueW(null, SeShutdownPrivilege)",
                     "AdjustTokenPrivileges(null, FALSE, {1, 0:0/2}, 0, null, 0)", "ExitWindowsEx(0xD, 0)"}));
    // The power call went through: that is what counts.
    EXPECT_TRUE(result.ok);
}

TEST(ExitSystem, APrivilegeFailureIsTheResultOfAKindWithoutACall)
{
    Recorder recorder;
    recorder.failing() = {"LookupPrivilegeValueW"};
    // Differs from the recorder's default error, so the code checked below must come from this
    // setting. The fake adjustment that follows succeeds and sets the last error to ERROR_SUCCESS,
    // so the lookup's error has to be read before that step.
    recorder.failError() = ERROR_NO_SUCH_PRIVILEGE;
    const Win32Result result = ExitSystem(recorder.api(), 4);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, DWORD(ERROR_NO_SUCH_PRIVILEGE));
    // The privilege is still asked for, with the identifier left empty by the failed lookup.
    EXPECT_EQ(recorder.calls(),
              (Calls{"OpenProcessToken(process, 0xF00FF)", "LookupPrivilegeValueW(null, SeShutdownPrivilege)",
                     "AdjustTokenPrivileges(token, FALSE, {1, 0:0/2}, 0, null, 0)", "CloseHandle(token)"}));
}

// Each failing call, and what the action reports: the system's own text for the error.
struct FailureCase
{
    const char *name;
    ActionKind action;
    // The Win32 name as the fake passes it to Record; a misspelt name would make nothing fail.
    const char *failingCall;
    DWORD error;
    // Includes the failing call itself, which is noted before it fails, and the clean-up that must
    // still follow it.
    Calls calls;
};

// SleepRefused still expects FreeLibrary, because the library was loaded before the refusal.
// NoPowrProf ends after the load: with no module there is nothing to look up or release.
std::vector<FailureCase> FailureCases()
{
    return {
        {"PowerOffRefused", ActionKind::PowerOff, "ExitWindowsEx", ERROR_PRIVILEGE_NOT_HELD,
         Then(PrivilegeSteps, {"ExitWindowsEx(0xD, 0)"})},
        {"StandbyRefused", ActionKind::Standby, "SetSystemPowerState", ERROR_ACCESS_DENIED,
         Then(PrivilegeSteps, {"SetSystemPowerState(TRUE, TRUE)"})},
        {"SleepRefused",
         ActionKind::Sleep,
         "SetSuspendState",
         ERROR_ACCESS_DENIED,
         {"LoadLibraryW(PowrProf.dll)", "GetProcAddress(PowrProf, SetSuspendState)",
          "SetSuspendState(FALSE, FALSE, FALSE)", "FreeLibrary(PowrProf)"}},
        {"NoPowrProf", ActionKind::Hibernate, "LoadLibraryW", ERROR_MOD_NOT_FOUND, {"LoadLibraryW(PowrProf.dll)"}},
        {"LockRefused",
         ActionKind::Lock,
         "LockWorkStation",
         ERROR_ACCESS_DENIED,
         {"GetModuleHandleW(USER32.DLL)", "GetProcAddress(user32, LockWorkStation)", "LockWorkStation()"}},
        {"BroadcastFailed",
         ActionKind::MonitorOff,
         "SendMessageTimeoutW",
         ERROR_TIMEOUT,
         {"SendMessageTimeoutW(HWND_BROADCAST, 0x112, 0xF170, 2, 0x2, 2000)"}},
    };
}

class EachFailure : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(EachFailure, IsReportedWithTheSystemText)
{
    const FailureCase &c = GetParam();
    Recorder recorder;
    recorder.failing() = {c.failingCall};
    recorder.failError() = c.error;
    const Win32Result result = PerformOsAction(recorder.api(), c.action);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, c.error);
    // SystemText gives an empty string when the system has no text for a code, so the comparison
    // below could hold between two empty strings.
    EXPECT_FALSE(result.message.empty());
    EXPECT_EQ(result.message, fakes::SystemText(c.error));
    EXPECT_EQ(recorder.calls(), c.calls);
}

INSTANTIATE_TEST_SUITE_P(PowerCalls, EachFailure, ::testing::ValuesIn(FailureCases()),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(PowerCalls, FailureTextIsTheSystemsOwn)
{
    Recorder recorder;
    recorder.failing() = {"ExitWindowsEx"};
    recorder.failError() = ERROR_ACCESS_DENIED;
    // A literal, unlike the comparison with SystemText in EachFailure, so a mistake shared by the
    // code and that helper would show here. It also shows that the line break was cut off.
    EXPECT_EQ(PerformOsAction(recorder.api(), ActionKind::LogOff).message, L"Access denied.");
}

// The alarm is turned away with an error before anything in the table is recorded, so a caller
// cannot sound it through PerformOsAction.
TEST(PowerCalls, TheAlarmIsNoSystemCall)
{
    Recorder recorder;
    const Win32Result result = PerformOsAction(recorder.api(), ActionKind::Alarm);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, static_cast<DWORD>(ERROR_INVALID_PARAMETER));
    EXPECT_TRUE(recorder.calls().empty());
}

TEST(SuspendSystem, ReleasesTheLibraryWhenTheEntryPointIsMissing)
{
    Recorder recorder;
    // Only the entry point is missing: the library itself loads, so leaving early must still
    // release it.
    recorder.missing() = {"SetSuspendState"};
    const Win32Result result = SuspendSystem(recorder.api(), true);
    EXPECT_EQ(
        recorder.calls(),
        (Calls{"LoadLibraryW(PowrProf.dll)", "GetProcAddress(PowrProf, SetSuspendState)", "FreeLibrary(PowrProf)"}));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, DWORD(ERROR_PROC_NOT_FOUND));
}

TEST(LockComputer, LoadsAndReleasesUser32WhenTheProcessHasNotLoadedIt)
{
    Recorder recorder;
    // Failing by function name leaves LoadLibraryW working, which a "USER32.DLL" in missing()
    // would not. FreeLibrary is expected here because this path loaded the module; the Lock row,
    // which finds it already there, has none.
    recorder.failing() = {"GetModuleHandleW"};
    EXPECT_TRUE(LockComputer(recorder.api()).ok);
    EXPECT_EQ(recorder.calls(),
              (Calls{"GetModuleHandleW(USER32.DLL)", "LoadLibraryW(USER32.DLL)",
                     "GetProcAddress(user32, LockWorkStation)", "LockWorkStation()", "FreeLibrary(user32)"}));
}

TEST(LockComputer, NoUser32AtAllIsAFailure)
{
    Recorder recorder;
    // A missing module is refused by both GetModuleHandleW and LoadLibraryW, so the fallback fails
    // too. The expected calls stop there, with no lookup and no release.
    recorder.missing() = {"USER32.DLL"};
    const Win32Result result = LockComputer(recorder.api());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, DWORD(ERROR_MOD_NOT_FOUND));
    EXPECT_EQ(recorder.calls(), (Calls{"GetModuleHandleW(USER32.DLL)", "LoadLibraryW(USER32.DLL)"}));
}

TEST(HangUp, WinInetErrorsCarryWinInetsOwnText)
{
    Recorder recorder;
    recorder.failing() = {"InternetHangUp"};
    recorder.failError() = 12029; // ERROR_INTERNET_CANNOT_CONNECT
    const Win32Result result = HangUpDialUp(recorder.api());
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.code, DWORD(12029));
    // The expected text is looked up with wininet as the module, since WinInet keeps its messages
    // in its own library and not in the system's table.
    EXPECT_EQ(result.message, fakes::SystemText(12029, Recorder::WinInet()));
    // The release comes last. The text has to be fetched before it, because reading a module's
    // messages needs the module loaded.
    EXPECT_EQ(recorder.calls().back(), "FreeLibrary(wininet)");
}

// The second argument chooses the question: false asks about suspend, true about hibernate. Each
// question loads and releases the library by itself, so two questions give eight calls.
TEST(PowerState, AllowedIsAskedOfPowrProf)
{
    Recorder recorder;
    EXPECT_EQ(IsPowerStateAllowed(recorder.api(), false), std::optional<bool>(true));
    EXPECT_EQ(IsPowerStateAllowed(recorder.api(), true), std::optional<bool>(true));
    EXPECT_EQ(
        recorder.calls(),
        (Calls{"LoadLibraryW(PowrProf.dll)", "GetProcAddress(PowrProf, IsPwrSuspendAllowed)", "IsPwrSuspendAllowed()",
               "FreeLibrary(PowrProf)", "LoadLibraryW(PowrProf.dll)", "GetProcAddress(PowrProf, IsPwrHibernateAllowed)",
               "IsPwrHibernateAllowed()", "FreeLibrary(PowrProf)"}));

    recorder.calls().clear();
    // For this function FALSE is an answer, not an error: the result is a definite no.
    recorder.failing() = {"IsPwrHibernateAllowed"};
    EXPECT_EQ(IsPowerStateAllowed(recorder.api(), true), std::optional<bool>(false));
    // The entry point is still set to answer no, but the load now fails before it is reached. The
    // result is therefore empty, meaning unknown, and not false.
    recorder.missing() = {"PowrProf.dll"};
    EXPECT_EQ(IsPowerStateAllowed(recorder.api(), true), std::nullopt);
}

} // namespace

struct AwakeCase
{
    const char *name;
    // True while the system is to be held awake, false to let it sleep again.
    bool keep;
    const char *call;
};

class KeepAwake : public testing::TestWithParam<AwakeCase>
{
};

// ES_CONTINUOUS | ES_SYSTEM_REQUIRED while a run waits, ES_CONTINUOUS alone to let go; never
// ES_DISPLAY_REQUIRED, so the display still turns off as set.
INSTANTIATE_TEST_SUITE_P(SetThreadExecutionState, KeepAwake,
                         testing::Values(AwakeCase{"Hold", true, "SetThreadExecutionState(0x80000001)"},
                                         AwakeCase{"Release", false, "SetThreadExecutionState(0x80000000)"}),
                         [](const testing::TestParamInfo<AwakeCase> &param) { return std::string(param.param.name); });

TEST_P(KeepAwake, MakesItsOneCall)
{
    Recorder recorder;
    EXPECT_TRUE(KeepSystemAwake(recorder.api(), GetParam().keep).ok);
    EXPECT_EQ(recorder.calls(), Calls{GetParam().call});

    // The fake now returns 0, which must be reported as a failure both when holding and when
    // letting go.
    recorder.failing() = {"SetThreadExecutionState"};
    EXPECT_FALSE(KeepSystemAwake(recorder.api(), GetParam().keep).ok);
}
