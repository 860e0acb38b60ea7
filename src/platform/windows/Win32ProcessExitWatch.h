#pragma once

#include "ConditionWatch.h"

#include <QList>
#include <QString>

class QWinEventNotifier;

namespace veltrano {

// "程序退出" on Windows: a handle on each process, waited on by a QWinEventNotifier (the system
// signals it at the exit; nothing wakes before). By name, the snapshot is taken again at each
// exit, and the condition holds once no process of that name remains.
class Win32ProcessExitWatch final : public ConditionWatch
{
    Q_OBJECT

public:
    using ConditionWatch::ConditionWatch;
    ~Win32ProcessExitWatch() override;

    QString start(const RunCondition &condition) override;
    void stop() override;
    bool isWatching() const override { return m_watching; }
    QString progressText() const override;

private:
    struct Watched
    {
        quint32 pid = 0;
        void *handle = nullptr;
        QWinEventNotifier *notifier = nullptr;
    };

    QString startById(const RunCondition &condition);
    QString startByName(const RunCondition &condition);
    // Opens every process of the name not held yet; refusal: why one cannot be opened.
    QString addProcessesByName(QString *refusal);
    void watch(quint32 pid, void *handle);
    void onExited(void *handle);
    void release(Watched &watched);

    bool m_watching = false;
    QString m_program; // by name; empty: by id
    QString m_shownName;
    QList<Watched> m_watched;
};

} // namespace veltrano
