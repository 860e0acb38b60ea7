#include "ProgramState.h"

#include "EmbeddedResource.h"

#include <cstdio>

namespace veltrano {
namespace {

QByteArray loadResource(const char *path)
{
    QByteArray bytes = EmbeddedResourceBytes(QString::fromLatin1(path));
    if (bytes.isEmpty())
        std::fprintf(stderr, "veltrano: the sound %s is missing; it will stay silent\n", path);
    return bytes;
}

} // namespace

void LoadEmbeddedSounds()
{
    ReminderSound = loadResource(ReminderSoundResource);
    AlarmSound = loadResource(AlarmSoundResource);
}

void ResetProgramState()
{
    fShutDown1 = nullptr;
    fMessage1 = nullptr;
    Running = false;
    FireOnStop = false;
    TargetMinuteText.clear();
}

} // namespace veltrano
