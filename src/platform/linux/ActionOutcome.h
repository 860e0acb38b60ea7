#pragma once

#include <QString>

#include <functional>

namespace veltrano {

// What one operating-system action came to: done, or failed for a reason the user can read.
struct ActionOutcome
{
    bool ok = true;
    QString reason;

    static ActionOutcome success() { return {}; }
    static ActionOutcome failure(QString why) { return {false, std::move(why)}; }
};

using OutcomeHandler = std::function<void(const ActionOutcome &)>;

} // namespace veltrano
