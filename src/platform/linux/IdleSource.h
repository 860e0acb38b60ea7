#pragma once

#include <QObject>
#include <QtGlobal>

namespace veltrano {

// One way this session tells of the user's absence: an alarm set at a threshold, no readings.
// After idle() it waits for input, after active() for the absence again, until stop().
class IdleSource : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // Begins waiting for thresholdMs without input; false when the source failed to (then it
    // watches nothing).
    virtual bool start(qint64 thresholdMs) = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    // No input for the threshold.
    void idle();
    // The first input after idle().
    void active();
};

} // namespace veltrano
