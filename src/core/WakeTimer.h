#pragma once

#include <QObject>
#include <QtGlobal>

namespace veltrano {

// A one-shot timer armed at an absolute moment on one of the two clocks of Clock.
// Implementations fire at that moment, never before it, and as soon as possible after a
// sleep that passed it. A change of the wall clock is reported so that the schedule can be
// measured again at once.
class WakeTimer : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void wakeAtBootMs(qint64 bootMs) = 0;
    virtual void wakeAtWallMs(qint64 msSinceEpoch) = 0;
    virtual void cancel() = 0;
    virtual bool isArmed() const = 0;

Q_SIGNALS:
    void woke();
    void wallClockChanged();
};

} // namespace veltrano
