#pragma once

#include "ConditionWatch.h"
#include "RunningPrograms.h"

#include <QList>

namespace veltrano::test {

// A watch that a test drives by hand: what it refuses, what it reports, when the condition is
// met or lost.
class FakeConditionWatch final : public ConditionWatch
{
public:
    QString unavailableReason() const override { return reason; }
    QString start(const RunCondition &condition) override
    {
        if (!refusal.isEmpty())
            return refusal;
        watched = condition;
        watching = true;
        return {};
    }
    void stop() override { watching = false; }
    bool isWatching() const override { return watching; }
    QString progressText() const override { return progress; }

    void setProgress(const QString &text)
    {
        progress = text;
        Q_EMIT progressChanged();
    }
    void meet() { Q_EMIT met(); }
    void lose() { Q_EMIT lost(); }

    QString reason;  // unavailable in this session, with this reason
    QString refusal; // start() refuses with this
    QString progress = QStringLiteral("等待中");
    RunCondition watched;
    bool watching = false;
};

// The running processes as a test lists them; counts the reads.
class FakeRunningPrograms final : public RunningPrograms
{
public:
    QList<RunningProgram> list() const override
    {
        ++reads;
        return programs;
    }

    QList<RunningProgram> programs;
    mutable int reads = 0;
};

} // namespace veltrano::test
