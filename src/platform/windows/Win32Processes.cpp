#include "Win32Processes.h"

#include "Win32Reason.h"

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <tlhelp32.h>

#include <memory>
#include <vector>

namespace veltrano {

namespace {

struct HandleCloser
{
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};
using OwnedHandle = std::unique_ptr<void, HandleCloser>;

QString WithoutExe(const QString &name)
{
    return name.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) ? name.chopped(4) : name;
}

// The user's SID of a token, as bytes, so that two can be compared after the tokens are gone.
std::vector<BYTE> TokenUserSid(HANDLE token)
{
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    if (size == 0)
        return {};
    std::vector<BYTE> buffer(size);
    if (!GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return {};
    const PSID sid = reinterpret_cast<const TOKEN_USER *>(buffer.data())->User.Sid;
    if (!IsValidSid(sid))
        return {};
    const auto *bytes = static_cast<const BYTE *>(sid);
    return {bytes, bytes + GetLengthSid(sid)};
}

std::vector<BYTE> ProcessUserSid(HANDLE process)
{
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return {};
    const OwnedHandle owned(token);
    return TokenUserSid(token);
}

} // namespace

QList<SnapshotProcess> TakeProcessSnapshot(QString *failure)
{
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE) {
        if (failure)
            *failure = Win32Reason(win32::LastErrorFailure(win32::RealWin32Api()));
        return {};
    }
    const OwnedHandle owned(snapshot);
    QList<SnapshotProcess> processes;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more; more = Process32NextW(snapshot, &entry)) {
        // Id 0 is the idle process, no program of anyone's.
        if (entry.th32ProcessID != 0)
            processes.append({entry.th32ProcessID, QString::fromWCharArray(entry.szExeFile)});
    }
    return processes;
}

QString ProgramFileName(const QString &program)
{
    const qsizetype folder = qMax(program.lastIndexOf(u'\\'), program.lastIndexOf(u'/'));
    return program.mid(folder + 1);
}

bool ExeNameMatches(const QString &exeFile, const QString &program)
{
    const QString wanted = WithoutExe(ProgramFileName(program));
    return !wanted.isEmpty() && WithoutExe(ProgramFileName(exeFile)).compare(wanted, Qt::CaseInsensitive) == 0;
}

std::optional<quint64> ProcessCreationTime(void *process)
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!GetProcessTimes(process, &created, &exited, &kernel, &user))
        return std::nullopt;
    return (quint64(created.dwHighDateTime) << 32) | created.dwLowDateTime;
}

QString ProcessExeFile(void *process)
{
    wchar_t path[MAX_PATH * 2];
    DWORD size = DWORD(std::size(path));
    if (!QueryFullProcessImageNameW(process, 0, path, &size))
        return {};
    return ProgramFileName(QString::fromWCharArray(path, int(size)));
}

bool ProcessIsOwn(void *process)
{
    static const std::vector<BYTE> own = ProcessUserSid(GetCurrentProcess());
    // A process whose token this user may not read is another user's (a service, an elevated
    // program of an administrator's).
    return !own.empty() && ProcessUserSid(process) == own;
}

} // namespace veltrano
