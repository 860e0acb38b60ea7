/*
 * Gives the autostart tests an isolated configuration folder and a check of the desktop entries
 * written there. A test makes a ConfigHome first, then the code that looks up the entry, because
 * the environment is changed in its constructor and put back in its destructor. Environment
 * variables belong to the whole process, so two such objects must be nested, never interleaved.
 */
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

#include <optional>

namespace veltrano::test {

// A private configuration home for one test: XDG_CONFIG_HOME points into a fresh temporary
// folder (which is not created, so tests see a first start) and is restored afterwards.
class ConfigHome
{
public:
    // HOME is saved here but not changed, so a test may set it freely and leave the restoring to
    // the destructor.
    ConfigHome()
        : m_oldConfig(readEnv("XDG_CONFIG_HOME"))
        , m_oldHome(readEnv("HOME"))
    {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(configPath()));
    }

    ~ConfigHome()
    {
        restore("XDG_CONFIG_HOME", m_oldConfig);
        restore("HOME", m_oldHome);
    }

    ConfigHome(const ConfigHome &) = delete;
    ConfigHome &operator=(const ConfigHome &) = delete;

    QString root() const { return m_dir.path(); }
    QString configPath() const { return m_dir.path() + u"/config"; }
    QString autostartPath() const { return configPath() + u"/autostart"; }
    QString entryPath() const { return autostartPath() + u"/VazuDozavere.desktop"; }

    bool putEntry(const QByteArray &text) const
    {
        if (!QDir().mkpath(autostartPath()))
            return false;
        QFile file(entryPath());
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    }

    QByteArray entryText() const
    {
        QFile file(entryPath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private:
    // An unset variable and one set to nothing are kept apart: nullopt makes restore() unset it,
    // while an empty array sets it to an empty value.
    static std::optional<QByteArray> readEnv(const char *name)
    {
        if (!qEnvironmentVariableIsSet(name))
            return std::nullopt;
        return qgetenv(name);
    }

    static void restore(const char *name, const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    QTemporaryDir m_dir;
    std::optional<QByteArray> m_oldConfig;
    std::optional<QByteArray> m_oldHome;
};

// desktop-file-validate's verdict on a file: empty when valid, else what it printed.
inline QString desktopFileProblems(const QString &path)
{
    QProcess validator;
    // Merged, so that complaints on standard error reach readAll() too.
    validator.setProcessChannelMode(QProcess::MergedChannels);
    validator.start(QStringLiteral("desktop-file-validate"), {path});
    if (!validator.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not run");
    const QString output = QString::fromUtf8(validator.readAll()).trimmed();
    // Printed text counts as a problem even when the exit code is 0, so warnings fail the test as
    // well.
    if (validator.exitStatus() != QProcess::NormalExit || validator.exitCode() != 0 || !output.isEmpty())
        return output.isEmpty() ? QStringLiteral("desktop-file-validate failed") : output;
    return {};
}

} // namespace veltrano::test
