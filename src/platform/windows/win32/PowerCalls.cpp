#include "PowerCalls.h"

namespace veltrano::win32 {
namespace {

// Standard required rights plus the eight token rights from TOKEN_ASSIGN_PRIMARY to
// TOKEN_ADJUST_DEFAULT.
constexpr DWORD TokenAccess = STANDARD_RIGHTS_REQUIRED | TOKEN_ASSIGN_PRIMARY | TOKEN_DUPLICATE | TOKEN_IMPERSONATE
    | TOKEN_QUERY | TOKEN_QUERY_SOURCE | TOKEN_ADJUST_PRIVILEGES | TOKEN_ADJUST_GROUPS | TOKEN_ADJUST_DEFAULT;
static_assert(TokenAccess == 0xF00FF);

constexpr UINT PowerOffFlags = EWX_SHUTDOWN | EWX_FORCE | EWX_POWEROFF;
constexpr UINT RestartFlags = EWX_REBOOT | EWX_FORCE | EWX_POWEROFF;
constexpr UINT LogOffFlags = EWX_LOGOFF;
// 1 | 4 | 8 = 0x0D and 2 | 4 | 8 = 0x0E; logging off is 0 and so carries no force flag.
static_assert(PowerOffFlags == 0x0D && RestartFlags == 0x0E && LogOffFlags == 0);

// A display that is off: the parameter of SC_MONITORPOWER (1 would be low power).
constexpr LPARAM DisplayOff = 2;
// How long one window may take over the broadcast before it is passed over.
constexpr UINT BroadcastTimeoutMs = 2000;

// Goes through all steps and keeps the first error, so a failed open is what gets reported even
// when later calls fail because of it.
Win32Result EnableShutdownPrivilege(const Win32Api &api)
{
    Win32Result result;
    HANDLE token = nullptr;
    if (!api.OpenProcessToken(api.GetCurrentProcess(), TokenAccess, &token))
        result = LastErrorFailure(api);

    LUID luid{};
    if (!api.LookupPrivilegeValueW(nullptr, L"SeShutdownPrivilege", &luid) && result.ok)
        result = LastErrorFailure(api);

    TOKEN_PRIVILEGES privileges{};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Luid = luid;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    DWORD returnLength = 0;
    if (!api.AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, &returnLength)) {
        if (result.ok)
            result = LastErrorFailure(api);
    } else if (const DWORD error = api.GetLastError(); error == ERROR_NOT_ALL_ASSIGNED && result.ok) {
        // Success with this code means the account does not hold the privilege.
        result = Failure(api, error);
    }

    if (token)
        api.CloseHandle(token);
    return result;
}

template<typename Fn>
Fn LookUp(const Win32Api &api, HMODULE module, const char *name)
{
    return EntryPointAs<Fn>(api.GetProcAddress(module, name));
}

} // namespace

// Logging off does not need the privilege, so a failure to enable it must not stop kind 2.
Win32Result ExitSystem(const Win32Api &api, unsigned char kind)
{
    const Win32Result privilege = EnableShutdownPrivilege(api);
    switch (kind) {
    case 0:
        return api.ExitWindowsEx(PowerOffFlags, 0) ? Win32Result::Success() : LastErrorFailure(api);
    case 1:
        return api.ExitWindowsEx(RestartFlags, 0) ? Win32Result::Success() : LastErrorFailure(api);
    case 2:
        return api.ExitWindowsEx(LogOffFlags, 0) ? Win32Result::Success() : LastErrorFailure(api);
    case 3:
        // Suspend (TRUE), not hibernate: standby means sleep.
        return api.SetSystemPowerState(TRUE, TRUE) ? Win32Result::Success() : LastErrorFailure(api);
    default:
        return privilege;
    }
}

Win32Result SuspendSystem(const Win32Api &api, bool hibernate)
{
    const HMODULE library = api.LoadLibraryW(L"PowrProf.dll");
    if (!library)
        return LastErrorFailure(api);
    Win32Result result;
    // The last FALSE leaves wake events enabled, so a timer can still wake the machine.
    if (const auto setSuspendState = LookUp<SetSuspendStateFn>(api, library, "SetSuspendState"); !setSuspendState)
        result = LastErrorFailure(api);
    else if (!setSuspendState(hibernate ? TRUE : FALSE, FALSE, FALSE))
        result = LastErrorFailure(api);
    api.FreeLibrary(library);
    return result;
}

Win32Result LockComputer(const Win32Api &api)
{
    // USER32.DLL is loaded in every process with a window; a process without one loads it
    // here and releases it again.
    HMODULE user32 = api.GetModuleHandleW(L"USER32.DLL");
    // GetModuleHandleW adds no reference, so the library may be freed only when LoadLibraryW was
    // called here.
    bool loadedHere = false;
    if (!user32) {
        user32 = api.LoadLibraryW(L"USER32.DLL");
        loadedHere = user32 != nullptr;
    }
    if (!user32)
        return LastErrorFailure(api);
    Win32Result result;
    if (const auto lockWorkStation = LookUp<LockWorkStationFn>(api, user32, "LockWorkStation"); !lockWorkStation)
        result = LastErrorFailure(api);
    else if (!lockWorkStation())
        result = LastErrorFailure(api);
    if (loadedHere)
        api.FreeLibrary(user32);
    return result;
}

// The timeout counts for each window, not for the whole broadcast: three windows that are slow but
// not hung may hold the caller for up to 6 seconds.
Win32Result MonitorOff(const Win32Api &api)
{
    DWORD_PTR answer = 0;
    if (!api.SendMessageTimeoutW(HWND_BROADCAST, WM_SYSCOMMAND, SC_MONITORPOWER, DisplayOff, SMTO_ABORTIFHUNG,
                                 BroadcastTimeoutMs, &answer))
        return LastErrorFailure(api);
    return Win32Result::Success();
}

Win32Result HangUpDialUp(const Win32Api &api)
{
    const HMODULE wininet = api.LoadLibraryW(L"wininet.dll");
    if (!wininet)
        return LastErrorFailure(api);
    Win32Result result;
    // InternetHangUp returns its error code directly instead of leaving it as the last error. The
    // result is built before the library is freed, while its message texts are still loaded.
    if (const auto internetHangUp = LookUp<InternetHangUpFn>(api, wininet, "InternetHangUp"); !internetHangUp)
        result = LastErrorFailure(api);
    else if (const DWORD error = internetHangUp(0, 0); error != ERROR_SUCCESS)
        result = Failure(api, error, wininet); // WinINet's codes have their texts in wininet.dll
    api.FreeLibrary(wininet);
    return result;
}

Win32Result PerformOsAction(const Win32Api &api, ActionKind action)
{
    switch (action) {
    case ActionKind::Restart:
        return ExitSystem(api, 1);
    case ActionKind::PowerOff:
        return ExitSystem(api, 0);
    case ActionKind::LogOff:
        return ExitSystem(api, 2);
    case ActionKind::Sleep:
        return SuspendSystem(api, false);
    case ActionKind::Standby:
        return ExitSystem(api, 3);
    case ActionKind::Hibernate:
        return SuspendSystem(api, true);
    case ActionKind::MonitorOff:
        return MonitorOff(api);
    case ActionKind::Lock:
        return LockComputer(api);
    case ActionKind::HangUp:
        return HangUpDialUp(api);
    case ActionKind::Alarm:
        break;
    }
    return Failure(api, ERROR_INVALID_PARAMETER);
}

Win32Result KeepSystemAwake(const Win32Api &api, bool keep)
{
    const EXECUTION_STATE flags = keep ? ES_CONTINUOUS | ES_SYSTEM_REQUIRED : ES_CONTINUOUS;
    if (api.SetThreadExecutionState(flags) == 0)
        return Failure(api, ERROR_INVALID_PARAMETER);
    return Win32Result::Success();
}

std::optional<bool> IsPowerStateAllowed(const Win32Api &api, bool hibernate)
{
    const HMODULE library = api.LoadLibraryW(L"PowrProf.dll");
    if (!library)
        return std::nullopt;
    using AllowedFn = BOOLEAN(WINAPI *)();
    std::optional<bool> allowed;
    if (const auto isAllowed =
            LookUp<AllowedFn>(api, library, hibernate ? "IsPwrHibernateAllowed" : "IsPwrSuspendAllowed"))
        allowed = isAllowed() != FALSE;
    api.FreeLibrary(library);
    return allowed;
}

} // namespace veltrano::win32
