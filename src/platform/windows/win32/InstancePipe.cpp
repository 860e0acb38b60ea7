/*
 * Carries a framed request and its answer between two processes over a named pipe. The server is a
 * small state machine around one OVERLAPPED and one event: open() leads to listen(), a connection
 * takes advance() to readMore(), and a failed step goes through dropCaller() back to listen().
 * reply() writes with an event of its own, beside the pending read. The client side is one
 * blocking function that connects, writes, then reads until the length in the first four bytes is
 * met.
 */
#include "InstancePipe.h"

#include <sddl.h>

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
    // The first call only asks for the size and is expected to fail; the second fills the buffer.
    // The Sid in TOKEN_USER points into that buffer, so it is converted while the buffer still
    // exists.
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

// Needs at least four bytes. The bytes 00 00 01 02 give 1 << 8 | 2 = 258. Going through unsigned
// char keeps a byte such as F0 from being sign-extended over the higher bits.
DWORD FrameLength(const std::string &bytes)
{
    const auto byte = [&](size_t i) { return static_cast<DWORD>(static_cast<unsigned char>(bytes[i])); };
    return byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
}

// Waits for an overlapped step up to timeoutMs; cancels it when it does not complete.
bool Finish(const Win32Api &api, HANDLE file, OVERLAPPED &overlapped, DWORD timeoutMs, DWORD *done)
{
    if (api.WaitForSingleObject(overlapped.hEvent, timeoutMs) != WAIT_OBJECT_0) {
        api.CancelIo(file);
        // Cancelling is only a request: the system may use overlapped and the caller's buffer
        // until the step ends, so this waits for it. That can change the last error, hence the
        // explicit timeout code afterwards.
        api.GetOverlappedResult(file, &overlapped, done, TRUE);
        api.SetLastError(ERROR_TIMEOUT);
        return false;
    }
    return api.GetOverlappedResult(file, &overlapped, done, FALSE) != FALSE;
}

} // namespace

std::wstring InstancePipeName(const Win32Api &api, const std::wstring &name)
{
    DWORD session = 0;
    api.ProcessIdToSessionId(api.GetCurrentProcessId(), &session);
    return L"\\\\.\\pipe\\" + name + L'.' + std::to_wstring(session) + L'.' + UserSid(api);
}

InstancePipeServer::InstancePipeServer(const Win32Api &api)
    : m_api(api)
{
}

InstancePipeServer::~InstancePipeServer()
{
    if (m_pipe != INVALID_HANDLE_VALUE) {
        m_api.CancelIo(m_pipe);
        DWORD done = 0;
        // Closed means that no step is pending. Otherwise the cancelled step must end before
        // m_overlapped and m_buffer, which it may write to, are destroyed.
        if (m_state != State::Closed)
            m_api.GetOverlappedResult(m_pipe, &m_overlapped, &done, TRUE);
        m_api.CloseHandle(m_pipe);
    }
    if (m_event)
        m_api.CloseHandle(m_event);
}

Win32Result InstancePipeServer::open(const std::wstring &pipeName)
{
    const std::wstring sid = UserSid(m_api);
    if (sid.empty())
        return LastErrorFailure(m_api);
    // This user and the system, nobody else; not inherited from the folder of pipes.
    const std::wstring sddl = L"D:P(A;;GA;;;" + sid + L")(A;;GA;;;SY)";
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!m_api.ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl.c_str(), SDDL_REVISION_1, &descriptor,
                                                                     nullptr))
        return LastErrorFailure(m_api);
    SECURITY_ATTRIBUTES security{sizeof(SECURITY_ATTRIBUTES), descriptor, FALSE};
    // The first-instance flag makes the name work as a lock: a second creation fails while this
    // pipe exists. Each buffer holds a full frame, 65536 + 4 = 65540 bytes.
    m_pipe = m_api.CreateNamedPipeW(pipeName.c_str(),
                                    PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                    PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1,
                                    MaxPipeFrameBytes + 4, MaxPipeFrameBytes + 4, 0, &security);
    const Win32Result created = m_pipe == INVALID_HANDLE_VALUE ? LastErrorFailure(m_api) : Win32Result::Success();
    m_api.LocalFree(descriptor);
    if (!created.ok)
        return created;
    m_event = m_api.CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!m_event)
        return LastErrorFailure(m_api);
    m_overlapped.hEvent = m_event;
    listen();
    return Win32Result::Success();
}

// Starts waiting for a caller. No earlier step may still be pending here, because the buffer is
// cleared and the OVERLAPPED zeroed; only the event handle is carried over. An unexpected error
// leaves the server Closed, and advance() then returns nothing.
void InstancePipeServer::listen()
{
    m_buffer.clear();
    m_state = State::Connecting;
    const HANDLE event = m_overlapped.hEvent;
    m_overlapped = {};
    m_overlapped.hEvent = event;
    if (m_api.ConnectNamedPipe(m_pipe, &m_overlapped))
        return;
    const DWORD error = m_api.GetLastError();
    // Connected between CreateNamedPipe and here: the event is not set for that.
    if (error == ERROR_PIPE_CONNECTED)
        m_api.SetEvent(m_event);
    else if (error != ERROR_IO_PENDING)
        m_state = State::Closed;
}

// Starts one read with room for a whole frame. A read that completes at once signals the event
// too, so its bytes are also fetched by advance(). The buffer must not be resized while the read
// is pending.
void InstancePipeServer::readMore()
{
    m_buffer.resize(MaxPipeFrameBytes + 4);
    m_state = State::Reading;
    const HANDLE event = m_overlapped.hEvent;
    m_overlapped = {};
    m_overlapped.hEvent = event;
    if (!m_api.ReadFile(m_pipe, m_buffer.data(), static_cast<DWORD>(m_buffer.size()), nullptr, &m_overlapped)
        && m_api.GetLastError() != ERROR_IO_PENDING)
        dropCaller();
}

std::string InstancePipeServer::advance()
{
    DWORD done = 0;
    if (m_state == State::Closed)
        return {};
    if (!m_api.GetOverlappedResult(m_pipe, &m_overlapped, &done, FALSE)) {
        if (m_api.GetLastError() != ERROR_IO_INCOMPLETE)
            dropCaller(); // gone, or a failed read: the next caller then
        return {};
    }
    if (m_state == State::Connecting) {
        readMore();
        return {};
    }
    // Copied out first, since readMore() gives the same buffer to the next read. A byte pipe may
    // deliver a frame in pieces, so this can be only part of one.
    std::string bytes = m_buffer.substr(0, done);
    readMore();
    return bytes;
}

Win32Result InstancePipeServer::reply(const std::string &frame)
{
    // A separate OVERLAPPED, because m_overlapped belongs to the read that advance() started
    // before it returned the request.
    OVERLAPPED overlapped{};
    overlapped.hEvent = m_api.CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!overlapped.hEvent)
        return LastErrorFailure(m_api);
    DWORD written = 0;
    Win32Result result;
    if (!m_api.WriteFile(m_pipe, frame.data(), static_cast<DWORD>(frame.size()), nullptr, &overlapped)
        && m_api.GetLastError() != ERROR_IO_PENDING)
        result = LastErrorFailure(m_api);
    // The pipe's buffer holds a whole frame: this completes at once unless the caller is stuck.
    else if (!Finish(m_api, m_pipe, overlapped, 5000, &written))
        result = LastErrorFailure(m_api);
    m_api.CloseHandle(overlapped.hEvent);
    if (!result.ok)
        dropCaller();
    return result;
}

// The pending step is cancelled and waited for before listen() reuses its OVERLAPPED and buffer.
// Disconnecting also discards answer bytes that the caller has not read yet, so this should not
// directly follow a successful reply().
void InstancePipeServer::dropCaller()
{
    if (m_state == State::Reading || m_state == State::Connecting) {
        m_api.CancelIo(m_pipe);
        DWORD done = 0;
        m_api.GetOverlappedResult(m_pipe, &m_overlapped, &done, TRUE);
    }
    m_api.DisconnectNamedPipe(m_pipe);
    listen();
}

// timeoutMs applies to each wait separately, so an answer that comes in several chunks can take
// longer in all.
PipeExchange ExchangeOverPipe(const Win32Api &api, const std::wstring &pipeName, const std::string &requestFrame,
                              DWORD timeoutMs)
{
    PipeExchange exchange;
    HANDLE pipe = INVALID_HANDLE_VALUE;
    for (int attempt = 0; attempt < 2 && pipe == INVALID_HANDLE_VALUE; ++attempt) {
        // Identification only: the running copy learns who calls but cannot act as the caller.
        pipe = api.CreateFileW(pipeName.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                               FILE_FLAG_OVERLAPPED | SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE)
            break;
        const DWORD error = api.GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return exchange; // NoServer
        // Another caller is being served: wait for the pipe once.
        if (error != ERROR_PIPE_BUSY || attempt > 0 || !api.WaitNamedPipeW(pipeName.c_str(), timeoutMs)) {
            exchange.outcome = PipeExchange::Outcome::Failed;
            // Uses the saved code from CreateFileW, because WaitNamedPipeW may have changed the
            // last error.
            exchange.error = Failure(api, error);
            return exchange;
        }
    }
    exchange.outcome = PipeExchange::Outcome::Failed;
    OVERLAPPED overlapped{};
    overlapped.hEvent = api.CreateEventW(nullptr, TRUE, FALSE, nullptr);
    DWORD done = 0;
    bool ok = overlapped.hEvent != nullptr;
    if (ok && !api.WriteFile(pipe, requestFrame.data(), static_cast<DWORD>(requestFrame.size()), nullptr, &overlapped))
        ok = api.GetLastError() == ERROR_IO_PENDING;
    ok = ok && Finish(api, pipe, overlapped, timeoutMs, &done);
    std::string frame;
    std::vector<char> chunk(4096);
    // Reads until length and payload are complete: a payload of 5000 bytes may come as 4096 and
    // then 908 bytes, 5004 in all. A length above the limit ends the loop before another read.
    while (ok && (frame.size() < 4 || frame.size() < 4 + static_cast<size_t>(FrameLength(frame)))) {
        if (frame.size() >= 4 && FrameLength(frame) > MaxPipeFrameBytes) {
            api.SetLastError(ERROR_INVALID_DATA);
            ok = false;
            break;
        }
        const HANDLE event = overlapped.hEvent;
        overlapped = {};
        overlapped.hEvent = event;
        if (!api.ReadFile(pipe, chunk.data(), static_cast<DWORD>(chunk.size()), nullptr, &overlapped)
            && api.GetLastError() != ERROR_IO_PENDING) {
            ok = false;
            break;
        }
        ok = Finish(api, pipe, overlapped, timeoutMs, &done);
        if (ok)
            frame.append(chunk.data(), done);
    }
    if (ok) {
        exchange.outcome = PipeExchange::Outcome::Answered;
        exchange.answer = frame.substr(4, FrameLength(frame));
    } else {
        // Taken before the handles are closed, which could replace the last error.
        exchange.error = LastErrorFailure(api);
    }
    if (overlapped.hEvent)
        api.CloseHandle(overlapped.hEvent);
    api.CloseHandle(pipe);
    return exchange;
}

} // namespace veltrano::win32
