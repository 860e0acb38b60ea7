#pragma once

#include "ActionKind.h"

#include <QObject>
#include <QStringList>

#include <functional>

namespace veltrano {

// Other programs that would block or delay an action (an update in progress), for the warning
// to name: each "who: why" as the program said it.
class ActionBlockers
{
public:
    virtual ~ActionBlockers() = default;

    // Hands the list to done on context's thread; empty when nothing blocks or nobody answers.
    virtual void list(ActionKind action, QObject *context, std::function<void(const QStringList &)> done) = 0;
};

} // namespace veltrano
