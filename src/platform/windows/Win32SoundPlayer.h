#pragma once

#include "MemoryWaveSound.h"
#include "SoundPlayer.h"

#include <QString>

namespace veltrano {

// Plays an embedded WAVE resource with the system's sound service, from memory. Windows
// plays one such sound per process: a new one cuts the last, as the two sounds of the
// program always did.
class Win32SoundPlayer final : public SoundPlayer
{
public:
    // resourcePath like ":/sounds/BackSound.wav"; a missing resource makes a silent player.
    explicit Win32SoundPlayer(const QString &resourcePath);

    void play(bool loop) override;
    void stop() override;
    bool isPlaying() const override;

private:
    win32::MemoryWaveSound m_sound;
};

} // namespace veltrano
