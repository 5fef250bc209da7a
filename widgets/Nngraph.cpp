#include "widgets/Nngraph.h"

#include "widgets/RasterLine.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace korvel {

namespace {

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
