#pragma once

#include "Win32Result.h"

#include <string>

namespace veltrano::win32 {

// The start-at-log-on registration: a string value under the machine-wide Run key that holds
// the quoted path of the executable. Reading needs only read access; a user who may not
// write still sees what is stored.
class RunKeyRegistration
{
public:
    static constexpr const wchar_t *RunKeyPath = L"SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
    static constexpr const wchar_t *ValueName = L"VazuDozavere";

    explicit RunKeyRegistration(const Win32Api &api);

    // Whether the value exists, of whatever type. A key or value that cannot be read counts
    // as absent.
    bool exists() const;

    // The executable the value starts, without its quotes; empty when absent or not a string.
    std::wstring registeredExecutable() const;

    // Stores the quoted executablePath as a REG_SZ value, creating the key when it is missing.
    Win32Result write(const std::wstring &executablePath) const;

    // Deletes the value; a value (or key) that is not there is no failure.
    Win32Result remove() const;

    // "C:\a b\x.exe" -> "\"C:\a b\x.exe\"", and back: a command line's first program path.
    static std::wstring Quoted(const std::wstring &path);
    static std::wstring Unquoted(const std::wstring &command);

private:
    const Win32Api &m_api;
};

} // namespace veltrano::win32
