#pragma once

#include "RunningProgram.h"

#include <QList>

namespace veltrano {

// The processes the window offers for "程序退出", read when the list opens.
class RunningPrograms
{
public:
    virtual ~RunningPrograms() = default;
    // Every process whose name can be read, sorted with SortRunningPrograms.
    virtual QList<RunningProgram> list() const = 0;
};

} // namespace veltrano
