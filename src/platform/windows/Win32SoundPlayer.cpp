#include "Win32SoundPlayer.h"

#include "Log.h"

#include <QFile>

#include <string>

namespace veltrano {
namespace {

std::string ReadWaveImage(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcSound, "the sound %s is missing; it will stay silent", qUtf8Printable(path));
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
