#include "ConditionRules.h"
#include "Win32NetworkQuietWatch.h"
#include "Win32ProcessExitWatch.h"
#include "Win32Processes.h"
#include "Win32RunningPrograms.h"
#include "Win32UserIdleWatch.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <winsock2.h>
#include <ws2ipdef.h>

#include <iphlpapi.h>
#include <windows.h>

#include <algorithm>
#include <memory>

using namespace veltrano;

namespace {

// A process id above any that Windows or Wine hands out.
constexpr qint64 AbsentPid = 2147483000;

// A child that runs until it is ended: ping of the loopback, a minute long.
std::unique_ptr<QProcess> StartChild()
{
    auto child = std::make_unique<QProcess>();
    child->start(QStringLiteral("ping"), {QStringLiteral("-n"), QStringLiteral("60"), QStringLiteral("127.0.0.1")});
    if (!child->waitForStarted(30000))
        return nullptr;
    return child;
}

// Input as the user gives it; the system's last input moves to now.
void MoveMouse()
{
    static LONG step = 1;
    INPUT input{};
    input.type = INPUT_MOUSE;
    input.mi.dx = step;
    input.mi.dwFlags = MOUSEEVENTF_MOVE;
    step = -step;
    SendInput(1, &input, sizeof input);
}

qint64 IdleMs()
{
    LASTINPUTINFO info{};
    info.cbSize = sizeof info;
    GetLastInputInfo(&info);
    return qint64(GetTickCount() - info.dwTime);
}

quint64 CreationTime(qint64 pid)
{
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, DWORD(pid));
    if (!process)
        return 0;
    const quint64 created = ProcessCreationTime(process).value_or(0);
    CloseHandle(process);
    return created;
}

RunCondition ProgramCondition(qint64 pid, quint64 startTicks, const QString &program)
{
    RunCondition condition;
    condition.kind = ConditionKind::ProgramExits;
    condition.pid = pid;
    condition.startTicks = startTicks;
    condition.program = program;
    return condition;
}

} // namespace

class TestWin32ConditionWatches : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void programExits_data();
    void programExits();
    void programRefused_data();
    void programRefused();
    void runningProgramsListTheChild();
    void networkInterfaces();
    void userIdleMetLostAndMetAgain();
};

void TestWin32ConditionWatches::programExits_data()
{
    // How the child is named: by its id (with its creation time, as the window's list gives
    // it, or without), or by its executable's name as a user types it.
    QTest::addColumn<bool>("byId");
    QTest::addColumn<bool>("pinned");
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("shown"); // the name in the progress text
    QTest::newRow("by id, pinned to its creation") << true << true << QString() << QStringLiteral("ping.exe");
    QTest::newRow("by id alone") << true << false << QString() << QStringLiteral("ping.exe");
    QTest::newRow("by name, capitals without .exe")
        << false << false << QStringLiteral("PING") << QStringLiteral("PING");
    QTest::newRow("by path and name") << false << false << QStringLiteral(R"(C:\windows\system32\ping.exe)")
                                      << QStringLiteral("ping.exe");
}

void TestWin32ConditionWatches::programExits()
{
    QFETCH(bool, byId);
    QFETCH(bool, pinned);
    QFETCH(QString, program);
    QFETCH(QString, shown);
    const std::unique_ptr<QProcess> child = StartChild();
    QVERIFY(child);
    const qint64 pid = child->processId();
    Win32ProcessExitWatch watch;
    QSignalSpy met(&watch, &ConditionWatch::met);
    const QString refused = watch.start(ProgramCondition(byId ? pid : 0, pinned ? CreationTime(pid) : 0, program));
    QVERIFY2(refused.isEmpty(), qPrintable(refused));
    QVERIFY(watch.isWatching());
    QCOMPARE(watch.progressText().toLower(), ProgramExitProgressText(shown).toLower());
    QVERIFY(met.isEmpty());
    child->kill();
    QVERIFY(child->waitForFinished(30000));
    QVERIFY(met.wait(10000));
    QCOMPARE(met.size(), 1);
    QVERIFY(!watch.isWatching());
}

void TestWin32ConditionWatches::programRefused_data()
{
    QTest::addColumn<int>("which"); // 0: the child's id pinned to another moment, 1: an id none has, 2: a name
    QTest::addColumn<QString>("named");
    QTest::newRow("an id now held by a newer process than the one chosen") << 0 << QString();
    QTest::newRow("an id no process has") << 1 << QString::number(AbsentPid);
    QTest::newRow("a name no process has") << 2 << QStringLiteral("veltrano-no-such-program");
}

void TestWin32ConditionWatches::programRefused()
{
    QFETCH(int, which);
    QFETCH(QString, named);
    const std::unique_ptr<QProcess> child = StartChild();
    QVERIFY(child);
    const qint64 pid = child->processId();
    RunCondition condition;
    if (which == 0) {
        // Chosen before the child had the id: its creation is later than the choice's.
        condition = ProgramCondition(pid, CreationTime(pid) - 1, {});
        named = QString::number(pid);
    } else if (which == 1) {
        condition = ProgramCondition(AbsentPid, 0, {});
    } else {
        condition = ProgramCondition(0, 0, named);
    }
    Win32ProcessExitWatch watch;
    const QString refused = watch.start(condition);
    QVERIFY2(refused.contains(named), qPrintable(refused));
    QVERIFY(!watch.isWatching());
    child->kill();
    child->waitForFinished(30000);
}

void TestWin32ConditionWatches::runningProgramsListTheChild()
{
    const std::unique_ptr<QProcess> child = StartChild();
    QVERIFY(child);
    const qint64 pid = child->processId();
    const QList<RunningProgram> programs = Win32RunningPrograms().list();
    const auto found = std::find_if(programs.cbegin(), programs.cend(),
                                    [pid](const RunningProgram &program) { return program.pid == pid; });
    QVERIFY(found != programs.cend());
    QCOMPARE(found->name.toLower(), QStringLiteral("ping.exe"));
    QVERIFY(found->own);
    QCOMPARE(found->startTicks, CreationTime(pid));
    // The user's own come first.
    QVERIFY(std::is_partitioned(programs.cbegin(), programs.cend(),
                                [](const RunningProgram &program) { return program.own; }));
    child->kill();
    child->waitForFinished(30000);
}

void TestWin32ConditionWatches::networkInterfaces()
{
    RunCondition condition;
    condition.kind = ConditionKind::NetworkQuiet;
    condition.rateKiBps = 50;
    condition.seconds = 60;
    Win32NetworkQuietWatch watch;
    QVERIFY2(watch.start(condition).isEmpty(), "every physical interface");
    QVERIFY(watch.isWatching());
    QCOMPARE(watch.progressText(), NetworkWaitingForTrafficText(50));
    watch.stop();
    QVERIFY(!watch.isWatching());
    // One named by its alias, as the user reads it, in any case; a loopback too, when named.
    MIB_IF_TABLE2 *table = nullptr;
    QCOMPARE(GetIfTable2(&table), DWORD(NO_ERROR));
    QVERIFY(table->NumEntries > 0);
    const QString alias = QString::fromWCharArray(table->Table[0].Alias);
    FreeMibTable(table);
    for (const QString &name : {alias, alias.toUpper()}) {
        condition.interfaceName = name;
        QVERIFY2(watch.start(condition).isEmpty(), qPrintable(name));
        QVERIFY(watch.isWatching());
    }
    watch.stop();
    condition.interfaceName = QStringLiteral("veltrano-no-such-interface");
    const QString refused = watch.start(condition);
    QVERIFY2(refused.contains(condition.interfaceName), qPrintable(refused));
    QVERIFY(!watch.isWatching());
}

void TestWin32ConditionWatches::userIdleMetLostAndMetAgain()
{
    // Shorter than a run may ask, so that the case takes seconds.
    constexpr qint64 absenceMs = 2000;
    RunCondition condition;
    condition.kind = ConditionKind::UserIdle;
    condition.seconds = absenceMs / 1000;
    MoveMouse();
    QTRY_VERIFY_WITH_TIMEOUT(IdleMs() >= absenceMs / 2, 10000);
    Win32UserIdleWatch watch;
    QSignalSpy met(&watch, &ConditionWatch::met);
    QSignalSpy lost(&watch, &ConditionWatch::lost);
    QVERIFY(watch.start(condition).isEmpty());
    // Input after the timer was set for the half still missing: the crossing moves with it.
    MoveMouse();
    QVERIFY(met.wait(10000));
    QVERIFY2(IdleMs() >= absenceMs, qPrintable(QString::number(IdleMs())));
    QVERIFY(lost.isEmpty());

    MoveMouse();
    QVERIFY(lost.wait(10000));
    QCOMPARE(met.size(), 1);
    QVERIFY(watch.isWatching());
    QVERIFY(met.wait(10000));
    QVERIFY2(IdleMs() >= absenceMs, qPrintable(QString::number(IdleMs())));
    watch.stop();
    QVERIFY(!watch.isWatching());
}

QTEST_GUILESS_MAIN(TestWin32ConditionWatches)
#include "tst_win32conditionwatches.moc"
