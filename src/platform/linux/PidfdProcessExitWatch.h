#pragma once

#include "ConditionWatch.h"

#include <QList>

#include <vector>

class QSocketNotifier;

namespace veltrano {

// "程序退出" on Linux: a pidfd per process, readable once the process has exited, so that the
// wait costs no wake-up; it works for another user's process as well. A process is known by
// its id together with its start time, so that an id the system has given to a new process
// is never taken for the one chosen. By name, /proc is scanned again at each exit, until no
// process of that name remains.
class PidfdProcessExitWatch final : public ConditionWatch
{
    Q_OBJECT

public:
    explicit PidfdProcessExitWatch(QObject *parent = nullptr);
    ~PidfdProcessExitWatch() override;

    QString start(const RunCondition &condition) override;
    void stop() override;
    bool isWatching() const override { return m_watching; }
    QString progressText() const override;

    // The processes watched now, each with a descriptor open, by id.
    QList<qint64> watchedProcesses() const;

private:
    struct Process
    {
        qint64 pid = 0;
        quint64 startTicks = 0;
        int fd = -1;
        QSocketNotifier *notifier = nullptr;
    };
    enum class Opened { Watching, Gone, Failed };
    struct Scan
    {
        int found = 0;        // processes of the name the scan saw running
        qint64 failedPid = 0; // one that could not be opened, with errno
        int error = 0;
    };

    QString startById(const RunCondition &condition);
    QString startByName(const QString &program);
    // Opens a pidfd on pid if it is still the process started at startTicks.
    Opened open(qint64 pid, quint64 startTicks, int *error);
    // Watches every process named m_program not watched yet.
    Scan watchNamed();
    void onExited(int fd);
    static void close(Process &process);
    void closeAll();
    void meetLater();
    void meet();

    std::vector<Process> m_processes;
    QString m_program; // by name: the executable's name; by id: the process's name
    bool m_byName = false;
    bool m_watching = false;
    quint64 m_generation = 0; // a met() queued for an earlier start is dropped
};

} // namespace veltrano
