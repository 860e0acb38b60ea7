#pragma once

#include "Win32Result.h"

#include <string>

namespace veltrano::win32 {

// The session's one running copy on Windows: a named pipe whose name carries the log-on
// session and the user, which only that user (and the system) may open, from this machine
// only. A caller writes one request frame (4 bytes of length, big-endian, then the payload)
// and reads one answer frame; what the frames hold is the Qt side's business.

// \\.\pipe\NAME.SESSION.USER-SID
std::wstring InstancePipeName(const Win32Api &api, const std::wstring &name);

// The largest frame payload either side takes.
inline constexpr DWORD MaxPipeFrameBytes = 64 * 1024;

// The running copy's end: one caller at a time. Every step completes asynchronously and
// signals event(); the owner then calls advance().
class InstancePipeServer
{
public:
    explicit InstancePipeServer(const Win32Api &api);
    ~InstancePipeServer();
    InstancePipeServer(const InstancePipeServer &) = delete;
    InstancePipeServer &operator=(const InstancePipeServer &) = delete;

    // Makes the pipe's first and only instance and waits for a caller. Fails when another copy
    // holds the pipe already (ERROR_ACCESS_DENIED; Wine says ERROR_PIPE_BUSY).
    Win32Result open(const std::wstring &pipeName);

    HANDLE event() const { return m_event; }

    // After event(): the bytes that came from the caller since the last call (empty when
    // none did: a caller came, or went and the next is awaited).
    std::string advance();

    // Writes the answer to the caller; the connection ends when the caller closes its end.
    Win32Result reply(const std::string &frame);

    // Ends the current caller's connection and waits for the next.
    void dropCaller();

private:
    enum class State { Closed, Connecting, Reading };

    void listen();
    void readMore();

    const Win32Api &m_api;
    HANDLE m_pipe = INVALID_HANDLE_VALUE;
    HANDLE m_event = nullptr;
    OVERLAPPED m_overlapped{};
    State m_state = State::Closed;
    std::string m_buffer;
};

// A later launch's end: sends the request frame and reads the answer frame's payload.
struct PipeExchange
{
    enum class Outcome {
        Answered,
        NoServer, // no copy holds the pipe
        Failed,   // the pipe is there but the exchange failed (error says how)
    };
    Outcome outcome = Outcome::NoServer;
    std::string answer;
    Win32Result error;
};

PipeExchange ExchangeOverPipe(const Win32Api &api, const std::wstring &pipeName, const std::string &requestFrame,
                              DWORD timeoutMs);

} // namespace veltrano::win32
