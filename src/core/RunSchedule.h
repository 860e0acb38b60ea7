#pragma once

#include "ActionKind.h"
#include "CountdownInput.h"
#include "RunCondition.h"

#include <QDateTime>
#include <QtGlobal>

namespace veltrano {

// A schedule, typed: what every entrance (the window's start button, the command line, a later
// launch, a script) hands the run, and what the form's locked inputs show during it.
struct RunSchedule
{
    ActionKind action = ActionKind::Alarm;
    bool countdown = true;
    CountdownInput length; // countdown: as the two spinners hold it
    QDateTime target;      // at-time: the start of the target minute
    // On a condition (kind not None): the run waits for it instead of the clock, and acts at
    // latest (when valid) if the condition has not come by then.
    RunCondition condition = {};
    QDateTime latest = {};

    bool onCondition() const { return condition.kind != ConditionKind::None; }

    // The countdown's length in seconds.
    qint64 seconds() const { return (qint64{length.hours} * 60 + length.minutes) * 60; }

    friend bool operator==(const RunSchedule &, const RunSchedule &) = default;
};

} // namespace veltrano
