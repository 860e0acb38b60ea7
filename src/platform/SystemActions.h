#pragma once

#include "ActionCatalogue.h"

#include <QObject>
#include <QString>

namespace veltrano {

// The operating-system side of the action list: power, log-off, lock, monitor and hang-up.
// Every call returns at once; its outcome arrives later as a signal, on the window thread.
// Reasons are short Chinese texts meant for the user.
class SystemActions : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Performs kind (never Alarm, which stays inside the program).
    virtual void perform(ActionKind kind) = 0;

    // Asks whether kind can be performed now; answers only through unavailable().
    virtual void checkAvailability(ActionKind kind) = 0;

Q_SIGNALS:
    void succeeded(veltrano::ActionKind kind);
    void failed(veltrano::ActionKind kind, const QString &reason);
    void unavailable(veltrano::ActionKind kind, const QString &reason);
};

} // namespace veltrano
