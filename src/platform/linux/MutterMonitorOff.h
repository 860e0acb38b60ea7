#pragma once

#include "MonitorOffPath.h"

namespace veltrano {

// GNOME: Mutter's display configuration on the session bus, property PowerSaveMode (0 on, 3
// off, -1 when the monitors cannot be switched; then it is left alone).
class MutterMonitorOff final : public MonitorOffPath
{
public:
    void turnOff(QObject *context, MonitorOffHandler done) override;
};

} // namespace veltrano
