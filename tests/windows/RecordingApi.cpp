/*
 * Replaces the Win32 calls that act on power, processes, modules and windows with functions that
 * write the call down as text and answer with success or a chosen failure. A Recorder puts itself
 * in g_recorder and fills its table with these functions; code given the table then reaches
 * Record, which passes the name and arguments to Recorder::record, where the call is stored and
 * the outcome decided. Handles are fixed made-up numbers, except wininet's, and are turned back
 * into names for the text. A Recorder has to be alive whenever a recording fake is called.
 */
#include "RecordingApi.h"

#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace veltrano::win32::fakes {
namespace {

// The fakes have Win32 signatures with no room for an object, so they find their recorder here.
// The constructor sets it and the destructor clears it.
Recorder *g_recorder = nullptr;

template<typename T>
T FakeHandle(std::uintptr_t value)
{
    return reinterpret_cast<T>(value);
}

std::string Bool(BOOL value)
{
    return value ? "TRUE" : "FALSE";
}

// Known handles are written by name, so an expected call does not depend on their numbers; others
// come out in hex. A handle that matches none of the earlier names makes WinInet() load the real
// library on first use.
std::string Handle(const void *handle)
{
    if (!handle)
        return "null";
    if (handle == Recorder::Process())
        return "process";
    if (handle == Recorder::Token())
        return "token";
    if (handle == Recorder::PowrProf())
        return "PowrProf";
    if (handle == Recorder::User32())
        return "user32";
    if (handle == Recorder::WinInet())
        return "wininet";
    if (handle == HWND_BROADCAST)
        return "HWND_BROADCAST";
    return Hex(reinterpret_cast<std::uintptr_t>(handle));
}

// Characters from 128 up become '?', so two names that differ only in such characters are recorded
// alike.
std::string Narrow(LPCWSTR text)
{
    if (!text)
        return "null";
    std::string out;
    for (; *text; ++text)
        out += *text < 128 ? static_cast<char>(*text) : '?';
    return out;
}

bool Record(const std::string &name, const std::string &arguments)
{
    if (!g_recorder)
        throw std::logic_error("a recording fake was called without a Recorder");
    return g_recorder->record(name, arguments);
}

// --- process token ---

HANDLE WINAPI FakeGetCurrentProcess()
{
    return Recorder::Process();
}

BOOL WINAPI FakeOpenProcessToken(HANDLE process, DWORD access, PHANDLE token)
{
    // A failed open hands back null, so a later use of that token is recorded as "null".
    const bool ok = Record("OpenProcessToken", Handle(process) + ", " + Hex(access));
    *token = ok ? Recorder::Token() : nullptr;
    return ok;
}

BOOL WINAPI FakeLookupPrivilegeValueW(LPCWSTR system, LPCWSTR name, PLUID luid)
{
    const bool ok = Record("LookupPrivilegeValueW", Narrow(system) + ", " + Narrow(name));
    // After a failure the caller's luid keeps what it held, and that is what shows up in the text
    // of AdjustTokenPrivileges.
    if (ok)
        *luid = LUID{19, 0}; // the shutdown privilege's number on Windows
    return ok;
}

BOOL WINAPI FakeAdjustTokenPrivileges(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state, DWORD bufferLength,
                                      PTOKEN_PRIVILEGES previous, PDWORD returnLength)
{
    std::string privileges = "null";
    // One entry with luid 19:0 and attributes 2 is written as {1, 19:0/2}: the count, then
    // low:high/attributes for each entry.
    if (state) {
        privileges = "{" + std::to_string(state->PrivilegeCount);
        for (DWORD i = 0; i < state->PrivilegeCount; ++i) {
            const LUID_AND_ATTRIBUTES &entry = state->Privileges[i];
            privileges += ", " + std::to_string(entry.Luid.LowPart) + ":" + std::to_string(entry.Luid.HighPart) + "/"
                + std::to_string(entry.Attributes);
        }
        privileges += "}";
    }
    // The length is noted as it stands at the time of the call; nothing is written back through
    // the pointer.
    const std::string returned = returnLength ? std::to_string(*returnLength) : "null";
    const bool ok = Record("AdjustTokenPrivileges",
                           Handle(token) + ", " + Bool(disableAll) + ", " + privileges + ", "
                               + std::to_string(bufferLength) + ", " + Handle(previous) + ", " + returned);
    // The real function can return TRUE without granting every privilege and tells so only by the
    // last error. Clearing it here keeps an older error from being read as such a refusal.
    if (ok)
        SetLastError(ERROR_SUCCESS);
    return ok;
}

BOOL WINAPI FakeCloseHandle(HANDLE handle)
{
    return Record("CloseHandle", Handle(handle));
}

// --- power and session ---

BOOL WINAPI FakeExitWindowsEx(UINT flags, DWORD reason)
{
    return Record("ExitWindowsEx", Hex(flags) + ", " + std::to_string(reason));
}

BOOL WINAPI FakeSetSystemPowerState(BOOL suspend, BOOL force)
{
    return Record("SetSystemPowerState", Bool(suspend) + ", " + Bool(force));
}

EXECUTION_STATE WINAPI FakeSetThreadExecutionState(EXECUTION_STATE flags)
{
    // The real call returns the previous state, and 0 means failure, so success needs a value
    // other than 0.
    return Record("SetThreadExecutionState", Hex(flags)) ? ES_CONTINUOUS : 0;
}

LRESULT WINAPI FakeSendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                                       UINT timeoutMs, PDWORD_PTR result)
{
    if (result)
        *result = 0;
    return Record("SendMessageTimeoutW",
                  Handle(window) + ", " + Hex(message) + ", " + Hex(wParam) + ", " + std::to_string(lParam) + ", "
                      + Hex(flags) + ", " + std::to_string(timeoutMs))
        ? 1
        : 0;
}

// --- entry points found at run time ---

BOOLEAN WINAPI FakeSetSuspendState(BOOLEAN hibernate, BOOLEAN forceCritical, BOOLEAN disableWakeEvent)
{
    return Record("SetSuspendState", Bool(hibernate) + ", " + Bool(forceCritical) + ", " + Bool(disableWakeEvent))
        ? TRUE
        : FALSE;
}

BOOL WINAPI FakeLockWorkStation()
{
    return Record("LockWorkStation", "");
}

DWORD WINAPI FakeInternetHangUp(DWORD_PTR connection, DWORD reserved)
{
    // This function returns its error code directly, so failError() is the return value here and
    // not only the last error.
    return Record("InternetHangUp", std::to_string(connection) + ", " + std::to_string(reserved))
        ? ERROR_SUCCESS
        : g_recorder->failError();
}

BOOLEAN WINAPI FakeIsPwrSuspendAllowed()
{
    return Record("IsPwrSuspendAllowed", "") ? TRUE : FALSE;
}

BOOLEAN WINAPI FakeIsPwrHibernateAllowed()
{
    return Record("IsPwrHibernateAllowed", "") ? TRUE : FALSE;
}

// --- modules ---

HMODULE WINAPI FakeLoadLibraryW(LPCWSTR name)
{
    const std::string text = Narrow(name);
    // Two ways to fail: "LoadLibraryW" in failing() refuses every module with failError(), while a
    // file name in missing() refuses only that module. Names are compared with their case, so
    // "USER32.DLL" has to be spelled just so.
    if (!Record("LoadLibraryW", text))
        return nullptr;
    if (g_recorder->missing().count(text)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (text == "PowrProf.dll")
        return Recorder::PowrProf();
    if (text == "USER32.DLL")
        return Recorder::User32();
    if (text == "wininet.dll")
        return Recorder::WinInet();
    return nullptr;
}

HMODULE WINAPI FakeGetModuleHandleW(LPCWSTR name)
{
    const std::string text = Narrow(name);
    if (!Record("GetModuleHandleW", text))
        return nullptr;
    if (g_recorder->missing().count(text)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // Only user32 counts as already loaded in the process; the other modules have to go through
    // LoadLibraryW.
    return text == "USER32.DLL" ? Recorder::User32() : nullptr;
}

template<typename Fn>
FARPROC AsProc(Fn fn)
{
    // The step through void (*)() is the form GCC's function cast warning accepts. The caller must
    // cast back to the true signature before calling.
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(fn));
}

FARPROC WINAPI FakeGetProcAddress(HMODULE module, LPCSTR name)
{
    const std::string text = name;
    // Record stands first, so a lookup is written down even when the name is missing. Both
    // failures end in ERROR_PROC_NOT_FOUND, whatever failError() holds.
    if (!Record("GetProcAddress", Handle(module) + ", " + text) || g_recorder->missing().count(text)) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    // An entry point is found only in its own module: asking user32 for SetSuspendState gives
    // null.
    if (module == Recorder::PowrProf() && text == "SetSuspendState")
        return AsProc(&FakeSetSuspendState);
    if (module == Recorder::PowrProf() && text == "IsPwrSuspendAllowed")
        return AsProc(&FakeIsPwrSuspendAllowed);
    if (module == Recorder::PowrProf() && text == "IsPwrHibernateAllowed")
        return AsProc(&FakeIsPwrHibernateAllowed);
    if (module == Recorder::User32() && text == "LockWorkStation")
        return AsProc(&FakeLockWorkStation);
    if (module == Recorder::WinInet() && text == "InternetHangUp")
        return AsProc(&FakeInternetHangUp);
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL WINAPI FakeFreeLibrary(HMODULE module)
{
    // Nothing is released, so the real wininet stays loaded and its texts can still be read
    // afterwards.
    return Record("FreeLibrary", Handle(module));
}

// --- window styles ---

LONG_PTR WINAPI FakeGetWindowLongPtrW(HWND window, int index)
{
    Record("GetWindowLongPtrW", Handle(window) + ", " + std::to_string(index));
    // Styles set through FakeSetWindowLongPtrW are not kept, so reading gives these two bits each
    // time.
    return WS_EX_APPWINDOW | WS_EX_TOPMOST;
}

LONG_PTR WINAPI FakeSetWindowLongPtrW(HWND window, int index, LONG_PTR value)
{
    return Record("SetWindowLongPtrW",
                  Handle(window) + ", " + std::to_string(index) + ", " + Hex(static_cast<unsigned long long>(value)))
        ? WS_EX_APPWINDOW | WS_EX_TOPMOST
        : 0;
}

BOOL WINAPI FakeSndPlaySoundW(LPCWSTR sound, UINT flags)
{
    // The pointer is not followed, since sound data in memory is not text that Narrow could read.
    return Record("sndPlaySoundW", (sound ? std::string("image") : std::string("null")) + ", " + Hex(flags));
}

} // namespace

Recorder::Recorder()
{
    // Throwing before the assignment leaves the first recorder in place, as the destructor does
    // not run for an object whose constructor threw.
    if (g_recorder)
        throw std::logic_error("only one Recorder at a time");
    g_recorder = this;

    // Whatever is not replaced below would reach the system: leave it empty, so that a
    // stray call crashes the test instead.
    m_api.GetCurrentProcess = &FakeGetCurrentProcess;
    m_api.OpenProcessToken = &FakeOpenProcessToken;
    m_api.LookupPrivilegeValueW = &FakeLookupPrivilegeValueW;
    m_api.AdjustTokenPrivileges = &FakeAdjustTokenPrivileges;
    m_api.CloseHandle = &FakeCloseHandle;
    m_api.ExitWindowsEx = &FakeExitWindowsEx;
    m_api.SetSystemPowerState = &FakeSetSystemPowerState;
    m_api.SetThreadExecutionState = &FakeSetThreadExecutionState;
    m_api.SendMessageTimeoutW = &FakeSendMessageTimeoutW;
    m_api.LoadLibraryW = &FakeLoadLibraryW;
    m_api.GetModuleHandleW = &FakeGetModuleHandleW;
    m_api.GetProcAddress = &FakeGetProcAddress;
    m_api.FreeLibrary = &FakeFreeLibrary;
    m_api.GetWindowLongPtrW = &FakeGetWindowLongPtrW;
    m_api.SetWindowLongPtrW = &FakeSetWindowLongPtrW;
    m_api.sndPlaySoundW = &FakeSndPlaySoundW;

    // Harmless, and real, so that failures carry the system's texts.
    const Win32Api &real = RealWin32Api();
    // record() sets the thread's real last error, so the table must read that same one.
    m_api.GetLastError = real.GetLastError;
    m_api.SetLastError = real.SetLastError;
    m_api.FormatMessageW = real.FormatMessageW;
    m_api.LocalFree = real.LocalFree;
}

Recorder::~Recorder()
{
    g_recorder = nullptr;
}

bool Recorder::record(const std::string &name, const std::string &arguments)
{
    // Stored before the outcome is decided, so failed calls appear in calls() too. Failing goes by
    // name alone: every call of that name fails while it is in the set.
    m_calls.push_back(name + "(" + arguments + ")");
    if (m_failing.count(name)) {
        SetLastError(m_failError);
        return false;
    }
    return true;
}

HANDLE Recorder::Process()
{
    return FakeHandle<HANDLE>(0x1110);
}

HANDLE Recorder::Token()
{
    return FakeHandle<HANDLE>(0x2220);
}

HMODULE Recorder::PowrProf()
{
    return FakeHandle<HMODULE>(0x3330);
}

HMODULE Recorder::User32()
{
    return FakeHandle<HMODULE>(0x4440);
}

HMODULE Recorder::WinInet()
{
    // Loaded directly and not through the table, so this load never appears in calls().
    static const HMODULE wininet = ::LoadLibraryW(L"wininet.dll");
    return wininet;
}

std::string Hex(unsigned long long value)
{
    // The longest text is "0x", 16 digits and the terminating zero: 19 characters.
    char text[24];
    std::snprintf(text, sizeof text, "0x%llX", value);
    return text;
}

std::wstring SystemText(DWORD code, HMODULE module)
{
    wchar_t text[512] = {};
    // No arguments are passed for placeholders such as %1, so they must be left as they are. With
    // a module, its own message table is searched as well as the system's.
    const DWORD flags =
        FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | (module ? FORMAT_MESSAGE_FROM_HMODULE : 0);
    DWORD length = ::FormatMessageW(flags, module, code, 0, text, 512, nullptr);
    // "Access denied." with a carriage return and line feed goes from 16 characters to 14. When no
    // text is found the length is 0, the first condition stops the loop, and the result is empty.
    while (length > 0 && (text[length - 1] == L'\n' || text[length - 1] == L'\r' || text[length - 1] == L' '))
        --length;
    return std::wstring(text, length);
}

} // namespace veltrano::win32::fakes
