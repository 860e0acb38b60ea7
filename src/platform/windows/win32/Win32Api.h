#pragma once

#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace veltrano::win32 {

// Every Win32 entry point the backends call, in one table. RealWin32Api() fills it with the
// system's functions; tests fill it with functions that record the calls instead of making
// them. Entry points the program looks up at run time (SetSuspendState, LockWorkStation,
// InternetHangUp) are reached through LoadLibraryW / GetModuleHandleW / GetProcAddress of
// this table, so a test sees those look-ups too.
struct Win32Api
{
    // Process token and privileges.
    HANDLE(WINAPI *GetCurrentProcess)();
    BOOL(WINAPI *OpenProcessToken)(HANDLE process, DWORD access, PHANDLE token);
    BOOL(WINAPI *LookupPrivilegeValueW)(LPCWSTR systemName, LPCWSTR name, PLUID luid);
    BOOL(WINAPI *AdjustTokenPrivileges)
    (HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState, DWORD bufferLength, PTOKEN_PRIVILEGES previousState,
     PDWORD returnLength);
    BOOL(WINAPI *CloseHandle)(HANDLE handle);

    // Power and session.
    BOOL(WINAPI *ExitWindowsEx)(UINT flags, DWORD reason);
    BOOL(WINAPI *SetSystemPowerState)(BOOL suspend, BOOL force);
    EXECUTION_STATE(WINAPI *SetThreadExecutionState)(EXECUTION_STATE flags);
    LRESULT(WINAPI *SendMessageTimeoutW)
    (HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeoutMs, PDWORD_PTR result);

    // Modules.
    HMODULE(WINAPI *LoadLibraryW)(LPCWSTR name);
    HMODULE(WINAPI *GetModuleHandleW)(LPCWSTR name);
    FARPROC(WINAPI *GetProcAddress)(HMODULE module, LPCSTR name);
    BOOL(WINAPI *FreeLibrary)(HMODULE module);

    // Errors.
    DWORD(WINAPI *GetLastError)();
    void(WINAPI *SetLastError)(DWORD error);
    DWORD(WINAPI *FormatMessageW)
    (DWORD flags, LPCVOID source, DWORD messageId, DWORD languageId, LPWSTR buffer, DWORD size, va_list *arguments);
    HLOCAL(WINAPI *LocalFree)(HLOCAL memory);

    // Registry.
    LSTATUS(WINAPI *RegOpenKeyExW)(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
    LSTATUS(WINAPI *RegCreateKeyExW)
    (HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options, REGSAM access,
     LPSECURITY_ATTRIBUTES security, PHKEY result, LPDWORD disposition);
    LSTATUS(WINAPI *RegQueryValueExW)
    (HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data, LPDWORD dataSize);
    LSTATUS(WINAPI *RegSetValueExW)
    (HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE *data, DWORD dataSize);
    LSTATUS(WINAPI *RegDeleteValueW)(HKEY key, LPCWSTR valueName);
    LSTATUS(WINAPI *RegCloseKey)(HKEY key);

    // Drawing on the screen.
    HDC(WINAPI *GetDC)(HWND window);
    int(WINAPI *ReleaseDC)(HWND window, HDC dc);
    int(WINAPI *GetSystemMetrics)(int index);
    HGDIOBJ(WINAPI *GetStockObject)(int object);
    HPEN(WINAPI *CreatePen)(int style, int width, COLORREF colour);
    HGDIOBJ(WINAPI *SelectObject)(HDC dc, HGDIOBJ object);
    BOOL(WINAPI *DeleteObject)(HGDIOBJ object);
    BOOL(WINAPI *Rectangle)(HDC dc, int left, int top, int right, int bottom);
    BOOL(WINAPI *RedrawWindow)(HWND window, const RECT *rect, HRGN region, UINT flags);
    void(WINAPI *Sleep)(DWORD ms);

    // Time since start-up, time asleep included.
    ULONGLONG(WINAPI *GetTickCount64)();
    // Time since start-up in 100 ns units, time asleep left out.
    BOOL(WINAPI *QueryUnbiasedInterruptTime)(PULONGLONG time);

    // Sound.
    BOOL(WINAPI *sndPlaySoundW)(LPCWSTR sound, UINT flags);

    // The session's one running copy: a named mutex as its claim, and the foreground handed to it.
    DWORD(WINAPI *GetCurrentProcessId)();
    BOOL(WINAPI *ProcessIdToSessionId)(DWORD processId, DWORD *sessionId);
    BOOL(WINAPI *GetTokenInformation)
    (HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID information, DWORD length, PDWORD returnLength);
    BOOL(WINAPI *ConvertSidToStringSidW)(PSID sid, LPWSTR *text);
    HANDLE(WINAPI *CreateMutexW)(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name);
    HANDLE(WINAPI *OpenMutexW)(DWORD access, BOOL inherit, LPCWSTR name);
    BOOL(WINAPI *GetNamedPipeServerProcessId)(HANDLE pipe, PULONG processId);
    BOOL(WINAPI *AllowSetForegroundWindow)(DWORD processId);

    // Messages waiting in the thread's queue.
    BOOL(WINAPI *PeekMessageW)(LPMSG message, HWND window, UINT first, UINT last, UINT remove);

    // Window styles.
    LONG_PTR(WINAPI *GetWindowLongPtrW)(HWND window, int index);
    LONG_PTR(WINAPI *SetWindowLongPtrW)(HWND window, int index, LONG_PTR value);
};

// The table of the real system functions.
const Win32Api &RealWin32Api();

// Entry points looked up at run time.
using SetSuspendStateFn = BOOLEAN(WINAPI *)(BOOLEAN hibernate, BOOLEAN forceCritical, BOOLEAN disableWakeEvent);
using LockWorkStationFn = BOOL(WINAPI *)();
using InternetHangUpFn = DWORD(WINAPI *)(DWORD_PTR connection, DWORD reserved);

// GetProcAddress hands back a generic function pointer; going through void(*)() keeps
// the compiler's function-cast check quiet for this one intended cast.
template<typename Fn>
Fn EntryPointAs(FARPROC proc)
{
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(proc));
}

} // namespace veltrano::win32
