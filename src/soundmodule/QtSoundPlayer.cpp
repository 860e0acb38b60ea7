/*
 * Creates the sound effect on the first play that finds the resource, then reuses it for later
 * plays.
 */
#include "QtSoundPlayer.h"

#include <QFile>
#include <QSoundEffect>
#include <QUrl>

namespace veltrano {

QtSoundPlayer::QtSoundPlayer(QString resourcePath)
    : m_resourcePath(std::move(resourcePath))
{
}

// Defined here because unique_ptr needs the complete QSoundEffect to delete it.
QtSoundPlayer::~QtSoundPlayer() = default;

void QtSoundPlayer::play(bool loop)
{
    if (!m_effect) {
        if (!QFile::exists(m_resourcePath))
            return;
        m_effect = std::make_unique<QSoundEffect>();
        // ":/sounds/a.wav" becomes "qrc:/sounds/a.wav".
        m_effect->setSource(QUrl(QStringLiteral("qrc") + m_resourcePath));
    }
    m_effect->stop();
    m_effect->setLoopCount(loop ? QSoundEffect::Infinite : 1);
    m_effect->play();
}

void QtSoundPlayer::stop()
{
    if (m_effect)
        m_effect->stop();
}

bool QtSoundPlayer::isPlaying() const
{
    return m_effect && m_effect->isPlaying();
}

} // namespace veltrano
