/*
 * Samples a network's outputs over the unit square of its two inputs and paints them as maps with
 * contours, axes and marked rows. SampleInputSquare fills a grid with one forward pass per cell;
 * the image and contour helpers only read that grid, while the row marks and the plot note come
 * from the record, so Paint needs the grid and the record of the same network. InputAtCell, OnMap
 * and InputAt share one convention, Input2 growing upwards against the image's rows, and have to
 * change together. Drawing uses design-page units, which InputSquarePicture scales into its area.
 */
#include "picture/InputSquare.h"

#include <algorithm>
#include <cmath>

#include <QFont>
#include <QPainter>
#include <QPen>

#include "engine/Errors.h"
#include "picture/PictureStyle.h"
#include "text/FieldNumber.h"

namespace korvel {

namespace {

// The network picture's Okabe–Ito pair: orange for "0", blue for "1".
constexpr QRgb kZero = kPaletteOrange;
constexpr QRgb kOne = kPaletteBlue;
constexpr QRgb kFailed = qRgb(0x90, 0x90, 0x90);
const QColor kInk(kPaletteInk);
// The trainer's plot draws node 3's line red and node 4's yellow; yellow is
// darkened to read on a light map.
const QColor kContour3(0xD0, 0x00, 0x00);
const QColor kContour4(0xB0, 0x90, 0x00);

// The design page: the output map on the left, the hidden maps in a column
// on the right, a legend under them.
const QRectF kOutputMap(62, 18, 290, 290);
const QRectF kHidden3Map(412, 34, 130, 130);
const QRectF kHidden4Map(412, 206, 130, 130);

// Blends each channel linearly and rounds it: from 242 to 200 at t = 0.5 gives 221. Keep t within
// 0 to 1, as qRgb keeps just the low eight bits of a channel and a value outside 0 to 255 would
// wrap to another colour.
QRgb Mix(QRgb a, QRgb b, double t) {
    auto channel = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
    return qRgb(channel(qRed(a), qRed(b)), channel(qGreen(a), qGreen(b)), channel(qBlue(a), qBlue(b)));
}

// Any node other than 3 or 4 falls through to the output node's values.
const std::vector<float>& NodeValues(const InputSquare& square, int node) {
    return node == 3 ? square.output3 : node == 4 ? square.output4 : square.output5;
}

QImage OutputImage(const InputSquare& square) {
    QImage image(square.size, square.size, QImage::Format_RGB32);
    for (int row = 0; row < square.size; ++row) {
        // The cast holds because Format_RGB32 stores one 32-bit QRgb per pixel; image rows and
        // grid rows run the same way, so no flip is needed.
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < square.size; ++column) {
            // The flag is tested first because a failed cell's stored output is 0, which would
            // otherwise be painted as a full "0".
            line[column] = square.Failed(column, row) ? kFailed : OutputColour(square.At(square.output5, column, row));
        }
    }
    return image;
}

// A hidden node's output in grey, black at 0 and white at 1.
QImage HiddenImage(const InputSquare& square, int node) {
    QImage image(square.size, square.size, QImage::Format_RGB32);
    const std::vector<float>& values = NodeValues(square, node);
    for (int row = 0; row < square.size; ++row) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(row));
        for (int column = 0; column < square.size; ++column) {
            const float v = square.At(values, column, row);
            // Finite outputs take greys from 40 to 240, so 0.25 gives 90; a non-finite one gets 0,
            // and must not reach lround, whose result for it is unspecified.
            const int grey = std::isfinite(v) ? static_cast<int>(std::lround(40 + 200 * std::clamp(v, 0.0f, 1.0f))) : 0;
            line[column] = square.Failed(column, row) ? kFailed : qRgb(grey, grey, grey);
        }
    }
    return image;
}

// Input space to a map's rectangle: Input1 to the right, Input2 up.
QPointF OnMap(const QRectF& map, QPointF input) {
    // Page y grows downwards, so Input2 is taken off the bottom edge: on the output map the input
    // (0.5, 0.25) lands at x = 62 + 145 = 207 and y = 308 - 72.5 = 235.5.
    return {map.left() + input.x() * map.width(), map.bottom() - input.y() * map.height()};
}

// Leaves its pen, brush and font set on the painter; the caller saves and restores around it.
void DrawAxes(QPainter& painter, const QRectF& map, double fontSize, bool titles) {
    painter.setPen(QPen(kInk, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(map);
    painter.setFont(PictureFont(fontSize));
    for (const double t : {0.0, 0.5, 1.0}) {
        const QString label = QString::number(t);
        const QPointF below = OnMap(map, {t, 0.0});
        // Clear of the rows' marks, which stand on the corners.
        painter.drawLine(below, below + QPointF(0, 4));
        painter.drawText(QRectF(below.x() - 20, below.y() + 11, 40, fontSize + 4), Qt::AlignCenter, label);
        const QPointF left = OnMap(map, {0.0, t});
        painter.drawLine(left, left - QPointF(4, 0));
        painter.drawText(QRectF(left.x() - 46, left.y() - fontSize, 33, 2 * fontSize),
                         Qt::AlignRight | Qt::AlignVCenter, label);
    }
    if (!titles) return;
    painter.drawText(QRectF(map.left(), map.bottom() + fontSize + 16, map.width(), fontSize + 6), Qt::AlignCenter,
                     QStringLiteral("Input 1 →"));
    // After the move and the quarter turn, local x runs up the page, so a box from minus half to
    // plus half the map's height is centred along the map's side. The restore keeps the turn from
    // whatever is drawn next.
    painter.save();
    painter.translate(map.left() - 42, map.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-map.height() / 2, -fontSize - 6, map.height(), fontSize + 6), Qt::AlignCenter,
                     QStringLiteral("Input 2 →"));
    painter.restore();
}

void DrawContour(QPainter& painter, const QRectF& map, const InputSquare& square, int node, const QColor& colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // A dot is 1.2 cells across, so that dots of neighbouring cells run together into a line, but
    // at least 1.5 units: 130 units over 65 cells give 2.4, over 160 cells 0.975, raised to 1.5.
    // The size must not be 0 here; PaintHiddenMap checks that.
    const double dot = std::max(1.5, map.width() / square.size * 1.2);
    for (const QPointF& p : ContourPoints(square, node)) {
        const QPointF at = OnMap(map, p);
        painter.drawEllipse(at, dot / 2, dot / 2);
    }
}

void DrawRows(QPainter& painter, const QRectF& map, const std::vector<RowCheck>& checks) {
    painter.setFont(PictureFont(13, true));
    for (const RowCheck& check : checks) {
        // The range test is written as a negated "inside", so a NaN coordinate, which fails every
        // comparison, is skipped too.
        const QPointF input(check.row.Input1, check.row.Input2);
        // A row of one's own may lie outside the square: it has no place on the map.
        if (!(input.x() >= 0 && input.x() <= 1 && input.y() >= 0 && input.y() <= 1)) continue;
        const QPointF at = OnMap(map, input);
        const bool right = check.Right();
        painter.setPen(QPen(kInk, right ? 1.5 : 3.0));
        painter.setBrush(right ? QColor(Qt::white) : QColor(0xFF, 0xE0, 0xE0));
        painter.drawEllipse(at, 11, 11);
        painter.setPen(kInk);
        painter.drawText(QRectF(at.x() - 11, at.y() - 11, 22, 22), Qt::AlignCenter,
                         right ? QStringLiteral("✓") : QStringLiteral("✗"));
        // The expected output beside the point, inside the square.
        const double dx = input.x() > 0.5 ? -44 : 14;
        // The offsets turn the text towards the middle of the map. For a row at (1, 1), drawn at
        // (352, 18), the box spans x 308 to 340 and y 32 to 48, clear of the circle of radius 11.
        const double dy = input.y() > 0.5 ? 14 : -30;
        painter.setFont(PictureFont(12));
        painter.drawText(QRectF(at.x() + dx, at.y() + dy, 32, 16), Qt::AlignCenter,
                         QString::fromStdString("t=" + FormatFieldNumber(check.row.ExpectedOutput)));
        // The mark's font is set once before the loop, so it has to be put back for the next row's
        // tick or cross.
        painter.setFont(PictureFont(13, true));
    }
}

}  // namespace

// Also draws into the network picture's painter, hence the save and restore. The frame comes last,
// over the edges of the image and the dots.
void PaintHiddenMap(QPainter& painter, const QRectF& map, const InputSquare& square, int node) {
    painter.save();
    if (square.size > 0) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(map, HiddenImage(square, node));
        DrawContour(painter, map, square, node, node == 3 ? kContour3 : kContour4);
    }
    painter.setPen(QPen(kInk, 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(map);
    painter.restore();
}

// Outside the thresholds the colour is mixed towards white by at most 0.55, provided the value
// lies in 0 to 1. With the legend's 0.2 and 0.8, both 0.1 and 0.9 give a mix of 0.275. A value
// equal to a threshold is drawn pale.
QRgb OutputColour(float value) {
    if (!std::isfinite(value)) return kFailed;
    const double v = value;
    if (v < kThresholdLow) return Mix(kZero, qRgb(0xFF, 0xFF, 0xFF), 0.55 * v / kThresholdLow);
    if (v > kThresholdHigh) return Mix(kOne, qRgb(0xFF, 0xFF, 0xFF), 0.55 * (1.0 - v) / (1.0 - kThresholdHigh));
    // Between the thresholds: pale, a little darker towards 0.5.
    const double middle = 1.0 - std::fabs(v - 0.5) / 0.3;
    // The 0.3 above is half the width of the band from 0.2 to 0.8 and has to follow the
    // thresholds: 0.5 gives the darkest grey, 0.35 a half mix, the band's edges the palest.
    return Mix(qRgb(0xF2, 0xF2, 0xF2), qRgb(0xC8, 0xC8, 0xC8), std::clamp(middle, 0.0, 1.0));
}

// Half a cell is added to reach the centre, so no sample lies on the square's border: with size 4,
// cell (0, 0) is the input (0.125, 0.875). The size must be above 0.
QPointF InputAtCell(int size, int column, int row) { return {(column + 0.5) / size, 1.0 - (row + 0.5) / size}; }

NetworkState ForwardAt(const NetworkState& net, float input1, float input2) {
    NetworkState copy = net;
    copy.Input1 = input1;
    copy.Input2 = input2;
    FeedForward(copy);
    return copy;
}

InputSquare SampleInputSquare(const NetworkState& net, int size) {
    InputSquare square;
    // A request of 0 or less still gives one cell, so size 0 marks a square that was never
    // sampled, for which the painters draw no map. At 2048 the grid holds 4,194,304 cells of 13
    // bytes, about 54.5 MB.
    square.size = std::clamp(size, 1, 2048);
    const std::size_t cells = static_cast<std::size_t>(square.size) * static_cast<std::size_t>(square.size);
    square.output3.assign(cells, 0.0f);
    square.output4.assign(cells, 0.0f);
    square.output5.assign(cells, 0.0f);
    square.failed.assign(cells, 0);
    NetworkState copy = net;
    for (int row = 0; row < square.size; ++row) {
        for (int column = 0; column < square.size; ++column) {
            const QPointF input = InputAtCell(square.size, column, row);
            const std::size_t i = static_cast<std::size_t>(row) * static_cast<std::size_t>(square.size) +
                                  static_cast<std::size_t>(column);
            copy.Input1 = static_cast<float>(input.x());
            copy.Input2 = static_cast<float>(input.y());
            try {
                FeedForward(copy);
            } catch (const Error& error) {
                // A record whose sums go beyond a single somewhere on the
                // square: that cell has no output, the rest of the map does.
                square.failed[i] = 1;
                // The old count is compared, so just the first message in row order is kept, while
                // every failure is counted.
                if (square.failures++ == 0) square.firstError = error.what();
                continue;
            }
            square.output3[i] = copy.Output3;
            square.output4[i] = copy.Output4;
            square.output5[i] = copy.Output5;
        }
    }
    return square;
}

std::vector<QPointF> ContourPoints(const InputSquare& square, int node, float level) {
    std::vector<QPointF> points;
    const std::vector<float>& values = NodeValues(square, node);
    // Adds at most one point for a pair of neighbouring cells. A failed cell is left out, as its
    // stored 0 would make a false crossing along the edge of the failed region.
    auto crossing = [&](int c0, int r0, int c1, int r1) {
        if (square.Failed(c0, r0) || square.Failed(c1, r1)) return;
        const double a = square.At(values, c0, r0) - static_cast<double>(level);
        const double b = square.At(values, c1, r1) - static_cast<double>(level);
        // A value exactly on the level counts as above it, so a rise through -0.1, 0, 0.1 yields
        // one point, not two. Opposite sides also mean that a - b is not 0 in the division below.
        if (!((a < 0 && b >= 0) || (a >= 0 && b < 0))) return;
        // The fraction of the way from the first centre to the second: a = -0.1 and b = 0.3 give
        // 0.25.
        const double t = a / (a - b);
        const QPointF p0 = InputAtCell(square.size, c0, r0);
        const QPointF p1 = InputAtCell(square.size, c1, r1);
        points.push_back(p0 + (p1 - p0) * t);
    };
    for (int row = 0; row < square.size; ++row) {
        for (int column = 0; column < square.size; ++column) {
            // Looking just right and down visits each neighbouring pair once; the bounds tests
            // drop the missing neighbours of the last column and row.
            if (column + 1 < square.size) crossing(column, row, column + 1, row);
            if (row + 1 < square.size) crossing(column, row, column, row + 1);
        }
    }
    return points;
}

QString PlotNote(const NetworkState& net) {
    if (net.BiasInput == 1.0f) return {};
    return QStringLiteral(
               "The trainer's plot draws its lines for a bias input of 1; with %1 its lines are not "
               "these 0.5 contours.")
        .arg(QString::fromStdString(FormatFieldNumber(net.BiasInput)));
}

// The smaller ratio fits the whole page, and the space left over is split evenly. An area of 1120
// by 1000 gives ratios 2 and 2.38, so scale 2, with 160 units of height left and the page starting
// 80 down.
InputSquarePicture::InputSquarePicture(const QRectF& area) : area_(area) {
    scale_ = std::min(area.width() / kDesignWidth, area.height() / kDesignHeight);
    origin_ = area.topLeft() +
              QPointF((area.width() - kDesignWidth * scale_) / 2, (area.height() - kDesignHeight * scale_) / 2);
}

QRectF InputSquarePicture::ToArea(const QRectF& design) const {
    return {origin_ + design.topLeft() * scale_, design.size() * scale_};
}

QRectF InputSquarePicture::MapBounds(int node) const {
    return ToArea(node == 3 ? kHidden3Map : node == 4 ? kHidden4Map : kOutputMap);
}

// Undoes OnMap, in the area's coordinates. The three maps do not overlap, so the order of the
// search does not matter. The clamp absorbs rounding at the edges, which contains() counts as
// inside.
std::optional<InputSquarePicture::Pointed> InputSquarePicture::InputAt(QPointF point) const {
    for (const int node : {5, 3, 4}) {
        const QRectF map = MapBounds(node);
        if (!map.contains(point)) continue;
        const double x = std::clamp((point.x() - map.left()) / map.width(), 0.0, 1.0);
        const double y = std::clamp((map.bottom() - point.y()) / map.height(), 0.0, 1.0);
        return Pointed{node, {x, y}};
    }
    return std::nullopt;
}

void InputSquarePicture::Paint(QPainter& painter, const InputSquare& square, const NetworkState& net,
                               std::span<const XorPattern> rows) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // From here on coordinates are design units. This transform must match ToArea, or InputAt
    // would read other inputs than those drawn under the pointer.
    painter.translate(origin_);
    painter.scale(scale_, scale_);
    if (square.size > 0) {
        // Cells are drawn as blocks, not blurred: the bands' edges are where
        // the outputs cross the thresholds.
        painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter.drawImage(kOutputMap, OutputImage(square));
    }
    PaintHiddenMap(painter, kHidden3Map, square, 3);
    PaintHiddenMap(painter, kHidden4Map, square, 4);
    DrawAxes(painter, kOutputMap, 12, true);
    DrawAxes(painter, kHidden3Map, 10, false);
    DrawAxes(painter, kHidden4Map, 10, false);
    // The marks are drawn after the map and its axes so that neither covers them, and are judged
    // by CheckRows on the record, not by the colour of the nearest cell.
    DrawRows(painter, kOutputMap, CheckRows(net, rows));

    painter.setPen(kInk);
    painter.setFont(PictureFont(12, true));
    painter.drawText(QRectF(kHidden3Map.left() - 30, 2, kHidden3Map.width() + 60, 28), Qt::AlignCenter,
                     QStringLiteral("Hidden 3 (Output3)"));
    painter.drawText(QRectF(kHidden4Map.left() - 30, kHidden4Map.top() - 30, kHidden4Map.width() + 60, 28),
                     Qt::AlignCenter, QStringLiteral("Hidden 4 (Output4)"));
    painter.setFont(PictureFont(12));
    QString legend = QStringLiteral(
        "Output 5 at each input pair: orange below 0.2 (\"0\"), blue above 0.8 (\"1\"), pale between. "
        "✓ a row of the training set thresholded right, ✗ wrong. Hidden maps: black 0, white 1, "
        "the line where the output is 0.5.");
    if (square.failures > 0) {
        legend +=
            QStringLiteral(" Grey: the forward pass raised there (%1).").arg(QString::fromStdString(square.firstError));
    }
    const QString note = PlotNote(net);
    if (!note.isEmpty()) legend += QLatin1Char(' ') + note;
    painter.drawText(QRectF(8, 362, kDesignWidth - 16, kDesignHeight - 364), Qt::TextWordWrap | Qt::AlignLeft, legend);
    painter.restore();
}

QImage RenderInputSquarePicture(const NetworkState& net, std::span<const XorPattern> rows, QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    // The layout comes before the sampling because the output map's scaled width sets the grid: an
    // image of 1120 by 840 has scale 2 and a map 580 wide, so 580 × 580 = 336,400 forward passes.
    const InputSquarePicture picture(QRectF(QPointF(0, 0), QSizeF(size)));
    // As many cells as the output map has pixels, so no cell is wider than one.
    const int cells = std::clamp(static_cast<int>(std::ceil(picture.MapBounds(5).width())), 1, 2048);
    QPainter painter(&image);
    picture.Paint(painter, SampleInputSquare(net, cells), net, rows);
    return image;
}

}  // namespace korvel
