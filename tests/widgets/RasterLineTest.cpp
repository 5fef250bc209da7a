#include "widgets/RasterLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace korvel {
namespace {

constexpr QRgb kBlack = 0x000000;
constexpr QRgb kMark = qRgb(1, 2, 3);

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

__extension__ typedef __int128 Int128;

struct Segment {
    std::int64_t x0, y0, x1, y1;
};

constexpr LineEnd kEnds[] = {LineEnd::Open, LineEnd::Closed};

const char* EndName(LineEnd end) { return end == LineEnd::Open ? "open end" : "closed end"; }

// Checks an unclipped line drawn on a canvas that holds it whole: one pixel
// per step along the major axis, start covered, end covered only when closed,
// every pixel within half a pixel of the exact line and within its bounding box.
void ExpectTrueLine(const QImage& canvas, const Segment& s, std::int64_t offset, LineEnd end) {
    const Int128 dx = s.x1 - s.x0;
    const Int128 dy = s.y1 - s.y0;
    const Int128 major = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
    int count = 0;
    for (int y = 0; y < canvas.height(); ++y) {
        for (int x = 0; x < canvas.width(); ++x) {
            if (At(canvas, x, y) != (kMark & 0xFFFFFF)) {
                continue;
            }
            ++count;
            const Int128 px = x - offset;
            const Int128 py = y - offset;
            const Int128 e = 2 * ((py - s.y0) * dx - (px - s.x0) * dy);
            ASSERT_LE(e < 0 ? -e : e, major) << "pixel " << x - offset << "," << y - offset << " off the line";
            if (end == LineEnd::Open) {
                ASSERT_FALSE(px == s.x1 && py == s.y1) << "end point drawn";
            }
            ASSERT_GE(px, std::min(s.x0, s.x1));
            ASSERT_LE(px, std::max(s.x0, s.x1));
            ASSERT_GE(py, std::min(s.y0, s.y1));
            ASSERT_LE(py, std::max(s.y0, s.y1));
        }
    }
    const bool closed = end == LineEnd::Closed;
    EXPECT_EQ(count, static_cast<int>(major) + (closed ? 1 : 0));
    if (major > 0 || closed) {
        EXPECT_EQ(At(canvas, int(s.x0 + offset), int(s.y0 + offset)), kMark & 0xFFFFFF);
    }
    if (closed) {
        EXPECT_EQ(At(canvas, int(s.x1 + offset), int(s.y1 + offset)), kMark & 0xFFFFFF) << "end point missing";
    }
}

TEST(RasterLine, UnclippedLinesAreTrueToTheExactLine) {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> coordinate(-60, 60);
    constexpr int offset = 64;
    for (int n = 0; n < 400; ++n) {
        const Segment s{coordinate(random), coordinate(random), coordinate(random), coordinate(random)};
        for (LineEnd end : kEnds) {
            QImage canvas(2 * offset, 2 * offset, QImage::Format_RGB32);
            canvas.fill(kBlack);
            RasterLine(canvas, kMark, s.x0 + offset, s.y0 + offset, s.x1 + offset, s.y1 + offset, end);
            SCOPED_TRACE(testing::Message()
                         << s.x0 << "," << s.y0 << " -> " << s.x1 << "," << s.y1 << ", " << EndName(end));
            ExpectTrueLine(canvas, s, offset, end);
            if (HasFatalFailure()) {
                return;
            }
        }
    }
}

// Clipping must not change which pixels are drawn, only leave out those
// outside: a small image shows exactly its window of the whole line.
TEST(RasterLine, ClippedLineIsTheWindowOfTheWholeLine) {
    std::mt19937 random(11);
    std::uniform_int_distribution<int> coordinate(-150, 190);
    constexpr int offset = 160;
    const QRect window(0, 0, 37, 23);
    for (int n = 0; n < 1000; ++n) {
        const Segment s{coordinate(random), coordinate(random), coordinate(random), coordinate(random)};
        for (LineEnd end : kEnds) {
            QImage whole(400, 400, QImage::Format_RGB32);
            whole.fill(kBlack);
            RasterLine(whole, kMark, s.x0 + offset, s.y0 + offset, s.x1 + offset, s.y1 + offset, end);
            QImage clipped(window.size(), QImage::Format_RGB32);
            clipped.fill(kBlack);
            RasterLine(clipped, kMark, s.x0, s.y0, s.x1, s.y1, end);
            ASSERT_EQ(clipped, whole.copy(window.translated(offset, offset)))
                << s.x0 << "," << s.y0 << " -> " << s.x1 << "," << s.y1 << ", " << EndName(end);
        }
    }
}

// End points billions of pixels away (and up to 2^60) are clipped exactly
// and cheaply; a stepped line would never finish.
TEST(RasterLine, HugeEndPointsStayExact) {
    const std::vector<Segment> cases = {
        {10, -2000000000, 184, 2000000051},
        {-(std::int64_t(1) << 60), 50, std::int64_t(1) << 60, 60},
        {90, -(std::int64_t(1) << 60), 100, std::int64_t(1) << 60},
        {std::int64_t(1) << 60, std::int64_t(1) << 60, -(std::int64_t(1) << 60), -(std::int64_t(1) << 60) + 3},
    };
    for (const Segment& s : cases) {
        QImage image(185, 113, QImage::Format_RGB32);
        image.fill(kBlack);
        RasterLine(image, kMark, s.x0, s.y0, s.x1, s.y1);
        const Int128 dx = Int128(s.x1) - s.x0;
        const Int128 dy = Int128(s.y1) - s.y0;
        const Int128 major = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
        const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
        // Every major coordinate of the image whose exact line point lies
        // well inside holds exactly one pixel, and it is the nearest one.
        for (int m = 0; m < (xMajor ? image.width() : image.height()); ++m) {
            int found = 0;
            for (int n = 0; n < (xMajor ? image.height() : image.width()); ++n) {
                const int x = xMajor ? m : n;
                const int y = xMajor ? n : m;
                if (At(image, x, y) == (kMark & 0xFFFFFF)) {
                    ++found;
                    const Int128 e = 2 * ((Int128(y) - s.y0) * dx - (Int128(x) - s.x0) * dy);
                    EXPECT_LE(e < 0 ? -e : e, major) << x << "," << y;
                }
            }
            EXPECT_LE(found, 1) << "major coordinate " << m;
        }
    }
    // The first case crosses the whole height near column 96: one pixel per row.
    QImage image(185, 113, QImage::Format_RGB32);
    image.fill(kBlack);
    RasterLine(image, kMark, 10, -2000000000, 184, 2000000051);
    for (int y = 0; y < image.height(); ++y) {
        int found = 0;
        for (int x = 0; x < image.width(); ++x) {
            found += At(image, x, y) == (kMark & 0xFFFFFF);
        }
        EXPECT_EQ(found, 1) << "row " << y;
    }
}

}  // namespace
}  // namespace korvel
