#include "widgets/Nngraph.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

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

constexpr QRgb kBlack = qRgb(0, 0, 0);
constexpr QRgb kGreen = qRgb(0, 128, 0);
constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kYellow = qRgb(255, 255, 0);

// Distance between the left edge of the image and the vertical axis, and
// between the bottom edge and the horizontal axis.
constexpr int kAxisMargin = 10;

// A row that truncates into the 32-bit range.
bool RowFits(long double row) { return row > -2147483649.0L && row < 2147483648.0L; }

}  // namespace

void RasterLine(QImage& image, QRgb colour, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1) {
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
        return;  // a line that ends where it starts covers nothing
    }
    // The line takes one pixel per step along its major axis, i = 0 .. major-1
    // (the end point, i = major, is left out). The minor offset of step i is
    // i*minor/major rounded to nearest, halves away from the start:
    //     off(i) = floor((2*i*minor + major) / (2*major)).
    // Because off(i) has this closed form, the visible range of i can be found
    // first and only that range stepped.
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
    Int128 hi = major - 1;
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

TNNGraph::TNNGraph(QWidget* parent) : QWidget(parent), yAxisLabel_("Y"), xAxisLabel_("X") {
    // Every pixel comes from the image, so nothing beneath needs erasing.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // No default size: the owner always places the control.
    resize(0, 0);
    Initialize();
}

void TNNGraph::SetYAxisLabel(const QString& label) {
    yAxisLabel_ = label;
    Initialize();
}

void TNNGraph::SetXAxisLabel(const QString& label) {
    xAxisLabel_ = label;
    Initialize();
}

// Setters never compare with the old value: each one renders and repaints.
void TNNGraph::SetLine1A(float value) {
    line1A_ = value;
    Initialize();
}

void TNNGraph::SetLine1B(float value) {
    line1B_ = value;
    Initialize();
}

void TNNGraph::SetLine1C(float value) {
    line1C_ = value;
    Initialize();
}

void TNNGraph::SetLine2A(float value) {
    line2A_ = value;
    Initialize();
}

void TNNGraph::SetLine2B(float value) {
    line2B_ = value;
    Initialize();
}

void TNNGraph::SetLine2C(float value) {
    line2C_ = value;
    Initialize();
}

void TNNGraph::Initialize() {
    Render();
    repaint();  // does nothing while hidden
}

void TNNGraph::paintEvent(QPaintEvent*) {
    // A resize renders nothing by itself; the first paint at the new size does.
    if (image_.size() != size()) {
        Render();
    }
    if (image_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image_);
}

void TNNGraph::Render() {
    const int w = width();
    const int h = height();
    if (image_.width() != w || image_.height() != h) {
        image_ = w > 0 && h > 0 ? QImage(w, h, QImage::Format_RGB32) : QImage();
    }
    if (image_.isNull()) {
        return;
    }
    // The labels are measured and drawn at the widget's resolution, so they
    // match the text of the window around the control.
    image_.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    image_.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    image_.fill(kBlack);

    const int axisRow = h - kAxisMargin;
    RasterLine(image_, kGreen, kAxisMargin, 0, kAxisMargin, axisRow);
    RasterLine(image_, kGreen, kAxisMargin, axisRow, w, axisRow);

    const QFont font = QApplication::font();
    if (!yAxisLabel_.isEmpty()) {
        CopyCell(Cell(yCell_, yAxisLabel_, font), 14, 0);
    }
    if (!xAxisLabel_.isEmpty()) {
        const QImage& cell = Cell(xCell_, xAxisLabel_, font);
        CopyCell(cell, w - cell.width() - 4, h - 12 - cell.height());
    }

    DrawDecisionLine(kRed, line1A_, line1B_, line1C_);
    DrawDecisionLine(kYellow, line2A_, line2B_, line2C_);
}

const QImage& TNNGraph::Cell(LabelCell& cell, const QString& text, const QFont& font) {
    if (cell.text == text && cell.font == font && cell.dpiX == image_.logicalDpiX() &&
        cell.dpiY == image_.logicalDpiY()) {
        return cell.pixels;
    }
    cell.text = text;
    cell.font = font;
    cell.dpiX = image_.logicalDpiX();
    cell.dpiY = image_.logicalDpiY();
    // The text width and height are those the font gives at the image's resolution.
    const QFontMetrics metrics(font, &image_);
    const int textWidth = metrics.horizontalAdvance(text);
    const int textHeight = metrics.height();
    if (textWidth <= 0 || textHeight <= 0) {
        cell.pixels = QImage();  // nothing to show and nothing to cover
        return cell.pixels;
    }
    cell.pixels = QImage(textWidth, textHeight, QImage::Format_RGB32);
    cell.pixels.setDotsPerMeterX(image_.dotsPerMeterX());
    cell.pixels.setDotsPerMeterY(image_.dotsPerMeterY());
    cell.pixels.fill(kBlack);
    // The glyphs stay inside the cell, so the placement rules hold for any font.
    QPainter painter(&cell.pixels);
    painter.setFont(font);
    painter.setPen(QColor(kGreen));
    painter.drawText(QPoint(0, metrics.ascent()), text);
    return cell.pixels;
}

void TNNGraph::CopyCell(const QImage& cell, int x, int y) {
    const int left = std::max(0, x);
    const int right = std::min(image_.width(), x + cell.width());
    const int top = std::max(0, y);
    const int bottom = std::min(image_.height(), y + cell.height());
    if (left >= right) {
        return;
    }
    for (int row = top; row < bottom; ++row) {
        const QRgb* from = reinterpret_cast<const QRgb*>(cell.constScanLine(row - y)) + (left - x);
        QRgb* to = reinterpret_cast<QRgb*>(image_.scanLine(row)) + left;
        std::copy(from, from + (right - left), to);
    }
}

void TNNGraph::DrawDecisionLine(QRgb colour, float a, float b, float c) {
    // s0 and s1 are the line's y at x = 0 and x = 1; a zero or not-a-number B
    // would divide by nothing, so such a line lies along the horizontal axis.
    float s0 = 0;
    float s1 = 0;
    if (!(b == 0.0f) && !std::isnan(b)) {
        s0 = static_cast<float>(-static_cast<long double>(c) / b);        // wide, stored as single
        s1 = static_cast<float>((-static_cast<long double>(a) - c) / b);  // wide, stored as single
    }
    // A quotient beyond the single range, a not-a-number A or C, or a row
    // beyond 32 bits leaves the line out. Such coefficients are far from any
    // the network reaches, and an absent line never shows anything false.
    if (!std::isfinite(s0) || !std::isfinite(s1)) {
        return;
    }
    const long double h = height() - kAxisMargin;
    const long double y0 = h - h * s0;  // wide
    const long double y1 = h - h * s1;  // wide
    if (!RowFits(y0) || !RowFits(y1)) {
        return;
    }
    // Conversions truncate toward zero: -51.5 is row -51.
    RasterLine(image_, colour, kAxisMargin, static_cast<std::int64_t>(y0), width() - 1, static_cast<std::int64_t>(y1));
}

}  // namespace korvel
