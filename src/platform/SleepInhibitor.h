#pragma once

#include <QString>

namespace veltrano {

// Asks the system not to suspend on idle while a run waits. The screen still blanks and locks
// as the user set it. A failure is said once on stderr; the run goes on without it.
class SleepInhibitor
{
public:
    virtual ~SleepInhibitor() = default;

    // Held until release(); a second hold while held changes nothing.
    virtual void hold(const QString &reason) = 0;
    // Lets the system suspend again; nothing held, nothing done.
    virtual void release() = 0;
};

} // namespace veltrano
