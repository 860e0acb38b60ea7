#pragma once

#include "RunningPrograms.h"

namespace veltrano {

// The window's list of running programs, from /proc: every process but kernel threads, exited
// ones not yet reaped and this program itself, with its start time to pin its id.
class ProcRunningPrograms final : public RunningPrograms
{
public:
    QList<RunningProgram> list() const override;
};

} // namespace veltrano
