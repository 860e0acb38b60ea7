/*
 * Hands a WAVE image in memory to sndPlaySoundW and works out by itself whether it still plays.
 * play() records the player in g_current, the loop flag and the start time; isPlaying() compares
 * these with the length that Duration() got from the header, without asking the service.
 */
#include "MemoryWaveSound.h"

#include <mmsystem.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace veltrano::win32 {
namespace {

// The player whose sound the service plays now, if any: the service has room for one.
std::atomic<const MemoryWaveSound *> g_current{nullptr};

std::uint32_t ReadLittle32(const std::string &bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return value;
}

} // namespace

// m_duration is computed from m_image, so m_image must stay declared before it.
MemoryWaveSound::MemoryWaveSound(const Win32Api &api, std::string waveImage)
    : m_api(api)
    , m_image(std::move(waveImage))
    , m_duration(Duration(m_image))
{
}

MemoryWaveSound::~MemoryWaveSound()
{
    // The service must not read the image after it is gone.
    if (g_current.load() == this)
        stop();
}

void MemoryWaveSound::play(bool loop)
{
    if (m_image.empty())
        return;
    const auto flags = static_cast<UINT>(SND_ASYNC | SND_NODEFAULT | SND_MEMORY | (loop ? SND_LOOP : 0));
    g_current.store(this);
    m_loop = loop;
    m_startedAt = std::chrono::steady_clock::now();
    // With SND_MEMORY the "name" is the image itself.
    if (!m_api.sndPlaySoundW(reinterpret_cast<LPCWSTR>(m_image.data()), flags)) {
        // Clears the mark only if it is still this player's, so that a newer player's claim
        // survives.
        const MemoryWaveSound *self = this;
        g_current.compare_exchange_strong(self, nullptr);
    }
}

void MemoryWaveSound::stop()
{
    m_api.sndPlaySoundW(nullptr, 0);
    g_current.store(nullptr);
}

bool MemoryWaveSound::isPlaying() const
{
    if (g_current.load() != this)
        return false;
    return m_loop || std::chrono::steady_clock::now() - m_startedAt < m_duration;
}

// Walks the chunks from byte 12. With 44100 bytes per second and 88200 bytes of data the result is
// 88200 * 1000 / 44100 = 2000 ms. A data chunk that comes before a usable format chunk gives zero,
// and a data size beyond the image is cut to what is there.
std::chrono::milliseconds MemoryWaveSound::Duration(const std::string &image)
{
    if (image.size() < 12 || image.compare(0, 4, "RIFF") != 0 || image.compare(8, 4, "WAVE") != 0)
        return std::chrono::milliseconds(0);
    std::uint32_t bytesPerSecond = 0;
    std::size_t at = 12;
    while (at + 8 <= image.size()) {
        const std::string id = image.substr(at, 4);
        const std::uint32_t size = ReadLittle32(image, at + 4);
        const std::size_t body = at + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= image.size())
            bytesPerSecond = ReadLittle32(image, body + 8);
        if (id == "data") {
            if (bytesPerSecond == 0)
                return std::chrono::milliseconds(0);
            const std::uint64_t length = std::min<std::uint64_t>(size, image.size() - body);
            return std::chrono::milliseconds(length * 1000 / bytesPerSecond);
        }
        at = body + size + (size & 1); // chunks are padded to even sizes
    }
    return std::chrono::milliseconds(0);
}

} // namespace veltrano::win32
