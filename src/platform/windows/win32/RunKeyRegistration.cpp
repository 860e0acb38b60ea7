#include "RunKeyRegistration.h"

#include <vector>

namespace veltrano::win32 {
namespace {

// Closes a registry key on every way out of a scope.
class OpenKey
{
public:
    // Takes over a key that was opened successfully; nothing else may close it.
    OpenKey(const Win32Api &api, HKEY key)
        : m_api(api)
        , m_key(key)
    {
    }
    ~OpenKey() { m_api.RegCloseKey(m_key); }
    OpenKey(const OpenKey &) = delete;
    OpenKey &operator=(const OpenKey &) = delete;
    HKEY get() const { return m_key; }

private:
    const Win32Api &m_api;
    HKEY m_key;
};

} // namespace

RunKeyRegistration::RunKeyRegistration(const Win32Api &api)
    : m_api(api)
{
}

// Accepts a value of any type, so this can be true while registeredExecutable() returns empty for
// a value that is not text.
bool RunKeyRegistration::exists() const
{
    HKEY key = nullptr;
    if (m_api.RegOpenKeyExW(HKEY_LOCAL_MACHINE, RunKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    const OpenKey open(m_api, key);
    return m_api.RegQueryValueExW(key, ValueName, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::wstring RunKeyRegistration::registeredExecutable() const
{
    HKEY key = nullptr;
    if (m_api.RegOpenKeyExW(HKEY_LOCAL_MACHINE, RunKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return {};
    const OpenKey open(m_api, key);

    DWORD type = 0;
    DWORD size = 0;
    // The first query gets only the type and the size in bytes: 20 bytes make 10 characters and a
    // buffer of 11. REG_EXPAND_SZ text is returned with its variables unexpanded.
    if (m_api.RegQueryValueExW(key, ValueName, nullptr, &type, nullptr, &size) != ERROR_SUCCESS
        || (type != REG_SZ && type != REG_EXPAND_SZ))
        return {};
    // Room for a terminating zero that the stored data may lack.
    std::vector<wchar_t> text(size / sizeof(wchar_t) + 1, L'\0');
    DWORD bytes = static_cast<DWORD>(text.size() * sizeof(wchar_t));
    if (m_api.RegQueryValueExW(key, ValueName, nullptr, &type, reinterpret_cast<LPBYTE>(text.data()), &bytes)
        != ERROR_SUCCESS)
        return {};
    return Unquoted(std::wstring(text.data()));
}

Win32Result RunKeyRegistration::write(const std::wstring &executablePath) const
{
    HKEY key = nullptr;
    if (const LSTATUS status =
            m_api.RegCreateKeyExW(HKEY_LOCAL_MACHINE, RunKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                  KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &key, nullptr);
        status != ERROR_SUCCESS)
        return Failure(m_api, static_cast<DWORD>(status));
    const OpenKey open(m_api, key);

    const std::wstring data = Quoted(executablePath);
    const auto bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t)); // with the terminating zero
    if (const LSTATUS status =
            m_api.RegSetValueExW(key, ValueName, 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()), bytes);
        status != ERROR_SUCCESS)
        return Failure(m_api, static_cast<DWORD>(status));
    return Win32Result::Success();
}

Win32Result RunKeyRegistration::remove() const
{
    // Nothing to delete needs no write access.
    if (!exists())
        return Win32Result::Success();
    HKEY key = nullptr;
    if (const LSTATUS status =
            m_api.RegOpenKeyExW(HKEY_LOCAL_MACHINE, RunKeyPath, 0, KEY_QUERY_VALUE | KEY_SET_VALUE, &key);
        status != ERROR_SUCCESS)
        return Failure(m_api, static_cast<DWORD>(status));
    const OpenKey open(m_api, key);
    if (const LSTATUS status = m_api.RegDeleteValueW(key, ValueName);
        status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        return Failure(m_api, static_cast<DWORD>(status));
    return Win32Result::Success();
}

// The quotes keep a path with spaces in one piece when the value is run as a command.
std::wstring RunKeyRegistration::Quoted(const std::wstring &path)
{
    return L'"' + path + L'"';
}

// Stops at the second quote and drops what follows: "C:\a b.exe" /x gives C:\a b.exe. Without a
// closing quote, everything after the first one is taken.
std::wstring RunKeyRegistration::Unquoted(const std::wstring &command)
{
    if (!command.empty() && command.front() == L'"') {
        const std::size_t close = command.find(L'"', 1);
        return command.substr(1, close == std::wstring::npos ? std::wstring::npos : close - 1);
    }
    // Without quotes the whole text is taken for the path.
    return command;
}

} // namespace veltrano::win32
