#include "AutoStartFixture.h"
#include "TestSupport.h"
#include "TfShutDown1.h"
#include "XdgAutoStartStore.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace veltrano;
using namespace veltrano::test;

namespace {

// Answers every modal box that opens while it lives, keeping the texts it saw.
class ModalBoxAnswerer
{
public:
    ModalBoxAnswerer()
    {
        m_timer.setInterval(10);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                m_texts.append(box->text());
                box->accept();
            }
        });
        m_timer.start();
    }

    const QStringList &texts() const { return m_texts; }

private:
    QTimer m_timer;
    QStringList m_texts;
};

// The main window with a fake clock and timer, the real store, and nothing else.
class Window
{
public:
    Window()
        : m_timer(m_clock)
    {
        AppServices services;
        services.clock = &m_clock;
        services.timer = &m_timer;
        services.autoStart = &m_store;
        services.executablePath = QCoreApplication::applicationFilePath();
        window = std::make_unique<TfShutDown1>(services);
        box = window->findChild<QCheckBox *>(QStringLiteral("cbxAStart1"));
    }

    void clickBox()
    {
        window->show();
        window->rbtnConfig1Click();
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    }

    FakeClock m_clock;
    FakeWakeTimer m_timer;
    XdgAutoStartStore m_store{QStringLiteral("org.veltrano.Veltrano")};
    std::unique_ptr<TfShutDown1> window;
    QCheckBox *box = nullptr;
};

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

class TestAutoStartBox : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void absentEntryLeavesTheBoxClearAndWritesNothing();
    void presentEntryIsPointedAtThisProgram();
    void anotherProgramsEntryIsNotOurs();
    void checkingWritesAValidEntryAndUncheckingDeletesIt();
    void uncheckingWithNoEntryDoesNothing();
    void aFailedWriteIsReportedAndTheBoxShowsTheTruth();
};

void TestAutoStartBox::absentEntryLeavesTheBoxClearAndWritesNothing()
{
    ConfigHome home;
    ModalBoxAnswerer boxes;
    Window w;
    QVERIFY(!w.box->isChecked());
    QVERIFY(!QFileInfo::exists(home.configPath()));
    QVERIFY(boxes.texts().isEmpty());
}

void TestAutoStartBox::presentEntryIsPointedAtThisProgram()
{
    ConfigHome home;
    QVERIFY(home.putEntry("[Desktop Entry]\nType=Application\nName=Veltrano\nExec=\"/old place/veltrano\"\n"));
    ModalBoxAnswerer boxes;
    Window w;
    QVERIFY(w.box->isChecked());
    QCOMPARE(w.m_store.registeredExecutable(), QCoreApplication::applicationFilePath());
    const QByteArray exec = "\nExec=\"" + QFile::encodeName(QCoreApplication::applicationFilePath()) + "\"\n";
    QVERIFY(home.entryText().contains(exec));
    QVERIFY(boxes.texts().isEmpty());
}

void TestAutoStartBox::anotherProgramsEntryIsNotOurs()
{
    ConfigHome home;
    const QByteArray foreign = "[Desktop Entry]\nType=Application\nName=Other\nExec=/usr/bin/other\n";
    QVERIFY(home.putEntry(foreign));
    ModalBoxAnswerer boxes;
    Window w;
    QVERIFY(!w.box->isChecked());
    QCOMPARE(home.entryText(), foreign);

    // Unchecking never touches it; only checking replaces it with ours.
    w.clickBox();
    QVERIFY(w.box->isChecked());
    QCOMPARE(w.m_store.registeredExecutable(), QCoreApplication::applicationFilePath());
    QVERIFY(boxes.texts().isEmpty());
}

void TestAutoStartBox::checkingWritesAValidEntryAndUncheckingDeletesIt()
{
    ConfigHome home;
    ModalBoxAnswerer boxes;
    Window w;

    w.clickBox();
    QVERIFY(w.box->isChecked());
    QVERIFY(QFileInfo(home.autostartPath()).isDir()); // created on the way
    QCOMPARE(w.m_store.registeredExecutable(), QCoreApplication::applicationFilePath());
    const QString problems = desktopFileProblems(home.entryPath());
    QVERIFY2(problems.isEmpty(), qPrintable(problems));

    w.clickBox();
    QVERIFY(!w.box->isChecked());
    QVERIFY(!QFileInfo::exists(home.entryPath()));
    QVERIFY(boxes.texts().isEmpty());
}

void TestAutoStartBox::uncheckingWithNoEntryDoesNothing()
{
    ConfigHome home;
    ModalBoxAnswerer boxes;
    Window w;
    w.clickBox();
    QVERIFY(QFile::remove(home.entryPath())); // someone else removed it meanwhile

    w.clickBox();
    QVERIFY(!w.box->isChecked());
    QCOMPARE(filesUnder(home.root()), QStringList({home.configPath(), home.autostartPath()}));
    QVERIFY(boxes.texts().isEmpty());
}

void TestAutoStartBox::aFailedWriteIsReportedAndTheBoxShowsTheTruth()
{
    ConfigHome home;
    // A plain file where the folder belongs: a barrier that holds even for root.
    QVERIFY(QDir().mkpath(home.configPath()));
    QFile blocker(home.autostartPath());
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    ModalBoxAnswerer boxes;
    Window w;
    w.clickBox();

    QCOMPARE(boxes.texts().size(), 1);
    const QString text = boxes.texts().first();
    QVERIFY2(text.startsWith(u"无法设置开机启动：无法创建自启动文件夹 " + home.autostartPath() + u"："),
             qPrintable(text));
    QVERIFY(!w.box->isChecked());
    QCOMPARE(filesUnder(home.root()), QStringList({home.configPath(), home.autostartPath()}));
    QVERIFY(QFileInfo(home.autostartPath()).isFile());
}

QTEST_MAIN(TestAutoStartBox)
#include "tst_autostartbox.moc"
