#pragma once

#include "RunningPrograms.h"

namespace veltrano {

// The processes of the system's snapshot; a process counts as the user's own when its token
// names the same user (one whose token cannot be read is another's: a service, an elevated
// program).
class Win32RunningPrograms final : public RunningPrograms
{
public:
    QList<RunningProgram> list() const override;
};

} // namespace veltrano
