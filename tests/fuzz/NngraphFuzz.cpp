// TNNGraph rendering with arbitrary coefficient bits and sizes up to 400 x 400.
// Rendering never fails, writes only inside its image (the sanitizers watch
// the image's memory), and draws nothing false: every pixel is ground, axis or
// line colour, axes only where the axes are, and each line's pixels lie on
// that line, which is drawn wherever its end rows fit in 32 bits. A paint
// after a resize renders at the new size and shows exactly that image.
#include <QApplication>
#include <QImage>

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "tests/fuzz/FuzzSupport.h"
#include "widgets/Nngraph.h"

using namespace korvel;
using korvel::fuzz::Fail;

namespace {

constexpr QRgb kBlack = 0xff000000, kGreen = 0xff008000, kRed = 0xffff0000, kYellow = 0xffffff00;

// One decision line as the control is meant to place it; defined is false
// where the rules leave the drawing open (a quotient beyond the single range
// or a not-a-number).
struct Line {
    bool defined = true;
    long double x0 = 10, y0 = 0, x1 = 0, y1 = 0;
};

Line Ideal(float a, float b, float c, int w, int h) {
    Line line;
    line.x1 = w - 1;
    const long double rows = h - 10;
    float s0 = 0, s1 = 0;
    if (!(b == 0 || std::isnan(b))) {
        const long double q0 = -static_cast<long double>(c) / b;
        const long double q1 = (-static_cast<long double>(a) - c) / b;
        // Rounded to single the way the control rounds; beyond the single
        // range, or not a number, the line is left to the control's choice.
        if (!std::isfinite(q0) || !std::isfinite(q1) || std::fabs(q0) >= 0x1.ffffffp127L ||
            std::fabs(q1) >= 0x1.ffffffp127L) {
            line.defined = false;
            return line;
        }
        s0 = static_cast<float>(q0);
        s1 = static_cast<float>(q1);
    }
    line.y0 = std::trunc(rows - rows * static_cast<long double>(s0));
    line.y1 = std::trunc(rows - rows * static_cast<long double>(s1));
    return line;
}

// Distance of pixel (x, y) from the line along its minor axis, or a large
// value when the pixel lies beyond the line's extent along its major axis.
long double Off(const Line& l, int x, int y) {
    const long double dx = l.x1 - l.x0, dy = l.y1 - l.y0;
    if (dx == 0 && dy == 0) return (x == l.x0 && y == l.y0) ? 0 : 1e9L;
    if (std::fabs(dy) <= std::fabs(dx)) {
        if (x < std::min(l.x0, l.x1) || x > std::max(l.x0, l.x1)) return 1e9L;
        return std::fabs(y - (l.y0 + dy * (x - l.x0) / dx));
    }
    if (y < std::min(l.y0, l.y1) || y > std::max(l.y0, l.y1)) return 1e9L;
    return std::fabs(x - (l.x0 + dx * (y - l.y0) / dy));
}

bool OnAxis(int x, int y, int w, int h) {
    const bool vertical = x == 10 && w > 10 && y <= std::max(0, h - 11);
    const bool horizontal = y == h - 10 && x >= 10;
    return vertical || horizontal;
}

constexpr long double kSlack = 1.5L;

// Wherever the line crosses the inside of the image, its pixel is there (in
// its own colour, or under line 2 where that one is drawn over it).
void CheckDrawn(const QImage& img, const Line& l, QRgb colour, const char* name) {
    const long double limit = 2147483647.0L;
    if (!l.defined || std::fabs(l.y0) > limit || std::fabs(l.y1) > limit) return;
    const int w = img.width(), h = img.height();
    const long double dx = l.x1 - l.x0, dy = l.y1 - l.y0;
    auto covered = [&](int x, int y) {
        for (int yy = y - 1; yy <= y + 1; ++yy)
            for (int xx = x - 1; xx <= x + 1; ++xx) {
                if (xx < 0 || yy < 0 || xx >= w || yy >= h) continue;
                const QRgb p = img.pixel(xx, yy);
                if ((p == colour || p == kYellow) && Off(l, xx, yy) <= kSlack) return true;
            }
        return false;
    };
    if (std::fabs(dy) <= std::fabs(dx)) {
        for (int x = std::max(1, static_cast<int>(std::min(l.x0, l.x1)) + 1);
             x < std::min<long double>(w - 1, std::max(l.x0, l.x1)); ++x) {
            const long double y = l.y0 + dy * (x - l.x0) / dx;
            if (y < 2 || y > h - 3) continue;
            if (!covered(x, static_cast<int>(std::lround(y))))
                Fail("%s (%Lg,%Lg)-(%Lg,%Lg) at %dx%d: nothing drawn near (%d, %.1Lf)", name, l.x0, l.y0, l.x1, l.y1, w,
                     h, x, y);
        }
    } else {
        const long double lo = std::max<long double>(2, std::min(l.y0, l.y1) + 1);
        const long double hi = std::min<long double>(h - 3, std::max(l.y0, l.y1) - 1);
        for (long double y = lo; y <= hi; ++y) {
            const long double x = l.x0 + dx * (y - l.y0) / dy;
            if (x < 1 || x > w - 2) continue;
            if (!covered(static_cast<int>(std::lround(x)), static_cast<int>(y)))
                Fail("%s (%Lg,%Lg)-(%Lg,%Lg) at %dx%d: nothing drawn near (%.1Lf, %d)", name, l.x0, l.y0, l.x1, l.y1, w,
                     h, x, static_cast<int>(y));
        }
    }
}

// Every pixel is ground, axis or the colour of a line it lies on, and each
// line is there wherever it crosses the image.
void CheckPixels(const QImage& img, const float* k, int w, int h) {
    const Line line1 = Ideal(k[0], k[1], k[2], w, h);
    const Line line2 = Ideal(k[3], k[4], k[5], w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const QRgb p = img.pixel(x, y);
            const bool axis = OnAxis(x, y, w, h);
            if (p == kRed || p == kYellow) {
                const Line& l = p == kRed ? line1 : line2;
                if (l.defined && Off(l, x, y) > kSlack)
                    Fail(
                        "%dx%d, coefficients %a %a %a / %a %a %a: %s pixel at (%d, %d) off its line "
                        "(%Lg,%Lg)-(%Lg,%Lg)",
                        w, h, k[0], k[1], k[2], k[3], k[4], k[5], p == kRed ? "red" : "yellow", x, y, l.x0, l.y0, l.x1,
                        l.y1);
            } else if (p == kGreen) {
                if (!axis) Fail("%dx%d: green pixel at (%d, %d) off the axes", w, h, x, y);
            } else if (p == kBlack) {
                if (axis) Fail("%dx%d: the axis is missing at (%d, %d)", w, h, x, y);
            } else {
                Fail("%dx%d: pixel (%d, %d) has the colour %08x", w, h, x, y, p);
            }
        }
    }
    CheckDrawn(img, line1, kRed, "line 1");
    CheckDrawn(img, line2, kYellow, "line 2");
}

TNNGraph* graph = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int qtArgc = 1;
    static char* qtArgv[] = {(*argv)[0], nullptr};
    (void)argc;
    static QApplication app(qtArgc, qtArgv);
    graph = new TNNGraph();
    // One render with labels first, so the font caches Qt builds on first use
    // are not taken for a leak of the first input.
    graph->resize(185, 113);
    graph->SetLine1A(0.5f);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvel::fuzz::Bytes bytes(data, size);
    const std::uint8_t flags = bytes.Byte();
    const int w = (bytes.Byte() | bytes.Byte() << 8) % 401;
    const int h = (bytes.Byte() | bytes.Byte() << 8) % 401;
    float k[6];
    for (float& v : k) v = std::bit_cast<float>(bytes.Word());

    const bool labels = flags & 1;
    const bool repaintResized = flags & 2;
    graph->SetYAxisLabel(labels ? QStringLiteral("Y") : QString());
    graph->SetXAxisLabel(labels ? QStringLiteral("X") : QString());
    graph->resize(w, h);
    graph->SetLine1A(k[0]);
    graph->SetLine1B(k[1]);
    graph->SetLine1C(k[2]);
    graph->SetLine2A(k[3]);
    graph->SetLine2B(k[4]);
    graph->SetLine2C(k[5]);

    const QImage& img = graph->Image();
    // An image with no pixels is a null QImage, whose size reads 0 x 0.
    const bool empty = w == 0 || h == 0;
    if (empty ? !img.isNull() && img.width() * img.height() != 0 : img.width() != w || img.height() != h)
        Fail("%dx%d rendered as %dx%d", w, h, img.width(), img.height());
    if (empty) return 0;
    if (!labels) CheckPixels(img, k, w, h);  // antialiased glyphs: only the memory checks apply

    if (repaintResized) {
        // Resized without a setter: the next paint renders at the new size,
        // and what it paints is that image.
        const int w2 = (w * 7 + 13) % 401 + 1, h2 = (h * 5 + 11) % 401 + 1;
        graph->resize(w2, h2);
        const QImage painted = graph->grab().toImage().convertToFormat(QImage::Format_RGB32);
        if (graph->Image().size() != QSize(w2, h2)) Fail("a paint at %dx%d did not render at that size", w2, h2);
        if (painted != graph->Image()) Fail("the paint at %dx%d differs from the rendered image", w2, h2);
    }
    return 0;
}
