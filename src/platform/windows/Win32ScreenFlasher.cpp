/*
 * Passes each flash on to the GDI routine, keeping no state.
 */
#include "Win32ScreenFlasher.h"

#include "ScreenFrameFlash.h"

namespace veltrano {

void Win32ScreenFlasher::flash()
{
    win32::StartScreenFrameFlash(win32::RealWin32Api());
}

} // namespace veltrano
