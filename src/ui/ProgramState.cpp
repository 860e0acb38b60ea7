#include "ProgramState.h"

#include <QResource>

#include <cstdio>

namespace veltrano {
namespace {

QByteArray loadResource(const char *path)
{
    const QResource resource(QString::fromLatin1(path));
    if (!resource.isValid() || resource.size() == 0) {
        std::fprintf(stderr, "veltrano: the sound %s is missing; it will stay silent\n", path);
        return {};
    }
    // An uncompressed resource is used in place, without a copy.
    if (resource.compressionAlgorithm() == QResource::NoCompression)
        return QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size());
    return resource.uncompressedData();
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
