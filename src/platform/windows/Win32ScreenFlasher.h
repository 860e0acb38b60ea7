#pragma once

#include "ScreenFlasher.h"

namespace veltrano {

// The border flash drawn with GDI straight onto the screen by a thread of its own, which
// has the windows beneath repaint the edges when it is done.
class Win32ScreenFlasher final : public ScreenFlasher
{
public:
    void flash() override;
};

} // namespace veltrano
