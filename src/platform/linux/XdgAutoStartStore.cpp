#include "XdgAutoStartStore.h"

#include "DesktopEntryFormat.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <optional>
#include <sys/stat.h>
#include <utility>

namespace veltrano {
namespace {

const QString MarkerKey = QStringLiteral("X-Veltrano-AutoStart");

// The program the entry starts, when the entry is ours and switched on.
std::optional<QString> registeredProgram(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QHash<QString, QString> keys = desktopentry::mainGroup(file.readAll());
    const QString program = desktopentry::programOfExec(keys.value(QStringLiteral("Exec")));
    const bool ours = keys.value(MarkerKey) == u"true" || QFileInfo(program).fileName() == u"veltrano";
    if (!ours || keys.value(QStringLiteral("Hidden")) == u"true"
        || keys.value(QStringLiteral("X-GNOME-Autostart-enabled")) == u"false")
        return std::nullopt;
    return program;
}

// Creates `dir` and any missing parents, readable by the user only as the base-directory
// rules ask; returns the system's reason on failure.
std::optional<QString> createFolder(const QString &dir)
{
    if (QFileInfo(dir).isDir())
        return std::nullopt;
    const QString parent = QFileInfo(dir).absolutePath();
    if (parent != dir) {
        if (auto failure = createFolder(parent))
            return failure;
    }
    if (::mkdir(QFile::encodeName(dir).constData(), S_IRWXU) == 0)
        return std::nullopt;
    const int error = errno;
    if (error == EEXIST && QFileInfo(dir).isDir())
        return std::nullopt;
    return qt_error_string(error);
}

QString entryText(const QString &executablePath, const QString &iconName)
{
    return QStringLiteral("[Desktop Entry]\n"
                          "Type=Application\n"
                          "Name=Veltrano\n"
                          "Comment=Scheduled power, log-off and lock actions\n"
                          "Comment[zh_CN]=定时关机、重启、注销或锁定\n")
        + u"Exec=" + desktopentry::execValueFor(executablePath) + u'\n' //
        + u"Icon=" + iconName + u'\n'
        + QStringLiteral("Terminal=false\n"
                         "X-GNOME-Autostart-enabled=true\n")
        + MarkerKey + u"=true\n";
}

} // namespace

XdgAutoStartStore::XdgAutoStartStore(QString iconName)
    : m_iconName(std::move(iconName))
{
}

QString XdgAutoStartStore::folderPath()
{
    // A relative XDG_CONFIG_HOME is invalid and ignored, like an empty one.
    QString config = QFile::decodeName(qgetenv("XDG_CONFIG_HOME"));
    if (config.isEmpty() || QDir::isRelativePath(config))
        config = QDir::homePath() + u"/.config";
    return QDir::cleanPath(config + u"/autostart");
}

QString XdgAutoStartStore::entryPath()
{
    return folderPath() + u"/VazuDozavere.desktop";
}

bool XdgAutoStartStore::exists() const
{
    return registeredProgram(entryPath()).has_value();
}

QString XdgAutoStartStore::registeredExecutable() const
{
    return registeredProgram(entryPath()).value_or(QString());
}

AutoStartStore::Outcome XdgAutoStartStore::write(const QString &executablePath)
{
    const QString folder = folderPath();
    if (const auto failure = createFolder(folder))
        return {false, QStringLiteral("无法创建自启动文件夹 %1：%2").arg(folder, *failure)};

    // Written beside the entry and renamed over it: a crash never leaves half an entry.
    const QString path = entryPath();
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(entryText(executablePath, m_iconName).toUtf8()) < 0
        || !file.commit())
        return {false, QStringLiteral("无法写入自启动文件 %1：%2").arg(path, file.errorString())};
    return {};
}

AutoStartStore::Outcome XdgAutoStartStore::remove()
{
    // Only our own entry is removed; another program's entry of that name is left alone.
    if (!exists())
        return {};
    QFile file(entryPath());
    if (!file.remove())
        return {false, QStringLiteral("无法删除自启动文件 %1：%2").arg(file.fileName(), file.errorString())};
    return {};
}

} // namespace veltrano
