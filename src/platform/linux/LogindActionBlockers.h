#pragma once

#include "ActionBlockers.h"

#include <chrono>

namespace veltrano {

// What logind says would hold an action back: its inhibitors in mode "block" or "delay" for
// the lock the action takes ("shutdown" for power off and restart, "sleep" for the three
// sleeps), asked on the system bus each time, this process's own left out. Log-off and
// hang-up take no logind lock: nobody is named for them.
class LogindActionBlockers final : public ActionBlockers
{
public:
    explicit LogindActionBlockers(std::chrono::milliseconds answerTimeout = std::chrono::seconds(3));

    void list(ActionKind action, QObject *context, std::function<void(const QStringList &)> done) override;

private:
    int m_timeoutMs;
};

} // namespace veltrano
