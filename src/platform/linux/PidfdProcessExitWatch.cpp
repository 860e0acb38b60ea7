#include "PidfdProcessExitWatch.h"

#include "ConditionRules.h"
#include "Log.h"
#include "ProcProcesses.h"

#include <QSocketNotifier>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/syscall.h>
#include <unistd.h>

namespace veltrano {
namespace {

// Debian 12's <sys/pidfd.h> declares pidfd_open without C linkage.
int pidfdOpen(qint64 pid)
{
    return static_cast<int>(syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0U));
}

} // namespace

PidfdProcessExitWatch::PidfdProcessExitWatch(QObject *parent)
    : ConditionWatch(parent)
{
}

PidfdProcessExitWatch::~PidfdProcessExitWatch()
{
    closeAll();
}

QString PidfdProcessExitWatch::start(const RunCondition &condition)
{
    stop();
    m_byName = condition.pid <= 0;
    const QString refused = m_byName ? startByName(condition.program) : startById(condition);
    if (!refused.isEmpty())
        closeAll();
    m_watching = refused.isEmpty();
    return refused;
}

void PidfdProcessExitWatch::stop()
{
    ++m_generation;
    m_watching = false;
    closeAll();
}

QString PidfdProcessExitWatch::progressText() const
{
    return ProgramExitProgressText(m_program);
}

QList<qint64> PidfdProcessExitWatch::watchedProcesses() const
{
    QList<qint64> pids;
    for (const Process &process : m_processes)
        pids.append(process.pid);
    std::sort(pids.begin(), pids.end());
    return pids;
}

QString PidfdProcessExitWatch::startById(const RunCondition &condition)
{
    const qint64 pid = condition.pid;
    const std::optional<ProcStat> before = ReadProcStat(pid);
    // A start time other than the one chosen: the process chosen has gone and its id was
    // given to another.
    if (!before || (condition.startTicks != 0 && before->startTicks != condition.startTicks))
        return NoSuchProcessText(pid);
    m_program = ProcessName(ReadProcessNames(pid));
    if (m_program.isEmpty())
        m_program = QString::number(pid);
    int error = 0;
    switch (open(pid, before->startTicks, &error)) {
    case Opened::Watching:
        return {};
    case Opened::Gone:
        // It was there at the first look and has exited since: what the run waits for.
        meetLater();
        return {};
    case Opened::Failed:
        break;
    }
    // The id of a thread, not of a process (EINVAL before Linux 6.9).
    if (error == ENOENT || error == EINVAL)
        return NoSuchProcessText(pid);
    return ProcessNotWatchableText(pid, QString::fromLocal8Bit(std::strerror(error)));
}

QString PidfdProcessExitWatch::startByName(const QString &program)
{
    m_program = program;
    const Scan scan = watchNamed();
    if (scan.found == 0)
        return NoSuchProgramText(program);
    if (scan.error != 0)
        return ProcessNotWatchableText(scan.failedPid, QString::fromLocal8Bit(std::strerror(scan.error)));
    // Each one seen has exited while the scan went on.
    if (m_processes.empty())
        meetLater();
    return {};
}

PidfdProcessExitWatch::Opened PidfdProcessExitWatch::open(qint64 pid, quint64 startTicks, int *error)
{
    const int fd = pidfdOpen(pid);
    if (fd < 0) {
        if (errno == ESRCH)
            return Opened::Gone;
        *error = errno;
        return Opened::Failed;
    }
    // The descriptor may be of a new process that took the id after the first look.
    const std::optional<ProcStat> after = ReadProcStat(pid);
    if (!after || after->startTicks != startTicks) {
        ::close(fd);
        return Opened::Gone;
    }
    Process process{pid, startTicks, fd, new QSocketNotifier(fd, QSocketNotifier::Read, this)};
    connect(process.notifier, &QSocketNotifier::activated, this, [this, fd] { onExited(fd); });
    m_processes.push_back(std::move(process));
    return Opened::Watching;
}

PidfdProcessExitWatch::Scan PidfdProcessExitWatch::watchNamed()
{
    Scan scan;
    const qint64 self = getpid();
    for (const qint64 pid : ProcessIds()) {
        const std::optional<ProcStat> stat = ReadProcStat(pid);
        // An exited process waiting to be reaped keeps its comm: it would be found again
        // at once.
        if (pid == self || !stat || stat->exited() || stat->kernelThread)
            continue;
        if (!ProcessIsNamed(ReadProcessNames(pid), m_program))
            continue;
        ++scan.found;
        const bool known = std::any_of(m_processes.begin(), m_processes.end(), [&](const Process &process) {
            return process.pid == pid && process.startTicks == stat->startTicks;
        });
        if (known)
            continue;
        int error = 0;
        if (open(pid, stat->startTicks, &error) == Opened::Failed) {
            scan.failedPid = pid;
            scan.error = error;
        }
    }
    return scan;
}

void PidfdProcessExitWatch::onExited(int fd)
{
    const auto exited =
        std::find_if(m_processes.begin(), m_processes.end(), [fd](const Process &process) { return process.fd == fd; });
    if (exited == m_processes.end())
        return;
    close(*exited);
    m_processes.erase(exited);
    if (!m_byName) {
        meet();
        return;
    }
    const Scan scan = watchNamed();
    if (scan.error != 0) {
        // Not met while one of the name still runs unwatched; the next exit tries again.
        qCWarning(lcActions).noquote() << "process" << scan.failedPid << "of" << m_program
                                       << "cannot be watched:" << QString::fromLocal8Bit(std::strerror(scan.error));
        return;
    }
    if (m_processes.empty())
        meet();
}

void PidfdProcessExitWatch::close(Process &process)
{
    // Also from within the notifier's own signal (the run stops the watch when it is met).
    process.notifier->setEnabled(false);
    process.notifier->deleteLater();
    ::close(process.fd);
}

void PidfdProcessExitWatch::closeAll()
{
    for (Process &process : m_processes)
        close(process);
    m_processes.clear();
}

void PidfdProcessExitWatch::meetLater()
{
    // start() returns first, so that the run knows it waits before it hears of the exit.
    QMetaObject::invokeMethod(
        this,
        [this, generation = m_generation] {
            if (generation == m_generation && m_watching)
                meet();
        },
        Qt::QueuedConnection);
}

void PidfdProcessExitWatch::meet()
{
    m_watching = false;
    closeAll();
    Q_EMIT met();
}

} // namespace veltrano
