#pragma once

#include "MonitorOffPath.h"

namespace veltrano {

// KDE Plasma: the power management's global shortcut "Turn Off Screen", pressed through
// kglobalaccel on the session bus.
class KdeMonitorOff final : public MonitorOffPath
{
public:
    void turnOff(QObject *context, MonitorOffHandler done) override;
};

} // namespace veltrano
