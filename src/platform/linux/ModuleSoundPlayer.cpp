/*
 * Plays one sound through a player that comes from a library loaded at run time, so the program
 * also runs without it. The first play() searches the folders and creates the player; later calls
 * reuse it. Until then, and after a failed search, stop() does nothing and isPlaying() is false.
 */
#include "ModuleSoundPlayer.h"

#include "Log.h"
#include "SoundModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>

namespace veltrano {
namespace {

constexpr auto ModuleFileName = "veltrano-sound.so";

// The first folder that holds a module with the entry point; its library stays loaded (a
// QLibrary never unloads on destruction).
CreateSoundPlayerFunction OpenSoundModule(const QStringList &folders, QString *whyNot)
{
    // Collects why modules that exist did not load. It stays empty when no folder has the file,
    // and the reason then lists the folders searched.
    QStringList problems;
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(QString::fromLatin1(ModuleFileName));
        if (!QFile::exists(path))
            continue;
        QLibrary library(path);
        // resolve() loads the library if needed and gives null when either the loading or the
        // symbol lookup fails; the search then goes on to the next folder.
        if (auto create = reinterpret_cast<CreateSoundPlayerFunction>(library.resolve(CreateSoundPlayerSymbol)))
            return create;
        problems << library.errorString();
    }
    *whyNot = problems.isEmpty()
        ? QStringLiteral("%1 not found in %2").arg(QString::fromLatin1(ModuleFileName), folders.join(u", "))
        : problems.join(u"; ");
    return nullptr;
}

} // namespace

ModuleSoundPlayer::ModuleSoundPlayer(QString resourcePath, QStringList moduleFolders)
    : m_resourcePath(std::move(resourcePath))
    , m_moduleFolders(std::move(moduleFolders))
{
}

ModuleSoundPlayer::~ModuleSoundPlayer() = default;

QStringList ModuleSoundPlayer::DefaultModuleFolders()
{
    const QString executableFolder = QCoreApplication::applicationDirPath();
    // The executable's own folder comes first and so wins. cleanPath folds the relative part:
    // "/usr/bin" with "../lib/x" gives "/usr/lib/x".
    return {executableFolder,
            QDir::cleanPath(executableFolder + u'/' + QString::fromUtf8(VELTRANO_MODULE_DIR_FROM_BIN))};
}

void ModuleSoundPlayer::play(bool loop)
{
    // One search per object: after a failure later calls stay silent, without another search or a
    // repeated warning.
    if (!m_player && !m_loadTried) {
        m_loadTried = true;
        QString whyNot;
        // The path's UTF-8 bytes are a temporary that lives only until the create call's statement
        // ends, so the module must copy what it wants to keep.
        if (const CreateSoundPlayerFunction create = OpenSoundModule(m_moduleFolders, &whyNot))
            m_player.reset(create(m_resourcePath.toUtf8().constData()));
        else
            qCWarning(lcSound, "no sound module (%s); %s stays silent", qUtf8Printable(whyNot),
                      qUtf8Printable(m_resourcePath));
    }
    if (m_player)
        m_player->play(loop);
}

void ModuleSoundPlayer::stop()
{
    if (m_player)
        m_player->stop();
}

bool ModuleSoundPlayer::isPlaying() const
{
    return m_player && m_player->isPlaying();
}

} // namespace veltrano
