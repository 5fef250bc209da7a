#pragma once

#include <QColor>
#include <QFont>

namespace korvel {

// What every drawing of the network shares, so that a weight's colour and
// the text read the same in each.

// Blue and orange of the Okabe–Ito palette: apart in hue and in lightness,
// so they stay apart with red-green colour blindness and in grey print.
inline constexpr QRgb kPaletteBlue = qRgb(0x00, 0x72, 0xB2);
inline constexpr QRgb kPaletteOrange = qRgb(0xE6, 0x9F, 0x00);
// The near-black of lines and text.
inline constexpr QRgb kPaletteInk = qRgb(0x20, 0x20, 0x20);

// The application's font at a size in the picture's own pixels, not in
// points, so its text keeps its place in the drawing on any screen.
QFont PictureFont(double pixels, bool bold = false);

}  // namespace korvel
