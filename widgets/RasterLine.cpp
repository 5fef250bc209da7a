#include "widgets/RasterLine.h"

#include <algorithm>

namespace korvel {

namespace {

// Int128 enough for products of two coordinate differences (each below 2^62).
__extension__ typedef __int128 Int128;

Int128 FloorDiv(Int128 a, Int128 b) {  // b > 0
    Int128 q = a / b;
    if (a % b != 0 && a < 0) {
        --q;
    }
    return q;
}

Int128 CeilDiv(Int128 a, Int128 b) {  // b > 0
    Int128 q = a / b;
    if (a % b != 0 && a > 0) {
        ++q;
    }
    return q;
}

}  // namespace

void RasterLine(QImage& image, QRgb colour, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                LineEnd end) {
    const int width = image.width();
    const int height = image.height();
    if (width <= 0 || height <= 0) {
        return;
    }
    const Int128 dx = Int128(x1) - x0;
    const Int128 dy = Int128(y1) - y0;
    const Int128 ax = dx < 0 ? -dx : dx;
    const Int128 ay = dy < 0 ? -dy : dy;
    if (ax == 0 && ay == 0) {
        // An open line that ends where it starts covers nothing; a closed one
        // is the one point.
        if (end == LineEnd::Closed && x0 >= 0 && x0 < width && y0 >= 0 && y0 < height) {
            reinterpret_cast<QRgb*>(image.scanLine(static_cast<int>(y0)))[x0] = colour;
        }
        return;
    }
    // The line takes one pixel per step along its major axis, i = 0 .. major-1,
    // and i = major, the end point, when the end is closed. The minor offset
    // of step i is i*minor/major rounded to nearest, halves away from the start:
    //     off(i) = floor((2*i*minor + major) / (2*major)),
    // which is exactly the end point's minor offset at i = major. Because
    // off(i) has this closed form, the visible range of i can be found first
    // and only that range stepped.
    const bool xMajor = ax >= ay;
    const Int128 major = xMajor ? ax : ay;
    const Int128 minor = xMajor ? ay : ax;
    const int majorSign = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int minorSign = (xMajor ? dy : dx) < 0 ? -1 : 1;
    const Int128 m0 = xMajor ? x0 : y0;
    const Int128 n0 = xMajor ? y0 : x0;
    const Int128 mLast = (xMajor ? width : height) - 1;
    const Int128 nLast = (xMajor ? height : width) - 1;

    // Steps whose major coordinate lies in the image.
    Int128 lo = 0;
    Int128 hi = end == LineEnd::Closed ? major : major - 1;
    if (majorSign > 0) {
        lo = std::max(lo, -m0);
        hi = std::min(hi, mLast - m0);
    } else {
        lo = std::max(lo, m0 - mLast);
        hi = std::min(hi, m0);
    }
    // ... and whose minor offset keeps the minor coordinate in the image.
    Int128 offLo = minorSign > 0 ? -n0 : n0 - nLast;
    const Int128 offHi = minorSign > 0 ? nLast - n0 : n0;
    if (offHi < 0) {
        return;
    }
    offLo = std::max<Int128>(offLo, 0);
    if (minor == 0) {
        if (offLo > 0) {
            return;
        }
    } else {
        // off(i) >= offLo  <=>  2*i*minor >= (2*offLo - 1) * major
        lo = std::max(lo, CeilDiv((2 * offLo - 1) * major, 2 * minor));
        // off(i) <= offHi  <=>  2*i*minor < (2*offHi + 1) * major
        hi = std::min(hi, FloorDiv((2 * offHi + 1) * major - 1, 2 * minor));
    }
    if (lo > hi) {
        return;
    }

    const Int128 den = 2 * major;
    const Int128 num = 2 * lo * minor + major;
    const Int128 off = FloorDiv(num, den);
    // From here on every quantity fits 64 bits: the remainder stays below
    // 2*major and the coordinates inside the image.
    std::int64_t remainder = static_cast<std::int64_t>(num - off * den);
    const std::int64_t denominator = static_cast<std::int64_t>(den);
    const std::int64_t increment = static_cast<std::int64_t>(2 * minor);
    int m = static_cast<int>(m0 + majorSign * lo);
    int n = static_cast<int>(n0 + minorSign * off);
    const int count = static_cast<int>(hi - lo) + 1;

    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    for (int i = 0; i < count; ++i) {
        const int x = xMajor ? m : n;
        const int y = xMajor ? n : m;
        reinterpret_cast<QRgb*>(bits + y * stride)[x] = colour;
        m += majorSign;
        remainder += increment;
        if (remainder >= denominator) {
            remainder -= denominator;
            n += minorSign;
        }
    }
}

}  // namespace korvel
