#pragma once

#include "Clock.h"

namespace veltrano {

// The machine's clocks on Windows: local wall time, and the milliseconds since start-up of
// GetTickCount64, which go on counting while the machine sleeps and are not moved when
// someone sets the wall clock; and the unbiased interrupt time, which stops while it sleeps.
class WindowsSystemClock final : public Clock
{
public:
    QDateTime now() const override;
    qint64 bootMs() const override;
    qint64 awakeMs() const override;
};

} // namespace veltrano
