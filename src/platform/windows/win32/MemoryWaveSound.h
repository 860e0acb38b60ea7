#pragma once

#include "Win32Api.h"

#include <chrono>
#include <string>

namespace veltrano::win32 {

// One WAVE image played from memory by the system's sound service, asynchronously and
// without a default sound in place of a bad image. The service plays one sound per process:
// a new sound, from any player, cuts the one before it, and stop() silences whatever plays.
// The image is owned here and outlives every play of it.
class MemoryWaveSound
{
public:
    MemoryWaveSound(const Win32Api &api, std::string waveImage);
    ~MemoryWaveSound();
    MemoryWaveSound(const MemoryWaveSound &) = delete;
    MemoryWaveSound &operator=(const MemoryWaveSound &) = delete;

    void play(bool loop);
    void stop();

    // Until stop(), another sound, or (unless looping) the image's length has gone by.
    bool isPlaying() const;

    // The playing time of a PCM WAVE image from its header; zero when it is no such image.
    static std::chrono::milliseconds Duration(const std::string &waveImage);

private:
    const Win32Api &m_api;
    std::string m_image;
    std::chrono::milliseconds m_duration;
    std::chrono::steady_clock::time_point m_startedAt{};
    bool m_loop = false;
};

} // namespace veltrano::win32
