/*
 * Turns the running program's log-on session and user into a name, and claims that name through a
 * mutex. SessionScopedName builds the name from the session number and the SID text; claim and
 * IsHeld both pass it through MutexName, so they look at the same object. The mutex is never
 * waited on: that it exists is the claim, and closing the handle in release or the destructor
 * gives it up.
 */
#include "SessionClaim.h"

#include <vector>

namespace veltrano::win32 {
namespace {

// The user's SID as text (S-1-5-21-...), or empty.
std::wstring UserSid(const Win32Api &api)
{
    HANDLE token = nullptr;
    if (!api.OpenProcessToken(api.GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    DWORD size = 0;
    // The first call passes no buffer and only learns the size needed; if size stays zero, the
    // second call is skipped and the result is empty.
    api.GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size ? size : 1);
    std::wstring text;
    if (size && api.GetTokenInformation(token, TokenUser, buffer.data(), size, &size)) {
        LPWSTR sid = nullptr;
        if (api.ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid, &sid)) {
            text = sid;
            api.LocalFree(sid);
        }
    }
    api.CloseHandle(token);
    return text;
}

std::wstring MutexName(const std::wstring &scopedName)
{
    // The log-on session's own namespace.
    return L"Local\\" + scopedName;
}

} // namespace

std::wstring SessionScopedName(const Win32Api &api, const std::wstring &name)
{
    DWORD session = 0;
    api.ProcessIdToSessionId(api.GetCurrentProcessId(), &session);
    // For "App" in session 2 this gives "App.2.S-1-5-21-..."; when the SID cannot be read the name
    // still ends in the dot, "App.2.".
    return name + L'.' + std::to_wstring(session) + L'.' + UserSid(api);
}

SessionClaim::SessionClaim(const Win32Api &api)
    : m_api(api)
{
}

SessionClaim::~SessionClaim()
{
    release();
}

SessionClaim::Outcome SessionClaim::claim(const std::wstring &scopedName, Win32Result *error)
{
    // One object holds at most one mutex, so a repeated call answers Claimed without looking at
    // scopedName.
    if (m_mutex)
        return Outcome::Claimed;
    HANDLE mutex = m_api.CreateMutexW(nullptr, FALSE, MutexName(scopedName).c_str());
    // Needed even when a handle came back, since CreateMutexW also succeeds on an existing name
    // and tells so only here.
    const DWORD code = m_api.GetLastError();
    if (!mutex) {
        // Made by someone whose object this user may not open: held all the same.
        if (code == ERROR_ACCESS_DENIED)
            return Outcome::Taken;
        if (error)
            *error = Failure(m_api, code);
        return Outcome::Failed;
    }
    if (code == ERROR_ALREADY_EXISTS) {
        // Only its maker holds the session; this handle must not keep it alive.
        m_api.CloseHandle(mutex);
        return Outcome::Taken;
    }
    m_mutex = mutex;
    return Outcome::Claimed;
}

void SessionClaim::release()
{
    if (!m_mutex)
        return;
    m_api.CloseHandle(m_mutex);
    m_mutex = nullptr;
}

bool SessionClaim::IsHeld(const Win32Api &api, const std::wstring &scopedName)
{
    HANDLE mutex = api.OpenMutexW(SYNCHRONIZE, FALSE, MutexName(scopedName).c_str());
    if (mutex) {
        api.CloseHandle(mutex);
        return true;
    }
    // Any failure but a missing name, such as access denied, counts as held, in line with claim.
    return api.GetLastError() != ERROR_FILE_NOT_FOUND;
}

} // namespace veltrano::win32
