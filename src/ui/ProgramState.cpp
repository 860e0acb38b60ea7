#include "ProgramState.h"

#include <QFile>

#include <cstdio>

namespace veltrano {
namespace {

QByteArray loadResource(const char *path)
{
    QFile file(QString::fromLatin1(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "veltrano: the sound %s is missing; it will stay silent\n", path);
        return {};
    }
    return file.readAll();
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
