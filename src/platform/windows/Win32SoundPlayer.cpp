/*
 * Reads the whole WAVE resource once, at construction, and leaves playing, stopping and the
 * playing state to the in-memory sound.
 */
#include "Win32SoundPlayer.h"

#include <QFile>

#include <cstdio>
#include <string>

namespace veltrano {
namespace {

std::string ReadWaveImage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "veltrano: the sound %s is missing; it will stay silent\n", qPrintable(path));
        // The empty image stands in for the missing sound, so construction still completes.
        return {};
    }
    return file.readAll().toStdString();
}

} // namespace

Win32SoundPlayer::Win32SoundPlayer(const QString &resourcePath)
    : m_sound(win32::RealWin32Api(), ReadWaveImage(resourcePath))
{
}

void Win32SoundPlayer::play(bool loop)
{
    m_sound.play(loop);
}

void Win32SoundPlayer::stop()
{
    m_sound.stop();
}

bool Win32SoundPlayer::isPlaying() const
{
    return m_sound.isPlaying();
}

} // namespace veltrano
