/*
 * Tests the store that keeps the autostart entry, without a window: where the entry lies, what is
 * written into it and which existing entries count as the program's own. The cases build a
 * ConfigHome before they touch the store, because the entry's path follows the environment.
 * Written entries are read back through the store, and the path table also puts them before
 * desktopFileProblems() and GLib, so that a mistake shared by the store's writer and reader still
 * shows. Failures are read from the Outcome, whose reason is text for the user.
 */
#include "AutoStartFixture.h"
#include "XdgAutoStartStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace veltrano;
using veltrano::test::ConfigHome;
using veltrano::test::desktopFileProblems;

namespace {

const QString IconName = QStringLiteral("org.veltrano.Veltrano");

// What GLib, which most desktops use to start autostart entries, would run for the entry.
QString programGLibWouldStart(const QString &entry)
{
    // A helper script asks GLib from a separate process. If it cannot start, takes longer than 30
    // seconds or exits with an error, the returned text begins with "<" and so cannot equal an
    // absolute path: the caller's comparison fails and prints what the script complained about.
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QFINDTESTDATA("glib-exec-program.py"), entry});
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return QStringLiteral("<GLib failed: %1>").arg(QString::fromUtf8(python.readAllStandardError()));
    // The output is not trimmed, as a path may hold blanks, tabs or newlines that belong to it.
    return QString::fromUtf8(python.readAllStandardOutput());
}

} // namespace

class TestXdgAutoStartStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsTheConfigHome();
    void fallsBackToHomeConfig();
    void pathsComeBackUnchanged_data();
    void pathsComeBackUnchanged();
    void writeCreatesMissingFolders();
    void writeIntoAPlainFileFailsWithItsReason();
    void removeDeletesOnlyOurEntry();
    void whoseEntryItIs_data();
    void whoseEntryItIs();
};

void TestXdgAutoStartStore::followsTheConfigHome()
{
    ConfigHome home;
    QCOMPARE(XdgAutoStartStore::entryPath(), home.entryPath());

    // A relative XDG_CONFIG_HOME is ignored, as the base-directory rules say.
    qputenv("HOME", QFile::encodeName(home.root()));
    // HOME is set to the fixture's root first, because the fallback path is built from it and
    // would otherwise lie in the real home.
    qputenv("XDG_CONFIG_HOME", "relative/config");
    QCOMPARE(XdgAutoStartStore::entryPath(), home.root() + u"/.config/autostart/VazuDozavere.desktop");
}

void TestXdgAutoStartStore::fallsBackToHomeConfig()
{
    ConfigHome home;
    qunsetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.root()));

    XdgAutoStartStore store(IconName);
    // Checked before the write, so that the exists() at the end can only be true because of the
    // entry written in between.
    QVERIFY(!store.exists());
    const AutoStartStore::Outcome outcome = store.write(QStringLiteral("/usr/bin/veltrano"));
    QVERIFY2(outcome.ok, qPrintable(outcome.reason));
    QVERIFY(QFileInfo::exists(home.root() + u"/.config/autostart/VazuDozavere.desktop"));
    QVERIFY(store.exists());
}

// Each row aims at a character with a meaning of its own in an Exec line or in the escapes of a
// desktop file. The row "escape letters" holds real backslashes followed by letters, so \n must
// come back as two characters, not as a newline. In "percent", the two signs of %% must both
// survive, though an Exec line reads %% as one.
void TestXdgAutoStartStore::pathsComeBackUnchanged_data()
{
    // The folders the program lies in, below a temporary folder.
    QTest::addColumn<QString>("folder");
    QTest::newRow("plain") << QStringLiteral("bin");
    QTest::newRow("blanks") << QStringLiteral("My Programs/Veltrano 3");
    QTest::newRow("double quote") << QStringLiteral("a\"b");
    QTest::newRow("single quote") << QStringLiteral("it's");
    QTest::newRow("dollar") << QStringLiteral("$HOME/${x}");
    QTest::newRow("percent") << QStringLiteral("100%/%f %u %%");
    QTest::newRow("backslash") << QStringLiteral("back\\slash\\\\two\\");
    QTest::newRow("backtick") << QStringLiteral("`id`");
    QTest::newRow("shell signs") << QStringLiteral("a;b&c|d<e>f*g?h#i(j)~k");
    QTest::newRow("tab and newline") << QStringLiteral("tab\there/new\nline");
    QTest::newRow("chinese") << QStringLiteral("用户/定时 关机");
    QTest::newRow("escape letters") << QStringLiteral("\\s\\n\\t\\r");
}

void TestXdgAutoStartStore::pathsComeBackUnchanged()
{
    QFETCH(QString, folder);
    ConfigHome home;
    // Nothing is created at this path, so write() has to record a program without finding it
    // there. The row "backslash" puts a backslash right before the slash that follows the folder.
    const QString path = home.root() + u'/' + folder + u"/veltrano";
    XdgAutoStartStore store(IconName);

    const AutoStartStore::Outcome outcome = store.write(path);
    QVERIFY2(outcome.ok, qPrintable(outcome.reason));
    QVERIFY(store.exists());
    QCOMPARE(store.registeredExecutable(), path);

    // The entry is valid, and a real desktop reads the same program out of it.
    const QString problems = desktopFileProblems(home.entryPath());
    QVERIFY2(problems.isEmpty(), qPrintable(problems));
    QCOMPARE(programGLibWouldStart(home.entryPath()), path);
}

void TestXdgAutoStartStore::writeCreatesMissingFolders()
{
    ConfigHome home;
    QVERIFY(!QFileInfo::exists(home.configPath()));
    XdgAutoStartStore store(IconName);

    const AutoStartStore::Outcome outcome = store.write(QStringLiteral("/usr/bin/veltrano"));
    QVERIFY2(outcome.ok, qPrintable(outcome.reason));
    QVERIFY(QFileInfo(home.autostartPath()).isDir());
    // Folders made for the user's configuration are the user's alone.
    QCOMPARE(QFileInfo(home.configPath()).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    // The listing includes hidden files, so a temporary file left beside the entry would fail the
    // comparison.
    QCOMPARE(QDir(home.autostartPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("VazuDozavere.desktop")});
}

void TestXdgAutoStartStore::writeIntoAPlainFileFailsWithItsReason()
{
    ConfigHome home;
    QVERIFY(QDir().mkpath(home.configPath()));
    QFile blocker(home.autostartPath());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.write("not a folder");
    blocker.close();

    XdgAutoStartStore store(IconName);
    const AutoStartStore::Outcome outcome = store.write(QStringLiteral("/usr/bin/veltrano"));
    QVERIFY(!outcome.ok);
    QVERIFY2(outcome.reason.startsWith(u"无法创建自启动文件夹 " + home.autostartPath() + u"："),
             qPrintable(outcome.reason));
    // The fixed words take 11 characters and the colon one more, so a text of exactly the path's
    // length plus 12 would end at the colon. Anything longer carries a reason.
    QVERIFY(outcome.reason.size() > home.autostartPath().size() + 12);
    QVERIFY(!store.exists());
    QVERIFY(QFileInfo(home.autostartPath()).isFile());
    // "not a folder" is 12 bytes long: the failed write has neither emptied nor extended the file
    // in its way.
    QCOMPARE(blocker.size(), 12);
    QCOMPARE(QDir(home.configPath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList{QStringLiteral("autostart")});
}

void TestXdgAutoStartStore::removeDeletesOnlyOurEntry()
{
    ConfigHome home;
    XdgAutoStartStore store(IconName);

    // Nothing to remove: success, and nothing is created.
    QVERIFY(store.remove().ok);
    QVERIFY(!QFileInfo::exists(home.configPath()));

    QVERIFY(store.write(QStringLiteral("/usr/bin/veltrano")).ok);
    QVERIFY(store.remove().ok);
    QVERIFY(!QFileInfo::exists(home.entryPath()));
    // Removing takes the entry but leaves its folder, which other programs may use as well.
    QVERIFY(QFileInfo(home.autostartPath()).isDir());

    // Another program's entry of that name stays where it is.
    const QByteArray foreign = "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other --tray\n";
    QVERIFY(home.putEntry(foreign));
    // A foreign entry is no failure for remove(): the program has no entry of its own, which is
    // the state the caller asked for.
    QVERIFY(store.remove().ok);
    QCOMPARE(home.entryText(), foreign);

    // Our own write replaces it.
    QVERIFY(store.write(QStringLiteral("/opt/My Apps/veltrano")).ok);
    QCOMPARE(store.registeredExecutable(), QStringLiteral("/opt/My Apps/veltrano"));
    // The Icon line carries the name given to the store's constructor.
    QVERIFY(home.entryText().contains("Icon=org.veltrano.Veltrano\n"));
}

void TestXdgAutoStartStore::whoseEntryItIs_data()
{
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<bool>("registered");
    QTest::addColumn<QString>("program");

    // The leading comment line shows that the group header need not be the first line of the file.
    const QByteArray head = "# written by hand\n[Desktop Entry]\nType=Application\nName=X\n";
    // The file name has to match as a whole: other-veltrano merely ends in the name. In the next
    // row the name is an argument, which does not count either.
    QTest::newRow("another program") << head + "Exec=/usr/bin/other-veltrano --tray\n" << false << QString();
    QTest::newRow("another program, quoted") << head + "Exec=\"/usr/bin/other\" veltrano\n" << false << QString();
    // Blanks around the equals sign are allowed, and the field code %U is not part of the
    // program's path.
    QTest::newRow("ours by its program") << head + "Exec = /opt/old/veltrano %U\n"
                                         << true << QStringLiteral("/opt/old/veltrano");
    // The marker key makes the entry ours even though its program has another name.
    QTest::newRow("ours by the marker") << head + "Exec=\"/opt/old/tool\"\nX-Veltrano-AutoStart=true\n"
                                        << true << QStringLiteral("/opt/old/tool");
    // An entry that names our program but is hidden or switched off starts nothing, so it is
    // reported as not registered and gives no path.
    QTest::newRow("hidden") << head + "Exec=/opt/old/veltrano\nHidden=true\n" << false << QString();
    QTest::newRow("switched off") << head + "Exec=/opt/old/veltrano\nX-GNOME-Autostart-enabled=false\n"
                                  << false << QString();
    // The Exec of the action group would match, but only the main group's /bin/true decides.
    QTest::newRow("keys of another group") << QByteArray("[Desktop Entry]\nType=Application\nName=X\nExec=/bin/true\n"
                                                         "[Desktop Action go]\nExec=/opt/veltrano\n")
                                           << false << QString();
    // An Exec line that cannot be split into arguments yields no program, so there is nothing to
    // recognise the entry by.
    QTest::newRow("unterminated quote") << head + "Exec=\"/opt/old/veltrano\n" << false << QString();
    QTest::newRow("empty file") << QByteArray() << false << QString();
}

void TestXdgAutoStartStore::whoseEntryItIs()
{
    QFETCH(QByteArray, entry);
    QFETCH(bool, registered);
    QFETCH(QString, program);
    ConfigHome home;
    QVERIFY(home.putEntry(entry));

    const XdgAutoStartStore store(IconName);
    QCOMPARE(store.exists(), registered);
    QCOMPARE(store.registeredExecutable(), program);
    // Asking about an entry must not rewrite it, not even one that is ours but points to an old
    // path.
    QCOMPARE(home.entryText(), entry);
}

QTEST_GUILESS_MAIN(TestXdgAutoStartStore)
#include "tst_xdgautostartstore.moc"
