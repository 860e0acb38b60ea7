#pragma once

#include "Win32Api.h"

#include <string>

namespace veltrano::win32 {

// What a Win32 operation came to: success, or the error code with the system's text for it.
struct Win32Result
{
    bool ok = true;
    DWORD code = 0;       // ERROR_SUCCESS when ok
    std::wstring message; // the system's text for code, without the trailing line break

    static Win32Result Success() { return {}; }
};

// A failure carrying code and its text. Codes that only a module knows (WinINet's, for one)
// are looked up in module first, then among the system's messages.
Win32Result Failure(const Win32Api &api, DWORD code, HMODULE module = nullptr);

// A failure carrying the calling thread's last error, read at once.
Win32Result LastErrorFailure(const Win32Api &api, HMODULE module = nullptr);

} // namespace veltrano::win32
