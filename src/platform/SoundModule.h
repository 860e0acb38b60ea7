#pragma once

#include "SoundPlayer.h"

// The sound module plays the embedded sounds through Qt Multimedia. It is a separate shared
// object so that the program loads Multimedia and the audio stack behind it only when a sound
// first plays, not at every start.
namespace veltrano {

// Its one entry point: a new player for a resource path such as ":/sounds/BackSound.wav",
// owned by the caller.
using CreateSoundPlayerFunction = SoundPlayer *(*)(const char *resourcePathUtf8);
inline constexpr auto CreateSoundPlayerSymbol = "VeltranoCreateSoundPlayer";

} // namespace veltrano
