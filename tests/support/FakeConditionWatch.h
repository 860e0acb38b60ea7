#pragma once

#include "ConditionWatch.h"

namespace veltrano::test {

// A watch the test drives: it meets, loses and reports progress when told, and refuses a start
// or the whole kind when set to.
class FakeConditionWatch final : public ConditionWatch
{
public:
    using ConditionWatch::ConditionWatch;

    QString unavailableReason() const override { return m_unavailable; }
    QString start(const RunCondition &condition) override
    {
        ++m_starts;
        if (!m_refusal.isEmpty())
            return m_refusal;
        m_condition = condition;
        m_watching = true;
        if (m_meetOnStart)
            Q_EMIT met();
        return {};
    }
    void stop() override { m_watching = false; }
    bool isWatching() const override { return m_watching; }
    QString progressText() const override { return m_progress; }

    void setUnavailable(const QString &reason) { m_unavailable = reason; }
    void refuseStarts(const QString &refusal) { m_refusal = refusal; }
    // The condition holds already: met() comes from inside start().
    void meetOnStart() { m_meetOnStart = true; }
    void setProgress(const QString &text)
    {
        m_progress = text;
        Q_EMIT progressChanged();
    }
    // It goes on watching until the run stops it, so that a run that forgets to shows.
    void meet() { Q_EMIT met(); }
    void lose() { Q_EMIT lost(); }

    int starts() const { return m_starts; }
    void clearStarts() { m_starts = 0; }
    const RunCondition &condition() const { return m_condition; }

private:
    QString m_unavailable;
    QString m_refusal;
    QString m_progress = QStringLiteral("等待 ffmpeg 退出");
    RunCondition m_condition;
    bool m_watching = false;
    bool m_meetOnStart = false;
    int m_starts = 0;
};

} // namespace veltrano::test
