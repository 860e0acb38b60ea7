#pragma once

#include "CommandLine.h"
#include "RunSchedule.h"

#include <QDateTime>
#include <QString>

namespace veltrano {

// What a request of the command line (the program's own, or one that a later launch or a
// script forwards) comes to.
struct RunRequestOutcome
{
    // What the schedule's inputs show afterwards: the run to start, or a draft to fill them with.
    RunSchedule schedule;
    bool start = false; // the schedule is to start now, and a start accepts it
    QString refusal;    // a start refused, in the words of the window's own message box
};

// The request laid over the schedule that the inputs hold now (what it leaves out stays), an
// at-time target resolved against now: today, or tomorrow once that minute has begun today. A
// --start is checked exactly as the start button checks the inputs.
RunRequestOutcome ResolveRunRequest(const CommandLineRequest &request, const RunSchedule &current,
                                    const QDateTime &now);

} // namespace veltrano
