#include "QtSoundPlayer.h"
#include "SoundModule.h"

// The one entry point of the sound module; the program looks it up by this name.
extern "C" Q_DECL_EXPORT veltrano::SoundPlayer *VeltranoCreateSoundPlayer(const char *resourcePathUtf8)
{
    return new veltrano::QtSoundPlayer(QString::fromUtf8(resourcePathUtf8));
}
