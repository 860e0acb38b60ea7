#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The window's skin, drawn in code: every picture is painted in logical pixels and rendered
// at the device pixel ratio asked for, so it stays sharp on high-density screens.
namespace veltrano::artwork {

// The skin's flat colours (each band's colour at its centre).
inline constexpr QRgb headerBlue = qRgb(42, 119, 199);
inline constexpr QRgb pageBlue = qRgb(230, 241, 253);
inline constexpr QRgb footerGrey = qRgb(177, 189, 201);

// 282x403: white frame, blue header band, light blue page area, grey footer band.
QPixmap background(qreal dpr = 1.0);

// 20x12 and 16x16, on the header blue at their place on the window.
QPixmap minimiseButton(bool hot, qreal dpr = 1.0);
QPixmap closeButton(bool hot, qreal dpr = 1.0);

// 43x57 page buttons on the header blue: a symbol above the page's name.
QPixmap missionPageButton(qreal dpr = 1.0);
QPixmap configPageButton(qreal dpr = 1.0);

// 16x16 red disc on a transparent ground.
QPixmap stopAlarmGlyph(qreal dpr = 1.0);

// 45x45 start/stop button pictures on the footer grey: 0 idle, 1 idle hot, 2 running,
// 3 running hot. Indexes outside 0..3 are clamped.
QPixmap startStopImage(int index, qreal dpr = 1.0);
inline constexpr int startStopImageCount = 4;

// 16x16 tray icon frames on a transparent ground: 0 at rest, 1 the alternate frame shown
// while a schedule runs. Indexes outside 0..1 are clamped.
QPixmap trayFrame(int index, qreal dpr = 1.0);
inline constexpr int trayFrameCount = 2;

// The program's icon, size x size logical pixels.
QPixmap programIcon(int size, qreal dpr = 1.0);

// The window icon: the program's icon at 16, 24, 32, 48 and 64 pixels.
QIcon programQIcon();

} // namespace veltrano::artwork
