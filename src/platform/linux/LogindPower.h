#pragma once

#include "ActionCatalogue.h"
#include "ActionOutcome.h"

#include <QObject>

namespace veltrano {

// Power off, restart, sleep and hibernate through logind's manager on the system bus.
// Sleep and standby both suspend to memory; hibernate writes memory to disk.
class LogindPower final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    static bool handles(ActionKind kind);

    void perform(ActionKind kind, OutcomeHandler done);

    // Reports through unavailable only when logind says it cannot (or does not answer).
    void checkAvailability(ActionKind kind, std::function<void(const QString &reason)> unavailable);
};

} // namespace veltrano
