// The diagnostics as users read them: a message of a veltrano category is one line
// "veltrano: ...", QT_LOGGING_RULES turns one area off and leaves the others, and a message of
// Qt's own keeps Qt's format. The rules are read from the environment when a process starts,
// so each row runs this program once more to say its lines.
#include "Log.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <cstring>

using namespace Qt::StringLiterals;
using namespace veltrano;

namespace {

Q_LOGGING_CATEGORY(lcQtLike, "qt.test")

constexpr char SayArgument[] = "--say";

int Say()
{
    test::WriteUserLogToStderr();
    qCWarning(lcTray, "the tray %s", "line");
    qCWarning(lcSound, "the sound line");
    qCWarning(lcQtLike, "Qt's own line");
    return 0;
}

} // namespace

class TestUserLog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void lines_data();
    void lines();
};

void TestUserLog::lines_data()
{
    QTest::addColumn<QString>("rules");
    QTest::addColumn<QString>("said");

    QTest::newRow("no rules") << QString()
                              << u"veltrano: the tray line\nveltrano: the sound line\nqt.test: Qt's own line\n"_s;
    QTest::newRow("tray off") << u"veltrano.tray.warning=false"_s
                              << u"veltrano: the sound line\nqt.test: Qt's own line\n"_s;
    QTest::newRow("all of ours off") << u"veltrano.*=false"_s << u"qt.test: Qt's own line\n"_s;
}

void TestUserLog::lines()
{
    QFETCH(QString, rules);
    QFETCH(QString, said);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(u"QT_MESSAGE_PATTERN"_s);
    environment.insert(u"QT_LOGGING_RULES"_s, rules);
    // Qt on Windows sends its own messages to the debugger when no console is attached.
    environment.insert(u"QT_FORCE_STDERR_LOGGING"_s, u"1"_s);
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(SayArgument)});
    QVERIFY(process.waitForFinished(30'000));
    QCOMPARE(process.exitCode(), 0);
    QCOMPARE(QString::fromLocal8Bit(process.readAllStandardError()).remove(u'\r'), said);
}

int main(int argc, char *argv[])
{
    if (argc == 2 && std::strcmp(argv[1], SayArgument) == 0)
        return Say();
    QCoreApplication application(argc, argv);
    TestUserLog test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_userlog.moc"
