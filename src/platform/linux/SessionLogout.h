#pragma once

#include "ActionOutcome.h"

#include <QObject>

namespace veltrano {

// Logs the user off gracefully: through the desktop's session manager when one answers on the
// session bus (so that programs may save their work), else by asking logind to end the
// session this program runs in.
class SessionLogout final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void perform(OutcomeHandler done);

private:
    void tryManager(std::size_t index, OutcomeHandler done);
    void terminateOwnSession(OutcomeHandler done);
};

} // namespace veltrano
