#pragma once

#include "SoundPlayer.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace veltrano {

// A sound player that opens the sound module (SoundModule.h) when its sound first plays and
// hands every call to the player made there. Without the module it stays silent and says once
// on stderr why.
class ModuleSoundPlayer final : public SoundPlayer
{
public:
    ModuleSoundPlayer(QString resourcePath, QStringList moduleFolders = DefaultModuleFolders());
    ~ModuleSoundPlayer() override;

    void play(bool loop) override;
    void stop() override;
    bool isPlaying() const override;

    // Beside the executable (a build tree), then where an installation puts the module.
    static QStringList DefaultModuleFolders();

private:
    QString m_resourcePath;
    QStringList m_moduleFolders;
    std::unique_ptr<SoundPlayer> m_player;
    bool m_loadTried = false;
};

} // namespace veltrano
