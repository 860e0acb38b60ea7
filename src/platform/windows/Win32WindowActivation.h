#pragma once

#include "WindowActivation.h"

namespace veltrano {

// Restores a minimised window and takes the foreground, which Windows grants when the
// launch that asked allowed it (AllowSetForegroundWindow) or the user is in this program.
class Win32WindowActivation final : public WindowActivation
{
public:
    void bringToUser(QWindow *window, const QString &activation) override;
};

} // namespace veltrano
