#pragma once

#include <QByteArray>
#include <QString>

namespace veltrano {

class TfShutDown1;
class TfMessage1;

// Program-wide state shared by the two windows; touched only on the window thread.
inline TfShutDown1 *fShutDown1 = nullptr;
inline TfMessage1 *fMessage1 = nullptr;

// Whether the main window's run goes (its RunModel holds the run; false without a window).
bool IsRunning();

// The at-time target to the minute, "yyyy-MM-dd HH:mm"; empty until at-time mode is chosen.
inline QString TargetMinuteText;

// The embedded WAVE images; empty when the resource is missing (its sound then stays silent).
inline QByteArray ReminderSound;
inline QByteArray AlarmSound;

inline constexpr auto ReminderSoundResource = ":/sounds/BackSound.wav";
inline constexpr auto AlarmSoundResource = ":/sounds/OverSound.wav";

// Loads the two WAVE images from the program's resources; a missing one stays empty.
void LoadEmbeddedSounds();

// Back to the values at start-up (for a fresh window in the same process).
void ResetProgramState();

} // namespace veltrano
