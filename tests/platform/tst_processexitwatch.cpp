// "程序退出" on Linux against real child processes: met at the exit and not before, a reused
// process id refused, every process of a name waited for, and no descriptor left open.
#include "ConditionRules.h"
#include "PidfdProcessExitWatch.h"
#include "ProcProcesses.h"
#include "ProcRunningPrograms.h"
#include "TryMacros.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <future>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace veltrano;

namespace {

// Killed and reaped when it goes.
struct EndChild
{
    void operator()(QProcess *child) const
    {
        child->kill();
        child->waitForFinished();
        delete child;
    }
};
using Child = std::unique_ptr<QProcess, EndChild>;

constexpr int ExitWaitMs = 10000;

qsizetype openFiles()
{
    return QDir(QStringLiteral("/proc/self/fd"))
        .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
        .size();
}

RunCondition byId(qint64 pid, quint64 startTicks = 0)
{
    RunCondition condition;
    condition.kind = ConditionKind::ProgramExits;
    condition.pid = pid;
    condition.startTicks = startTicks;
    return condition;
}

RunCondition byName(const QString &program)
{
    RunCondition condition;
    condition.kind = ConditionKind::ProgramExits;
    condition.program = program;
    return condition;
}

quint64 bootTicks()
{
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const auto perSecond = static_cast<quint64>(sysconf(_SC_CLK_TCK));
    return static_cast<quint64>(now.tv_sec) * perSecond
        + static_cast<quint64>(now.tv_nsec) * perSecond / 1'000'000'000U;
}

// A child of its own, without QProcess, whose pipes and descriptors would be counted with the
// watch's; killed and reaped when it goes.
struct Spawned
{
    explicit Spawned(const QString &program, const char *argv0 = nullptr)
    {
        const QByteArray path = QFile::encodeName(program);
        char *argv[] = {const_cast<char *>(argv0 ? argv0 : path.constData()), const_cast<char *>("60"), nullptr};
        if (posix_spawn(&pid, path.constData(), nullptr, nullptr, argv, environ) != 0)
            pid = 0;
    }
    ~Spawned() { end(); }
    void end()
    {
        if (pid <= 0)
            return;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        pid = 0;
    }
    // Killed, and left unreaped: a watch sees the exit.
    void kill9() const { kill(pid, SIGKILL); }

    pid_t pid = 0;
};

QList<qint64> pids(std::initializer_list<const QProcess *> children)
{
    QList<qint64> ids;
    for (const QProcess *child : children)
        ids.append(child->processId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

constexpr char LookVariable[] = "VELTRANO_TEST_LOOK_AS_ANOTHER_USER";

// The other side of otherUsersProcesses, run as nobody: "PLAIN-PID RENAMED-PID NAME".
int LookAsAnotherUser()
{
    const QStringList look = qEnvironmentVariable(LookVariable).split(u' ');
    const auto fail = [](const QString &why) {
        std::fprintf(stderr, "as another user: %s\n", qPrintable(why));
        return 1;
    };
    if (look.size() != 3 || geteuid() == 0)
        return fail(QStringLiteral("not another user, or no processes given"));
    const qint64 plain = look[0].toLongLong();
    const qint64 renamed = look[1].toLongLong();
    const QString name = look[2];
    const ProcessNames plainNames = ReadProcessNames(plain);
    if (!plainNames.executable.isEmpty() || ProcessName(plainNames) != name)
        return fail(
            QStringLiteral("the plain one reads as %1, %2").arg(plainNames.executable, ProcessName(plainNames)));
    const ProcessNames renamedNames = ReadProcessNames(renamed);
    if (ProcessName(renamedNames) != u"worker:" || renamedNames.comm != name.left(CommLength))
        return fail(
            QStringLiteral("the renamed one reads as %1, comm %2").arg(ProcessName(renamedNames), renamedNames.comm));
    PidfdProcessExitWatch watch;
    QSignalSpy met(&watch, &ConditionWatch::met);
    if (const QString refused = watch.start(byName(name)); !refused.isEmpty())
        return fail(refused);
    QList<qint64> both{plain, renamed};
    std::sort(both.begin(), both.end());
    if (watch.watchedProcesses() != both)
        return fail(QStringLiteral("%1 processes watched").arg(watch.watchedProcesses().size()));
    std::printf("watching\n");
    std::fflush(stdout);
    if (!met.wait(ExitWaitMs))
        return fail(QStringLiteral("not met at their exits"));
    return 0;
}

bool exited(qint64 pid)
{
    const std::optional<ProcStat> stat = ReadProcStat(pid);
    return !stat || stat->exited();
}

} // namespace

class TestProcessExitWatch : public QObject
{
    Q_OBJECT

private:
    // A child running program with args; null when it did not start.
    Child start(const QString &program, const QStringList &args)
    {
        Child child(new QProcess);
        child->start(program, args);
        if (!child->waitForStarted())
            return nullptr;
        return child;
    }
    Child sleeper(const QString &seconds = QStringLiteral("60")) { return start(m_sleeper, {seconds}); }

    QTemporaryDir m_dir;
    // A copy of sleep under a name of this run's own: other runs' processes never match it.
    QString m_sleeper;
    QString m_sleeperName;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_sleeperName = QStringLiteral("exitwatch-sleeper-%1").arg(QCoreApplication::applicationPid());
        m_sleeper = m_dir.filePath(m_sleeperName);
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), m_sleeper));
        QVERIFY(QFile::setPermissions(m_sleeper, QFile::ReadOwner | QFile::ExeOwner | QFile::ExeOther));
    }

    void byIdMetAtExit()
    {
        const Child child = sleeper(QStringLiteral("1"));
        QVERIFY(child);
        const qint64 pid = child->processId();
        PidfdProcessExitWatch watch;
        QSignalSpy met(&watch, &ConditionWatch::met);
        QCOMPARE(watch.start(byId(pid)), QString());
        QVERIFY(watch.isWatching());
        QCOMPARE(watch.progressText(), ProgramExitProgressText(m_sleeperName));
        QVERIFY(met.wait(ExitWaitMs));
        QVERIFY2(exited(pid), "met before the process exited");
        QCOMPARE(met.count(), 1);
        QVERIFY(!watch.isWatching());
        QVERIFY(watch.watchedProcesses().isEmpty());
    }

    // Another user's process as the program sees it without privileges: the link to its
    // executable hidden, so known by its command line's first word, or by comm where the
    // arguments were rewritten; watched to its exit all the same. Run as root, the test starts
    // them and then itself as nobody (LookAsAnotherUser below).
    void otherUsersProcesses()
    {
        if (geteuid() != 0)
            QSKIP("starting the test again as another user needs root");
        Spawned plain(m_sleeper);
        Spawned renamed(m_sleeper, "worker: idle");
        QVERIFY(plain.pid > 0 && renamed.pid > 0);
        QProcess look;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(LookVariable),
                   QStringLiteral("%1 %2 %3").arg(plain.pid).arg(renamed.pid).arg(m_sleeperName));
        look.setProcessEnvironment(env);
        look.start(QStringLiteral("setpriv"),
                   {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                    QStringLiteral("--clear-groups"), QCoreApplication::applicationFilePath()});
        QVERIFY(look.waitForStarted());
        QVERIFY2(look.waitForReadyRead(ExitWaitMs) && look.readLine() == "watching\n",
                 qPrintable(QString::fromLocal8Bit(look.readAllStandardError())));
        plain.kill9();
        renamed.kill9();
        QVERIFY(look.waitForFinished(ExitWaitMs));
        QVERIFY2(look.exitCode() == 0, qPrintable(QString::fromLocal8Bit(look.readAllStandardError())));
    }

    // The start time pins the id to the process chosen: a new process that took the id, or an
    // id nobody has, is refused and watches nothing.
    void startTicksPinTheProcess_data()
    {
        QTest::addColumn<qint64>("ticksOffset");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("taken at the start") << qint64(-1) << true;
        QTest::newRow("the one chosen") << qint64(0) << true;
        QTest::newRow("chosen earlier, the id since reused") << qint64(1) << false;
    }
    void startTicksPinTheProcess()
    {
        QFETCH(qint64, ticksOffset);
        QFETCH(bool, accepted);
        const Child child = sleeper();
        QVERIFY(child);
        const qint64 pid = child->processId();
        const std::optional<ProcStat> stat = ReadProcStat(pid);
        QVERIFY(stat);
        const quint64 ticks = ticksOffset < 0 ? 0 : stat->startTicks + static_cast<quint64>(ticksOffset);
        PidfdProcessExitWatch watch;
        const QString refused = watch.start(byId(pid, ticks));
        QCOMPARE(refused, accepted ? QString() : NoSuchProcessText(pid));
        QCOMPARE(watch.isWatching(), accepted);
        QCOMPARE(watch.watchedProcesses(), accepted ? QList<qint64>{pid} : QList<qint64>{});
    }

    // A real reuse: the kernel hands the id of an exited child to the next one when told its
    // last id (root only, and the machine's other processes may take the id first: tried a
    // few times).
    void reusedIdRefused()
    {
        QFile lastPid(QStringLiteral("/proc/sys/kernel/ns_last_pid"));
        if (geteuid() != 0 || !lastPid.open(QIODevice::WriteOnly))
            QSKIP("the next process id can be set only by root");
        for (int attempt = 0; attempt < 20; ++attempt) {
            Child first = sleeper();
            QVERIFY(first);
            const qint64 pid = first->processId();
            const std::optional<ProcStat> chosen = ReadProcStat(pid);
            QVERIFY(chosen);
            first->kill();
            QVERIFY(first->waitForFinished());
            first.reset();
            // Start times count in clock ticks: one in the same tick would look the same.
            QVERIFY(QTest::qWaitFor([&] { return bootTicks() > chosen->startTicks + 1; }, 1000));
            QVERIFY(lastPid.write(QByteArray::number(pid - 1)) > 0);
            QVERIFY(lastPid.flush());
            const Child second = sleeper();
            QVERIFY(second);
            if (second->processId() != pid)
                continue;
            PidfdProcessExitWatch watch;
            QCOMPARE(watch.start(byId(pid, chosen->startTicks)), NoSuchProcessText(pid));
            QVERIFY(watch.watchedProcesses().isEmpty());
            // Chosen now, it is the new process that is watched.
            QCOMPARE(watch.start(byId(pid)), QString());
            return;
        }
        QSKIP("other processes took the id each time");
    }

    void nothingToWatchRefused_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("an exited process") << QStringLiteral("exited");
        QTest::newRow("a thread's id") << QStringLiteral("thread");
        QTest::newRow("a name nothing runs") << QStringLiteral("name");
        // comm's length counts only where the executable's link is hidden.
        QTest::newRow("the sleeper's own name cut to comm's length") << QStringLiteral("cut");
    }
    void nothingToWatchRefused()
    {
        QFETCH(QString, what);
        const Child reaped = sleeper(QStringLiteral("0"));
        QVERIFY(reaped);
        const qint64 reapedPid = reaped->processId();
        QVERIFY(reaped->waitForFinished());
        std::promise<void> release;
        std::promise<qint64> tid;
        std::thread thread([&] {
            tid.set_value(gettid());
            release.get_future().wait();
        });
        const qint64 threadId = tid.get_future().get();
        // A sleeper is running, so that a name that only resembles its own is refused.
        const Child running = sleeper();
        QVERIFY(running);

        RunCondition condition;
        QString expected;
        if (what == u"exited") {
            condition = byId(reapedPid);
            expected = NoSuchProcessText(reapedPid);
        } else if (what == u"thread") {
            condition = byId(threadId);
            expected = NoSuchProcessText(threadId);
        } else {
            const QString name =
                what == u"name" ? QStringLiteral("no-such-program-%1").arg(getpid()) : m_sleeperName.left(CommLength);
            condition = byName(name);
            expected = NoSuchProgramText(name);
        }
        PidfdProcessExitWatch watch;
        const QString refused = watch.start(condition);
        release.set_value();
        thread.join();
        QCOMPARE(refused, expected);
        QVERIFY(!watch.isWatching());
        QVERIFY(watch.watchedProcesses().isEmpty());
    }

    // Every process of the name, also one started after the run began, until none is left.
    void byNameWaitsForEveryProcess()
    {
        const Child first = sleeper();
        const Child second = sleeper();
        QVERIFY(first && second);
        PidfdProcessExitWatch watch;
        QSignalSpy met(&watch, &ConditionWatch::met);
        QCOMPARE(watch.start(byName(m_sleeperName)), QString());
        QCOMPARE(watch.progressText(), ProgramExitProgressText(m_sleeperName));
        QCOMPARE(watch.watchedProcesses(), pids({first.get(), second.get()}));
        const Child later = sleeper();
        QVERIFY(later);

        first->kill();
        // The exit is taken in, and the scan then finds the later one.
        TRY_COMPARE_WITH_TIMEOUT(watch.watchedProcesses(), pids({second.get(), later.get()}), ExitWaitMs);
        second->kill();
        TRY_COMPARE_WITH_TIMEOUT(watch.watchedProcesses(), pids({later.get()}), ExitWaitMs);
        QCOMPARE(met.count(), 0);
        QVERIFY(watch.isWatching());
        later->kill();
        QVERIFY(met.wait(ExitWaitMs));
        QVERIFY(exited(later->processId()));
        QVERIFY(watch.watchedProcesses().isEmpty());
    }

    // Stopped, restarted over a run that goes, or met: the descriptors are closed each time.
    void descriptorsClosed()
    {
        Spawned first(m_sleeper);
        Spawned second(m_sleeper);
        QVERIFY(first.pid > 0 && second.pid > 0);
        const qsizetype before = openFiles();
        PidfdProcessExitWatch watch;
        QCOMPARE(watch.start(byName(m_sleeperName)), QString());
        QCOMPARE(openFiles(), before + 2);
        QCOMPARE(watch.start(byId(first.pid)), QString());
        QCOMPARE(openFiles(), before + 1);
        watch.stop();
        QVERIFY(!watch.isWatching());
        QCOMPARE(openFiles(), before);

        QSignalSpy met(&watch, &ConditionWatch::met);
        QCOMPARE(watch.start(byName(m_sleeperName)), QString());
        first.kill9();
        second.kill9();
        QVERIFY(met.wait(ExitWaitMs));
        QCOMPARE(openFiles(), before);
        first.end();
        second.end();

        // Stopped from within met(), as the run stops it.
        connect(&watch, &ConditionWatch::met, &watch, &PidfdProcessExitWatch::stop);
        Spawned third(m_sleeper);
        QVERIFY(third.pid > 0);
        const qsizetype beside = openFiles();
        QCOMPARE(watch.start(byId(third.pid)), QString());
        third.kill9();
        QVERIFY(met.wait(ExitWaitMs));
        QCOMPARE(openFiles(), beside);
    }

    // The names /proc gives, and which of them count where the executable's link is hidden
    // (another user's process).
    void processNames_data()
    {
        QTest::addColumn<QByteArray>("exe");
        QTest::addColumn<QByteArray>("cmdline");
        QTest::addColumn<QByteArray>("comm");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("named");
        const QByteArray ffmpegArgs("/usr/bin/ffmpeg\0-i\0in.mkv\0", 27);
        QTest::newRow("own: the executable")
            << QByteArray("/usr/bin/ffmpeg") << ffmpegArgs << QByteArray("ffmpeg\n") << "ffmpeg"
            << "ffmpeg" << true;
        QTest::newRow("own: the executable, not argv[0]")
            << QByteArray("/usr/bin/python3.11") << QByteArray("ffmpeg\0", 7) << QByteArray("ffmpeg\n") << "ffmpeg"
            << "python3.11" << false;
        QTest::newRow("own: replaced since it started")
            << QByteArray("/usr/bin/ffmpeg (deleted)") << ffmpegArgs << QByteArray("ffmpeg\n") << "ffmpeg"
            << "ffmpeg" << true;
        QTest::newRow("another user's: the command line")
            << QByteArray() << ffmpegArgs << QByteArray("ffmpeg\n") << "ffmpeg"
            << "ffmpeg" << true;
        QTest::newRow("another user's: arguments rewritten as one string")
            << QByteArray() << QByteArray("/opt/render/blender --background scene.blend") << QByteArray("blender\n")
            << "blender"
            << "blender" << true;
        QTest::newRow("another user's: comm holds 15 characters")
            << QByteArray() << QByteArray("worker: idle") << QByteArray("transcode-queue\n") << "transcode-queue-runner"
            << "worker:" << true;
        QTest::newRow("another user's: a shorter name is not comm's prefix")
            << QByteArray() << QByteArray() << QByteArray("ffmpeg\n") << "ffmpe"
            << "ffmpeg" << false;
        QTest::newRow("another user's: only comm") << QByteArray() << QByteArray() << QByteArray("ffmpeg\n") << "ffmpeg"
                                                   << "ffmpeg" << true;
    }
    void processNames()
    {
        QFETCH(QByteArray, exe);
        QFETCH(QByteArray, cmdline);
        QFETCH(QByteArray, comm);
        QFETCH(QString, program);
        QFETCH(QString, name);
        QFETCH(bool, named);
        const ProcessNames names = ParseProcessNames(exe, cmdline, comm);
        QCOMPARE(ProcessName(names), name);
        QCOMPARE(ProcessIsNamed(names, program), named);
    }

    // The name in parentheses may hold spaces and parentheses of its own.
    void statAfterTheLastParenthesis()
    {
        const QByteArray line = "4711 (a) b (c) S 1 4711 4711 0 -1 4194560 120 0 0 0 3 1 0 0 20 0 1 0 987654 "
                                "8192000 400 18446744073709551615 1 1 0 0 0 0 0 4096 0 0 0 17 3 0 0 0 0 0\n";
        const std::optional<ProcStat> stat = ParseProcStat(line);
        QVERIFY(stat);
        QCOMPARE(stat->state, 'S');
        QCOMPARE(stat->startTicks, quint64(987654));
        QVERIFY(!stat->kernelThread);
        QVERIFY(!ParseProcStat("4711 (cut"));
    }

    // The window's list: a child with its start time, as the user's own; not this program.
    void runningProgramsList()
    {
        const Child child = sleeper();
        QVERIFY(child);
        const QList<RunningProgram> programs = ProcRunningPrograms().list();
        const auto found = std::find_if(programs.begin(), programs.end(),
                                        [&](const RunningProgram &p) { return p.pid == child->processId(); });
        QVERIFY(found != programs.end());
        QCOMPARE(found->name, m_sleeperName);
        QCOMPARE(found->startTicks, ReadProcStat(child->processId())->startTicks);
        QVERIFY(found->own);
        QVERIFY(std::none_of(programs.begin(), programs.end(),
                             [](const RunningProgram &p) { return p.pid == QCoreApplication::applicationPid(); }));
        QList<RunningProgram> sorted = programs;
        SortRunningPrograms(sorted);
        QCOMPARE(programs, sorted);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (qEnvironmentVariableIsSet(LookVariable))
        return LookAsAnotherUser();
    TestProcessExitWatch test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_processexitwatch.moc"
