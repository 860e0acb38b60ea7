#pragma once

#include <QString>

namespace veltrano {

// Where the start-at-log-on registration lives: the services of a key-value store that the
// check box needs, each reporting success or failure with a reason for the user.
class AutoStartStore
{
public:
    struct Outcome
    {
        bool ok = true;
        QString reason; // empty when ok
    };

    virtual ~AutoStartStore() = default;

    // Read-only: whether our registration exists.
    virtual bool exists() const = 0;

    // Read-only: the executable the registration starts; empty when absent or unreadable.
    virtual QString registeredExecutable() const = 0;

    // Registers executablePath to start at log-on, replacing an earlier registration.
    virtual Outcome write(const QString &executablePath) = 0;

    // Removes the registration; removing one that does not exist succeeds.
    virtual Outcome remove() = 0;
};

} // namespace veltrano
