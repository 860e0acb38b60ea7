#pragma once

#include "Win32Result.h"

namespace veltrano::win32 {

// The border flash drawn straight onto the screen: a 3-pixel red frame around the primary
// screen, a green one 100 ms later, and 100 ms after that the windows under the frame are
// asked to repaint those edges, which takes the frame away again. The screen size is read
// afresh before each of the three steps. Blocks for about 200 ms.
Win32Result FlashScreenFrame(const Win32Api &api);

// Runs FlashScreenFrame on a thread of its own and returns at once. The thread owns a copy
// of the table and frees itself when the flash is over.
void StartScreenFrameFlash(const Win32Api &api);

// The edge strips that the erasing step repaints for a screen of width x height: wide enough
// for the 3-pixel pen, whose line is centred on the rectangle's edge.
struct EdgeStrips
{
    RECT strips[4];
};
EdgeStrips FrameEdges(int width, int height);

inline constexpr int FramePenWidth = 3;
inline constexpr COLORREF FrameRed = RGB(255, 0, 0);
inline constexpr COLORREF FrameGreen = RGB(0, 255, 0);
inline constexpr DWORD FramePauseMs = 100;

} // namespace veltrano::win32
