#pragma once

#include "ActionOutcome.h"

#include <QObject>
#include <QStringList>

namespace veltrano {

// Hangs up dial-up connections through NetworkManager on the system bus: every active
// connection of type pppoe, gsm or cdma is deactivated; other connections stay up.
class NetworkManagerHangUp final : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    void perform(OutcomeHandler done);

private:
    void deactivateDialUps(const QStringList &paths, OutcomeHandler done);
    void deactivate(const QStringList &paths, OutcomeHandler done);
};

} // namespace veltrano
