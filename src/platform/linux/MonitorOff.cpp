/*
 * Tries the given ways of switching the monitors off one after another, each started from the
 * answer of the one before. perform() creates a Run that the pending callbacks share, and
 * tryPath() calls itself with the next index until a way reports Off or the list ends. Only then
 * does the caller's handler hear an outcome.
 */
#include "MonitorOff.h"

#include "ActionReasons.h"
#include "DpmsMonitorOff.h"
#include "KdeMonitorOff.h"
#include "MutterMonitorOff.h"
#include "SwayMonitorOff.h"

namespace veltrano {

struct MonitorOff::Run
{
    OutcomeHandler done;
    QString refusal;
    QString missing;
};

MonitorOff::MonitorOff(std::vector<std::unique_ptr<MonitorOffPath>> paths, QObject *parent)
    : QObject(parent)
    , m_paths(std::move(paths))
{
}

MonitorOff::~MonitorOff() = default;

std::vector<std::unique_ptr<MonitorOffPath>> MonitorOff::desktopPaths(const DpmsCalls &dpms)
{
    std::vector<std::unique_ptr<MonitorOffPath>> paths;
    paths.push_back(std::make_unique<MutterMonitorOff>());
    paths.push_back(std::make_unique<KdeMonitorOff>());
    paths.push_back(std::make_unique<DpmsMonitorOff>(dpms));
    paths.push_back(std::make_unique<SwayMonitorOff>());
    return paths;
}

void MonitorOff::perform(OutcomeHandler done)
{
    auto run = std::make_shared<Run>();
    run->done = std::move(done);
    tryPath(0, std::move(run));
}

void MonitorOff::tryPath(std::size_t index, std::shared_ptr<Run> run)
{
    if (index >= m_paths.size()) {
        // A refusal outranks a missing way whatever their order: NotHere "a", then Failed "b",
        // ends as "b".
        QString reason = !run->refusal.isEmpty() ? run->refusal : run->missing;
        run->done(ActionOutcome::failure(reason.isEmpty() ? reasons::notSupported() : reason));
        return;
    }
    // The captured run keeps the handler and the reasons alive between attempts.
    m_paths[index]->turnOff(this, [this, index, run](const MonitorOffAttempt &attempt) {
        switch (attempt.result) {
        case MonitorOffAttempt::Result::Off:
            run->done(ActionOutcome::success());
            return;
        case MonitorOffAttempt::Result::Failed:
            // Only an empty slot is filled, so later refusals do not replace the first.
            if (run->refusal.isEmpty())
                run->refusal = attempt.reason;
            break;
        case MonitorOffAttempt::Result::NotHere:
            if (!attempt.reason.isEmpty())
                run->missing = attempt.reason;
            break;
        }
        tryPath(index + 1, run);
    });
}

} // namespace veltrano
