#pragma once

#include "RunCondition.h"

#include <QObject>
#include <QString>

namespace veltrano {

// A watch over one kind of condition, made by the platform; the run starts and stops it. It
// waits on the system's events (a process descriptor, an idle alarm) wherever they exist, so
// that a run that waits costs nothing; only the network is sampled.
class ConditionWatch : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Why this kind cannot be watched in this session (no idle source, say); empty when it
    // can. The window disables the kind's entry with this text.
    virtual QString unavailableReason() const { return {}; }
    // Begins watching condition; on refusal (no such process, an unknown interface) returns
    // the reason in the window's words and watches nothing. A watch that goes is replaced.
    virtual QString start(const RunCondition &condition) = 0;
    virtual void stop() = 0;
    virtual bool isWatching() const = 0;
    // What the run waits for, as the digits' place, the overlay and the tray hint show it:
    // "等待 ffmpeg 退出", "无人操作 12/20 分钟", ...
    virtual QString progressText() const = 0;

Q_SIGNALS:
    // progressText() changed.
    void progressChanged();
    // The condition holds now. A watch of the user's absence goes on watching for input.
    // It may come from inside start(), when the condition holds already.
    void met();
    // Input came after met(): the user is back (user absence only); the watch waits for the
    // absence again.
    void lost();
};

// The platform's watches, one per kind; none: that kind is refused.
struct ConditionWatches
{
    ConditionWatch *programExits = nullptr;
    ConditionWatch *userIdle = nullptr;
    ConditionWatch *networkQuiet = nullptr;

    ConditionWatch *forKind(ConditionKind kind) const
    {
        switch (kind) {
        case ConditionKind::ProgramExits:
            return programExits;
        case ConditionKind::UserIdle:
            return userIdle;
        case ConditionKind::NetworkQuiet:
            return networkQuiet;
        case ConditionKind::None:
            break;
        }
        return nullptr;
    }
};

} // namespace veltrano
