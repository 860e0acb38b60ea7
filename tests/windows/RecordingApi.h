#pragma once

#include "Win32Api.h"

#include <set>
#include <string>
#include <vector>

namespace veltrano::win32::fakes {

// A Win32 table whose power, module and window entries write each call, with its arguments,
// into calls() instead of reaching the system. Calls succeed unless their name is in
// failing(), then they fail with failError(). GetProcAddress finds the run-time entry points
// (SetSuspendState, LockWorkStation, InternetHangUp, IsPwr...Allowed) unless their name is in
// missing(); those fakes record their calls too. GetLastError, SetLastError, FormatMessageW
// and LocalFree are the real ones, so that failures carry the system's real texts.
// One recorder at a time: the fakes are plain functions.
class Recorder
{
public:
    Recorder();
    ~Recorder();
    Recorder(const Recorder &) = delete;
    Recorder &operator=(const Recorder &) = delete;

    const Win32Api &api() const { return m_api; }
    std::vector<std::string> &calls() { return m_calls; }
    std::set<std::string> &failing() { return m_failing; }
    std::set<std::string> &missing() { return m_missing; }
    DWORD &failError() { return m_failError; }

    // Fake handles the table hands out.
    static HANDLE Process();
    static HANDLE Token();
    static HMODULE PowrProf();
    static HMODULE User32();
    // WinINet is the real module (loaded, never released), so its error texts can be read.
    static HMODULE WinInet();

    // Records a call; returns false (after setting the last error) when name must fail.
    bool record(const std::string &name, const std::string &arguments);

private:
    Win32Api m_api{};
    std::vector<std::string> m_calls;
    std::set<std::string> m_failing;
    std::set<std::string> m_missing;
    DWORD m_failError = ERROR_ACCESS_DENIED;
};

// "0x1F" for 31.
std::string Hex(unsigned long long value);

// The system's own text for code, as FormatMessageW gives it, without the line break.
std::wstring SystemText(DWORD code, HMODULE module = nullptr);

} // namespace veltrano::win32::fakes
