/*
 * Drives the autostart checkbox of a real window and compares what it shows with the desktop entry
 * on disk. The cases share one order: a ConfigHome is made first, then the store, and openWindow()
 * receives a pointer to that store, so the window starts from the state the case prepared. Clicks
 * go through clickBox(), and the outcome is read from the box, the store and the files. The store
 * is declared before the window handle and so is destroyed after it.
 */
#include "AutoStartFixture.h"
#include "TfShutDown1.h"
#include "WindowTest.h"
#include "XdgAutoStartStore.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QTest>

using namespace veltrano;
using namespace veltrano::test;

namespace {

const QString StoreName = QStringLiteral("org.veltrano.Veltrano");

// Lists a folder before its contents, hidden entries included, so a leftover temporary file would
// show up in a comparison. A config folder holding an autostart folder gives exactly those two
// paths, outer one first.
QStringList filesUnder(const QString &root)
{
    QStringList found;
    QDir dir(root);
    for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
        found.append(info.filePath());
        if (info.isDir())
            found += filesUnder(info.filePath());
    }
    return found;
}

} // namespace

class TestAutoStartBox : public WindowTest
{
    Q_OBJECT

public:
    // A case opens the window on the real store, in the configuration home it made.
    TestAutoStartBox()
        : WindowTest({.open = false})
    {
    }

private Q_SLOTS:
    void absentEntryLeavesTheBoxClearAndWritesNothing();
    void presentEntryIsPointedAtThisProgram();
    void anotherProgramsEntryIsNotOurs();
    void checkingWritesAValidEntryAndUncheckingDeletesIt();
    void uncheckingWithNoEntryDoesNothing();
    void aFailedWriteIsReportedAndTheBoxShowsTheTruth();

private:
    QCheckBox *box() const { return f->control<QCheckBox>("cbxAStart1"); }
    void clickBox() const
    {
        f->window->show();
        f->window->rbtnConfig1Click();
        // A checkbox reacts to clicks on its indicator and label, not on the empty space beside
        // them. The default click position is the widget's centre, which may miss in a wide box,
        // hence a point 6 pixels from the left edge.
        QTest::mouseClick(box(), Qt::LeftButton, {}, QPoint(6, box()->height() / 2));
    }
};

void TestAutoStartBox::absentEntryLeavesTheBoxClearAndWritesNothing()
{
    ConfigHome home;
    XdgAutoStartStore store(StoreName);
    const auto window = openWindow({.autoStart = &store});
    QVERIFY(!box()->isChecked());
    QVERIFY(!QFileInfo::exists(home.configPath()));
}

void TestAutoStartBox::presentEntryIsPointedAtThisProgram()
{
    ConfigHome home;
    // The quotes keep the blank in the old path from splitting it into two arguments.
    QVERIFY(home.putEntry("[Desktop Entry]\nType=Application\nName=Veltrano\nExec=\"/old place/veltrano\"\n"));
    XdgAutoStartStore store(StoreName);
    const auto window = openWindow({.autoStart = &store});
    QVERIFY(box()->isChecked());
    QCOMPARE(store.registeredExecutable(), QCoreApplication::applicationFilePath());
    // The newlines at both ends make this match a complete line, not a part of a longer one.
    const QByteArray exec = "\nExec=\"" + QFile::encodeName(QCoreApplication::applicationFilePath()) + "\"\n";
    QVERIFY(home.entryText().contains(exec));
}

void TestAutoStartBox::anotherProgramsEntryIsNotOurs()
{
    ConfigHome home;
    const QByteArray foreign = "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other\n";
    QVERIFY(home.putEntry(foreign));
    XdgAutoStartStore store(StoreName);
    const auto window = openWindow({.autoStart = &store});
    QVERIFY(!box()->isChecked());
    QCOMPARE(home.entryText(), foreign);

    // Unchecking never touches it; only checking replaces it with ours.
    clickBox();
    QVERIFY(box()->isChecked());
    QCOMPARE(store.registeredExecutable(), QCoreApplication::applicationFilePath());
}

void TestAutoStartBox::checkingWritesAValidEntryAndUncheckingDeletesIt()
{
    ConfigHome home;
    XdgAutoStartStore store(StoreName);
    const auto window = openWindow({.autoStart = &store});

    clickBox();
    QVERIFY(box()->isChecked());
    QVERIFY(QFileInfo(home.autostartPath()).isDir()); // created on the way
    QCOMPARE(store.registeredExecutable(), QCoreApplication::applicationFilePath());
    const QString problems = desktopFileProblems(home.entryPath());
    QVERIFY2(problems.isEmpty(), qPrintable(problems));

    clickBox();
    QVERIFY(!box()->isChecked());
    QVERIFY(!QFileInfo::exists(home.entryPath()));
}

void TestAutoStartBox::uncheckingWithNoEntryDoesNothing()
{
    ConfigHome home;
    XdgAutoStartStore store(StoreName);
    const auto window = openWindow({.autoStart = &store});
    clickBox();
    // remove() returns false for a missing file, so this also proves that the first click wrote
    // the entry.
    QVERIFY(QFile::remove(home.entryPath())); // someone else removed it meanwhile

    clickBox();
    QVERIFY(!box()->isChecked());
    // Both folders stay from the first click, and the second one neither recreates the entry nor
    // leaves another file.
    QCOMPARE(filesUnder(home.root()), QStringList({home.configPath(), home.autostartPath()}));
}

void TestAutoStartBox::aFailedWriteIsReportedAndTheBoxShowsTheTruth()
{
    ConfigHome home;
    // A plain file where the folder belongs: a barrier that holds even for root.
    QVERIFY(QDir().mkpath(home.configPath()));
    QFile blocker(home.autostartPath());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    XdgAutoStartStore store(StoreName);
    const auto window = openWindow({.autoStart = &store});
    clickBox();

    const QList<Notice> notices = f->notices.take();
    QCOMPARE(notices.size(), 1);
    const QString text = notices.first().text;
    // Only the start of the text is fixed; what follows the colon is the reason and may differ
    // between systems.
    QVERIFY2(text.startsWith(u"无法设置开机启动：无法创建自启动文件夹 " + home.autostartPath() + u"："),
             qPrintable(text));
    // The click itself had checked the box, so a clear box means that the window set it back after
    // the failure.
    QVERIFY(!box()->isChecked());
    QCOMPARE(filesUnder(home.root()), QStringList({home.configPath(), home.autostartPath()}));
    QVERIFY(QFileInfo(home.autostartPath()).isFile());
}

QTEST_MAIN(TestAutoStartBox)
#include "tst_autostartbox.moc"
