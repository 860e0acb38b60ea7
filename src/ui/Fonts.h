#pragma once

#include <QFont>

namespace veltrano {

// Registers the Song face built into the program, when it was built with one; needs the
// application object. SongFont() and WindowFont() then prefer it to the installed faces.
void LoadBuiltInFonts();

// The Song face that the window's Chinese texts are designed for, resolved through a list of
// families so that an installed Song face stands in where the original one is missing.
QFont SongFont();

// The window font: the platform's UI face at 8 points (11 pixels at 96 dpi).
QFont WindowFont();

} // namespace veltrano
