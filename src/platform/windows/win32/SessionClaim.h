#pragma once

#include "Win32Result.h"

#include <string>

namespace veltrano::win32 {

// NAME.SESSION.USER-SID: one name per user and log-on session, for the session's claim and for
// the running copy's local socket (pipe names are machine-wide, so the name carries both).
std::wstring SessionScopedName(const Win32Api &api, const std::wstring &name);

// The session's one running copy on Windows: whoever creates the named mutex Local\NAME first
// holds the session until it closes it (or ends). Creating a kernel object is atomic, so of any
// number of launches at once exactly one creates it.
class SessionClaim
{
public:
    enum class Outcome {
        Claimed,
        Taken,  // another copy holds it
        Failed, // error says why
    };

    explicit SessionClaim(const Win32Api &api);
    ~SessionClaim();
    SessionClaim(const SessionClaim &) = delete;
    SessionClaim &operator=(const SessionClaim &) = delete;

    Outcome claim(const std::wstring &scopedName, Win32Result *error);
    // Lets go: the next launch claims the session.
    void release();
    bool held() const { return m_mutex != nullptr; }

    // Whether some copy holds the claim now (a copy that is still starting has no socket yet).
    static bool IsHeld(const Win32Api &api, const std::wstring &scopedName);

private:
    const Win32Api &m_api;
    HANDLE m_mutex = nullptr;
};

} // namespace veltrano::win32
