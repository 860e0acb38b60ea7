/*
 * Turns a Win32 error code into a failed Win32Result with readable text; LastErrorFailure fetches
 * the code and leaves the rest to Failure.
 */
#include "Win32Result.h"

namespace veltrano::win32 {

Win32Result Failure(const Win32Api &api, DWORD code, HMODULE module)
{
    Win32Result result;
    result.ok = false;
    result.code = code;

    // No arguments are passed, so IGNORE_INSERTS is needed to leave placeholders such as %1 in the
    // text as they are.
    DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    if (module)
        flags |= FORMAT_MESSAGE_FROM_HMODULE;
    LPWSTR text = nullptr;
    // With FORMAT_MESSAGE_ALLOCATE_BUFFER the buffer argument receives the allocated text.
    const DWORD length = api.FormatMessageW(flags, module, code, 0, reinterpret_cast<LPWSTR>(&text), 0, nullptr);
    if (length > 0 && text) {
        result.message.assign(text, length);
        while (!result.message.empty()
               && (result.message.back() == L'\n' || result.message.back() == L'\r' || result.message.back() == L' '))
            result.message.pop_back();
    }
    if (text)
        api.LocalFree(text);
    // When no text was found, message stays empty and code alone tells the failure.
    return result;
}

Win32Result LastErrorFailure(const Win32Api &api, HMODULE module)
{
    return Failure(api, api.GetLastError(), module);
}

} // namespace veltrano::win32
