#pragma once

namespace veltrano {

// Plays one embedded sound. A new play() restarts the sound from its beginning; stop()
// silences it. A player whose sound could not be loaded plays nothing and never fails.
class SoundPlayer
{
public:
    virtual ~SoundPlayer() = default;
    virtual void play(bool loop) = 0;
    virtual void stop() = 0;
    virtual bool isPlaying() const = 0;
};

} // namespace veltrano
