// The session's pipe against Wine's real named pipes: one running copy holds it, a caller's
// request reaches it and the answer comes back whole, a second copy cannot take it.
#include "InstancePipe.h"
#include "Win32Api.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

using namespace veltrano::win32;

namespace {

std::string Frame(const std::string &payload)
{
    std::string frame(4, '\0');
    const auto size = static_cast<unsigned long>(payload.size());
    for (size_t i = 0; i < 4; ++i)
        frame[i] = static_cast<char>(size >> (8 * (3 - i)) & 0xffu);
    return frame + payload;
}

// Serves on this thread until done: every request is answered with "re:" and its bytes.
void Serve(InstancePipeServer &server, const std::atomic<bool> &done)
{
    std::string pending;
    while (!done) {
        if (WaitForSingleObject(server.event(), 50) != WAIT_OBJECT_0)
            continue;
        pending += server.advance();
        if (pending.size() >= 4) {
            const std::string payload = pending.substr(4);
            if (payload.size() >= static_cast<size_t>(static_cast<unsigned char>(pending[3]))) {
                ASSERT_TRUE(server.reply(Frame("re:" + payload)).ok);
                pending.clear();
            }
        }
    }
}

std::wstring TestPipeName()
{
    return InstancePipeName(RealWin32Api(), L"org.veltrano.Test" + std::to_wstring(GetCurrentProcessId()));
}

} // namespace

TEST(InstancePipe, NameCarriesSessionAndUser)
{
    const std::wstring name = InstancePipeName(RealWin32Api(), L"org.veltrano.Veltrano");
    EXPECT_EQ(name.rfind(L"\\\\.\\pipe\\org.veltrano.Veltrano.", 0), 0u);
    EXPECT_NE(name.find(L".S-1-"), std::wstring::npos);
}

TEST(InstancePipe, NoServerIsNoServer)
{
    const PipeExchange exchange = ExchangeOverPipe(RealWin32Api(), TestPipeName(), Frame("x"), 1000);
    EXPECT_EQ(exchange.outcome, PipeExchange::Outcome::NoServer);
}

TEST(InstancePipe, RequestsAreAnsweredOneAfterAnother)
{
    const std::wstring name = TestPipeName();
    InstancePipeServer server(RealWin32Api());
    ASSERT_TRUE(server.open(name).ok);

    // The first copy holds the pipe: a second cannot make it.
    InstancePipeServer second(RealWin32Api());
    const Win32Result taken = second.open(name);
    EXPECT_FALSE(taken.ok);
    // Windows says the first instance exists; Wine says that all (one) instances are busy.
    EXPECT_TRUE(taken.code == ERROR_ACCESS_DENIED || taken.code == ERROR_PIPE_BUSY) << taken.code;

    std::atomic<bool> done = false;
    std::thread serving([&] { Serve(server, done); });
    for (const std::string payload : {"status", "apply --in 90m", "cancel"}) {
        const PipeExchange exchange = ExchangeOverPipe(RealWin32Api(), name, Frame(payload), 5000);
        EXPECT_EQ(exchange.outcome, PipeExchange::Outcome::Answered) << payload;
        EXPECT_EQ(exchange.answer, "re:" + payload);
    }
    done = true;
    serving.join();
}

TEST(InstancePipe, SilentServerTimesOut)
{
    const std::wstring name = TestPipeName();
    InstancePipeServer server(RealWin32Api());
    ASSERT_TRUE(server.open(name).ok);
    // Nobody serves: the caller connects, writes, and gives up after its timeout.
    const PipeExchange exchange = ExchangeOverPipe(RealWin32Api(), name, Frame("status"), 300);
    EXPECT_EQ(exchange.outcome, PipeExchange::Outcome::Failed);
    EXPECT_EQ(exchange.error.code, static_cast<DWORD>(ERROR_TIMEOUT));
}
