#pragma once

#include "SoundPlayer.h"

#include <QString>

#include <memory>

class QSoundEffect;

namespace veltrano {

// Plays an embedded WAVE resource through Qt Multimedia. The audio output is opened only on
// the first play, so a program that never sounds never loads it.
class QtSoundPlayer final : public SoundPlayer
{
public:
    // resourcePath like ":/sounds/BackSound.wav"; a missing resource makes a silent player.
    explicit QtSoundPlayer(QString resourcePath);
    ~QtSoundPlayer() override;

    void play(bool loop) override;
    void stop() override;
    bool isPlaying() const override;

private:
    QString m_resourcePath;
    std::unique_ptr<QSoundEffect> m_effect;
};

} // namespace veltrano
