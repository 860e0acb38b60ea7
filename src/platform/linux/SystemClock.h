#pragma once

#include "Clock.h"

namespace veltrano {

// The machine's clocks: local wall time, and CLOCK_BOOTTIME, which counts time asleep and is
// not moved when someone sets the wall clock; and CLOCK_MONOTONIC, which stops while the
// machine sleeps.
class SystemClock final : public Clock
{
public:
    QDateTime now() const override;
    qint64 bootMs() const override;
    qint64 awakeMs() const override;
};

} // namespace veltrano
