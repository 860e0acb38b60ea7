/*
 * Fills and resets the program-wide state, and answers whether a run goes by asking the main
 * window.
 */
#include "ProgramState.h"

#include "EmbeddedResource.h"
#include "Log.h"
#include "TfShutDown1.h"

namespace veltrano {
namespace {

QByteArray loadResource(const char *path)
{
    QByteArray bytes = EmbeddedResourceBytes(QString::fromLatin1(path));
    if (bytes.isEmpty())
        qCWarning(lcSound, "the sound %s is missing; it will stay silent", path);
    return bytes;
}

} // namespace

void LoadEmbeddedSounds()
{
    ReminderSound = loadResource(ReminderSoundResource);
    AlarmSound = loadResource(AlarmSoundResource);
}

bool IsRunning()
{
    return fShutDown1 && fShutDown1->run().isRunning();
}

void ResetProgramState()
{
    // Only the pointers are dropped, the windows are not deleted; the loaded sounds stay.
    fShutDown1 = nullptr;
    fMessage1 = nullptr;
    TargetMinuteText.clear();
}

} // namespace veltrano
