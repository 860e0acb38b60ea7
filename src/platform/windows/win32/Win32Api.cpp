#include "Win32Api.h"

#include <mmsystem.h>
#include <sddl.h>

namespace veltrano::win32 {

const Win32Api &RealWin32Api()
{
    static const Win32Api api = [] {
        Win32Api real{};
        real.GetCurrentProcess = &::GetCurrentProcess;
        real.OpenProcessToken = &::OpenProcessToken;
        real.LookupPrivilegeValueW = &::LookupPrivilegeValueW;
        real.AdjustTokenPrivileges = &::AdjustTokenPrivileges;
        real.CloseHandle = &::CloseHandle;

        real.ExitWindowsEx = &::ExitWindowsEx;
        real.SetSystemPowerState = &::SetSystemPowerState;
        real.SetThreadExecutionState = &::SetThreadExecutionState;
        real.SendMessageTimeoutW = &::SendMessageTimeoutW;

        real.LoadLibraryW = &::LoadLibraryW;
        real.GetModuleHandleW = &::GetModuleHandleW;
        real.GetProcAddress = &::GetProcAddress;
        real.FreeLibrary = &::FreeLibrary;

        real.GetLastError = &::GetLastError;
        real.SetLastError = &::SetLastError;
        real.FormatMessageW = &::FormatMessageW;
        real.LocalFree = &::LocalFree;

        real.RegOpenKeyExW = &::RegOpenKeyExW;
        real.RegCreateKeyExW = &::RegCreateKeyExW;
        real.RegQueryValueExW = &::RegQueryValueExW;
        real.RegSetValueExW = &::RegSetValueExW;
        real.RegDeleteValueW = &::RegDeleteValueW;
        real.RegCloseKey = &::RegCloseKey;

        real.GetDC = &::GetDC;
        real.ReleaseDC = &::ReleaseDC;
        real.GetSystemMetrics = &::GetSystemMetrics;
        real.GetStockObject = &::GetStockObject;
        real.CreatePen = &::CreatePen;
        real.SelectObject = &::SelectObject;
        real.DeleteObject = &::DeleteObject;
        real.Rectangle = &::Rectangle;
        real.RedrawWindow = &::RedrawWindow;
        real.Sleep = &::Sleep;
        real.GetTickCount64 = &::GetTickCount64;
        real.QueryUnbiasedInterruptTime = &::QueryUnbiasedInterruptTime;

        real.sndPlaySoundW = &::sndPlaySoundW;

        real.GetCurrentProcessId = &::GetCurrentProcessId;
        real.ProcessIdToSessionId = &::ProcessIdToSessionId;
        real.GetTokenInformation = &::GetTokenInformation;
        real.ConvertSidToStringSidW = &::ConvertSidToStringSidW;
        real.CreateMutexW = &::CreateMutexW;
        real.OpenMutexW = &::OpenMutexW;
        real.GetNamedPipeServerProcessId = &::GetNamedPipeServerProcessId;
        real.AllowSetForegroundWindow = &::AllowSetForegroundWindow;

        real.PeekMessageW = &::PeekMessageW;

        real.GetWindowLongPtrW = &::GetWindowLongPtrW;
        real.SetWindowLongPtrW = &::SetWindowLongPtrW;
        return real;
    }();
    return api;
}

} // namespace veltrano::win32
