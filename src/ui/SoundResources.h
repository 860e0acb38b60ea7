#pragma once

namespace veltrano {

// The two sounds, embedded in the program; each player loads its own when it first plays (a
// missing one stays silent).
inline constexpr auto ReminderSoundResource = ":/sounds/BackSound.wav";
inline constexpr auto AlarmSoundResource = ":/sounds/OverSound.wav";

} // namespace veltrano
