#pragma once

#include "FakeConditionWatch.h"
#include "RunningPrograms.h"

#include <QList>

namespace veltrano::test {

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
