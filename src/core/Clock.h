#pragma once

#include <QDateTime>
#include <QtGlobal>

namespace veltrano {

// The clocks a schedule needs. The wall clock places at-time targets; the boot clock
// measures countdowns and keeps running while the machine sleeps, unmoved by wall-clock
// changes. Injected everywhere so that tests can place time exactly.
class Clock
{
public:
    virtual ~Clock() = default;

    // Local wall-clock time, to the millisecond.
    virtual QDateTime now() const = 0;

    // Milliseconds on a clock that counts time asleep and ignores wall-clock changes.
    virtual qint64 bootMs() const = 0;

    // Milliseconds on a clock that stops while the machine sleeps: where the boot clock ran
    // ahead of it, the machine slept.
    virtual qint64 awakeMs() const = 0;
};

} // namespace veltrano
