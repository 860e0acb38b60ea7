#pragma once

#include "ActionOutcome.h"

#include <QObject>

namespace veltrano {

// Locks the logind session this program runs in (Session.Lock on the system bus); the
// desktop's screen locker answers logind's signal.
class SessionLock final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void perform(OutcomeHandler done);
};

} // namespace veltrano
