#pragma once

#include <QFont>
#include <QString>

namespace korvel {

// A face the windows were drawn for, at a height in pixels, so a layout reads
// the same on every screen. Where that face is not installed, Liberation Sans
// stands in: its widths are the nearest, where DejaVu Sans would be too wide
// for the fields. Every window of the program asks here, so the stand-in is
// chosen in one place.
QFont DesignedFont(const QString& family, int pixelHeight, bool bold = false);

}  // namespace korvel
