#pragma once

#include <QImage>

#include <cstdint>

namespace korvel {

// Whether a line covers its end point. An open line leaves it out, so a
// polyline drawn segment by segment covers every inner vertex exactly once.
enum class LineEnd { Open, Closed };

// Writes a one-pixel solid line into an RGB32 image: the start point and the
// pixels towards the end point, the end point too when the end is closed.
// Only pixels that lie inside the image are written, and the line is clipped
// before it is stepped, so end points far outside the image cost no more than
// near ones. Coordinates must lie within +-2^60.
void RasterLine(QImage& image, QRgb colour, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                LineEnd end = LineEnd::Open);

}  // namespace korvel
