#pragma once

#include "SleepInhibitor.h"

namespace veltrano {

// The system's idle sleep, held off for the window thread while a run waits.
class Win32SleepInhibitor final : public SleepInhibitor
{
public:
    ~Win32SleepInhibitor() override;

    void hold(const QString &reason) override;
    void release() override;

private:
    bool m_held = false;
};

} // namespace veltrano
