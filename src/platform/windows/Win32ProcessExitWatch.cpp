#include "Win32ProcessExitWatch.h"

#include "ConditionRules.h"
#include "Log.h"
#include "Win32Processes.h"
#include "Win32Reason.h"

#include <QWinEventNotifier>

#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <algorithm>

namespace veltrano {

namespace {

constexpr DWORD WatchAccess = SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION;

bool HasEnded(HANDLE process)
{
    return WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
}

} // namespace

Win32ProcessExitWatch::~Win32ProcessExitWatch()
{
    stop();
}

QString Win32ProcessExitWatch::start(const RunCondition &condition)
{
    stop();
    const QString refusal = condition.pid > 0 ? startById(condition) : startByName(condition);
    if (!refusal.isEmpty()) {
        stop();
        return refusal;
    }
    m_watching = true;
    return {};
}

QString Win32ProcessExitWatch::startById(const RunCondition &condition)
{
    const auto pid = DWORD(condition.pid);
    const HANDLE process = OpenProcess(WatchAccess, FALSE, pid);
    if (!process) {
        const win32::Win32Result failure = win32::LastErrorFailure(win32::RealWin32Api());
        // No such id: Windows answers "the parameter is incorrect".
        if (failure.code == ERROR_INVALID_PARAMETER)
            return NoSuchProcessText(condition.pid);
        return ProcessNotWatchableText(condition.pid, Win32Reason(failure));
    }
    // A process that has ended lingers while anyone holds a handle on it; and an id taken by a
    // newer process than the one chosen is not the chosen one.
    const std::optional<quint64> created = ProcessCreationTime(process);
    if (HasEnded(process) || (condition.startTicks != 0 && created != condition.startTicks)) {
        CloseHandle(process);
        return NoSuchProcessText(condition.pid);
    }
    m_shownName = ProcessExeFile(process);
    if (m_shownName.isEmpty())
        m_shownName = QString::number(condition.pid);
    watch(pid, process);
    return {};
}

QString Win32ProcessExitWatch::startByName(const RunCondition &condition)
{
    m_program = ProgramFileName(condition.program.trimmed());
    m_shownName = m_program;
    QString refusal;
    if (const QString failure = addProcessesByName(&refusal); !failure.isEmpty())
        return failure;
    if (!refusal.isEmpty())
        return refusal;
    return m_watched.isEmpty() ? NoSuchProgramText(m_program) : QString();
}

QString Win32ProcessExitWatch::addProcessesByName(QString *refusal)
{
    QString failure;
    const QList<SnapshotProcess> processes = TakeProcessSnapshot(&failure);
    if (!failure.isEmpty())
        return QStringLiteral("无法列出正在运行的程序：%1").arg(failure);
    const DWORD self = GetCurrentProcessId();
    for (const SnapshotProcess &process : processes) {
        if (process.pid == self || !ExeNameMatches(process.exeFile, m_program))
            continue;
        const bool held = std::any_of(m_watched.cbegin(), m_watched.cend(),
                                      [&process](const Watched &watched) { return watched.pid == process.pid; });
        if (held)
            continue;
        const HANDLE handle = OpenProcess(WatchAccess, FALSE, process.pid);
        if (!handle) {
            const win32::Win32Result opened = win32::LastErrorFailure(win32::RealWin32Api());
            // Gone between the snapshot and the look.
            if (opened.code == ERROR_INVALID_PARAMETER)
                continue;
            if (refusal && refusal->isEmpty())
                *refusal = ProcessNotWatchableText(process.pid, Win32Reason(opened));
            qCWarning(lcActions, "process %u of %s cannot be watched (%s)", unsigned(process.pid),
                      qUtf8Printable(m_program), qUtf8Printable(Win32Reason(opened)));
            continue;
        }
        if (HasEnded(handle)) {
            CloseHandle(handle);
            continue;
        }
        watch(process.pid, handle);
    }
    return {};
}

void Win32ProcessExitWatch::watch(quint32 pid, void *handle)
{
    auto *notifier = new QWinEventNotifier(handle, this);
    connect(notifier, &QWinEventNotifier::activated, this, &Win32ProcessExitWatch::onExited);
    m_watched.append({pid, handle, notifier});
}

void Win32ProcessExitWatch::onExited(void *handle)
{
    for (qsizetype i = 0; i < m_watched.size(); ++i) {
        if (m_watched[i].handle == handle) {
            release(m_watched[i]);
            m_watched.removeAt(i);
            break;
        }
    }
    if (!m_program.isEmpty()) {
        // Another process of the name may have started meanwhile: the run waits for it too.
        if (const QString failure = addProcessesByName(nullptr); !failure.isEmpty())
            qCWarning(lcActions).noquote() << failure;
    }
    if (!m_watching || !m_watched.isEmpty())
        return;
    m_watching = false;
    Q_EMIT met();
}

void Win32ProcessExitWatch::release(Watched &watched)
{
    // The notifier lets go of the handle before it is closed; it may be the one signalling now.
    watched.notifier->setEnabled(false);
    watched.notifier->deleteLater();
    CloseHandle(watched.handle);
}

void Win32ProcessExitWatch::stop()
{
    for (Watched &watched : m_watched)
        release(watched);
    m_watched.clear();
    m_watching = false;
}

QString Win32ProcessExitWatch::progressText() const
{
    return ProgramExitProgressText(m_shownName);
}

} // namespace veltrano
