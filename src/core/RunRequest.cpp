#include "RunRequest.h"

#include "ScheduleRules.h"

namespace veltrano {

RunRequestOutcome ResolveRunRequest(const CommandLineRequest &request, const RunSchedule &current, const QDateTime &now)
{
    RunRequestOutcome outcome;
    RunSchedule &schedule = outcome.schedule;
    schedule = current;
    if (request.action)
        schedule.action = *request.action;
    if (request.countdown || request.atTime) {
        schedule.condition = {};
        schedule.latest = {};
    }
    if (request.condition) {
        schedule.condition = *request.condition;
        schedule.latest = request.latest ? ResolveAtTime(*request.latest, now) : QDateTime();
    }
    if (request.countdown) {
        schedule.countdown = true;
        schedule.length = *request.countdown;
    }
    if (request.atTime) {
        schedule.countdown = false;
        schedule.target = ResolveAtTime(*request.atTime, now);
    }
    if (request.start && schedule.onCondition()) {
        // The run judges a condition: whether this session can watch it is the platform's.
        outcome.start = true;
    } else if (request.start) {
        outcome.start = IsScheduleStartValid(schedule, now);
        if (!outcome.start)
            outcome.refusal = StartRefusalText();
    }
    return outcome;
}

} // namespace veltrano
