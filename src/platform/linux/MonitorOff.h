#pragma once

#include "ActionOutcome.h"
#include "MonitorOffPath.h"

#include <QObject>

#include <memory>
#include <vector>

namespace veltrano {

struct DpmsCalls;

// Turns the monitors off by the first way that works, in the order given: the desktop's own
// call first, then what the display server offers. When none works, the failure carries the
// first refusal's reason, else the last reason a missing way gave.
class MonitorOff final : public QObject
{
    Q_OBJECT

public:
    explicit MonitorOff(std::vector<std::unique_ptr<MonitorOffPath>> paths, QObject *parent = nullptr);
    ~MonitorOff() override;

    // GNOME (Mutter), KDE Plasma, X11 DPMS through calls, sway.
    static std::vector<std::unique_ptr<MonitorOffPath>> desktopPaths(const DpmsCalls &dpms);

    void perform(OutcomeHandler done);

private:
    struct Run;
    void tryPath(std::size_t index, std::shared_ptr<Run> run);

    std::vector<std::unique_ptr<MonitorOffPath>> m_paths;
};

} // namespace veltrano
