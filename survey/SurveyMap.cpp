/*
 * Draws a survey as an image: a coloured cell for each pair of learning rate and momentum,
 * labelled axes and a legend. SurveyMapLayout works out the geometry from the lengths of the two
 * axes alone, so CellRect, which places a cell, and CellAt, which finds the cell under a point,
 * agree without sharing an image. RenderSurveyMap checks the size, lays out the map, then colours
 * the cells through FractionColour. The legend is drawn last because the pass over the cells
 * decides which extra entries it needs.
 */
#include "survey/SurveyMap.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "engine/Errors.h"
#include "engine/TruthTables.h"
#include "survey/CellSummary.h"
#include "text/NumberText.h"

namespace korvel {

namespace {

constexpr int kLeft = 78;     // rate labels and the axis name
constexpr int kTop = 44;      // the title
constexpr int kBottom = 62;   // momentum labels and the axis name
constexpr int kLegend = 170;  // colour bar, its labels, the marks
constexpr int kFontPixels = 12;
const QColor kNotRun(200, 200, 200);

QString Text(const std::string& text) { return QString::fromStdString(text); }

// As the training button names the set: "XOR", "AND", ... or the custom rows.
QString SetCaption(const SurveySettings& settings) {
    // A name that matches no truth table gives null, and the caption falls back to the general
    // words below.
    if (const TruthTable* table = FindTruthTable(settings.PatternsName)) {
        return QString::fromUtf8(table->caption.data(), static_cast<qsizetype>(table->caption.size()));
    }
    return QStringLiteral("these rows");
}

// Dark ink on the light end of the scale, light ink on the dark end.
QColor InkOn(const QColor& colour) { return colour.lightnessF() > 0.55 ? Qt::black : Qt::white; }

void DrawRaisedMark(QPainter& painter, const QRect& cell, const QColor& ink) {
    painter.save();
    // An eighth of the cell's shorter side, but at least 1.5 pixels so that the cross still shows
    // on the smallest cells: a 60 by 48 cell gets a 6 pixel line, a 4 by 4 cell gets 1.5 instead
    // of 0.5.
    painter.setPen(QPen(ink, std::max(1.5, std::min(cell.width(), cell.height()) / 8.0)));
    const QRectF inner =
        QRectF(cell).adjusted(cell.width() * 0.2, cell.height() * 0.2, -cell.width() * 0.2, -cell.height() * 0.2);
    painter.drawLine(inner.topLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomLeft());
    painter.restore();
}

// Labels no closer than minimum pixels apart: every step-th value, the first always.
std::size_t LabelStep(int cellPixels, int minimum) {
    // Rounds up, so the gap is never under the minimum: for 20 pixels and cells of 4, (20 + 3) / 4
    // = 5, a label at every fifth value. Cells larger than the minimum give 1. cellPixels must be
    // above zero, which the layout's clamp to at least 4 ensures.
    return static_cast<std::size_t>(std::max(1, (minimum + cellPixels - 1) / cellPixels));
}

}  // namespace

// A cell is never drawn smaller than 4 pixels, so the image grows with the axes once they are
// long. This limit on each axis is what bounds its size.
void CheckMapSize(std::size_t rates, std::size_t momenta) {
    if (rates <= kMostMapCells && momenta <= kMostMapCells) return;
    throw Error("a map draws at most " + GroupedNumber(static_cast<std::int64_t>(kMostMapCells)) +
                " learning rates and " + GroupedNumber(static_cast<std::int64_t>(kMostMapCells)) + " momenta, not " +
                GroupedNumber(static_cast<std::int64_t>(rates)) + " and " +
                GroupedNumber(static_cast<std::int64_t>(momenta)));
}

// An empty axis counts as one value, which keeps the divisions below from dividing by zero.
SurveyMapLayout::SurveyMapLayout(std::size_t rates, std::size_t momenta)
    : rates_(std::max<std::size_t>(rates, 1)), momenta_(std::max<std::size_t>(momenta, 1)) {
    // Shares about 600 by 520 pixels among the cells, within limits: 20 momenta get 30 pixels
    // each, 5 would get 120 but are held to 60, and 200 would get 3 but are raised to 4, making
    // the plot 800 wide.
    cellWidth_ = std::clamp(static_cast<int>(600 / momenta_), 4, 60);
    cellHeight_ = std::clamp(static_cast<int>(520 / rates_), 4, 48);
}

QRect SurveyMapLayout::Plot() const {
    return QRect(kLeft, kTop, cellWidth_ * static_cast<int>(momenta_), cellHeight_ * static_cast<int>(rates_));
}

QSize SurveyMapLayout::ImageSize() const {
    const QRect plot = Plot();
    // QRect's right() and bottom() are the last pixel inside, hence the + 1. The second height is
    // a floor of 304 pixels for surveys with few rates, whose plot is shorter than the legend
    // beside it.
    return QSize(plot.right() + 1 + kLegend, std::max(plot.bottom() + 1 + kBottom, kTop + 260));
}

QRect SurveyMapLayout::CellRect(std::size_t rate, std::size_t momentum) const {
    const QRect plot = Plot();
    // Rates grow upwards while pixels count downwards, so the row is flipped: of 20 rates, rate 0
    // is in row 19 at the bottom. rate must be below rates_, as the subtraction is unsigned.
    return QRect(plot.left() + static_cast<int>(momentum) * cellWidth_,
                 plot.top() + static_cast<int>(rates_ - 1 - rate) * cellHeight_, cellWidth_, cellHeight_);
}

// The inverse of CellRect. With 20 rates and 20 momenta, cells are 30 by 26, and the point (110,
// 50) lies 32 and 6 pixels into the plot: column 1, row 0, so rate 19 and momentum 1.
std::optional<std::pair<std::size_t, std::size_t>> SurveyMapLayout::CellAt(QPoint point) const {
    const QRect plot = Plot();
    // Must come before the divisions: it rules out negative offsets, and as the plot is a whole
    // number of cells, it also keeps both indices within the grid.
    if (!plot.contains(point)) return std::nullopt;
    const auto momentum = static_cast<std::size_t>((point.x() - plot.left()) / cellWidth_);
    const auto row = static_cast<std::size_t>((point.y() - plot.top()) / cellHeight_);
    return std::make_pair(rates_ - 1 - row, momentum);
}

QRect SurveyMapLayout::Legend() const {
    const QRect plot = Plot();
    // Takes its height from the image rather than the plot, so it does not shrink with a plot of
    // few rates.
    return QRect(plot.right() + 24, plot.top(), kLegend - 32, ImageSize().height() - plot.top() - 8);
}

QColor FractionColour(double fraction) {
    // viridis at nine evenly spaced points, linearly between them
    static constexpr std::array<std::array<int, 3>, 9> kViridis = {{{68, 1, 84},
                                                                    {72, 40, 120},
                                                                    {62, 73, 137},
                                                                    {49, 104, 142},
                                                                    {38, 130, 142},
                                                                    {31, 158, 137},
                                                                    {53, 183, 121},
                                                                    {110, 206, 88},
                                                                    {253, 231, 37}}};
    // Places the fraction on the eight intervals between the nine colours: 0.5 gives 4, exactly
    // the fifth colour, and 0.3 gives 2.4, four tenths of the way from the third to the fourth.
    const double at = std::clamp(fraction, 0.0, 1.0) * (kViridis.size() - 1);
    // Held to 7 so that low + 1 stays inside the table. A fraction of 1 gives low 7 and t 1, which
    // is the last colour.
    const auto low = std::min(static_cast<std::size_t>(at), kViridis.size() - 2);
    const double t = at - static_cast<double>(low);
    const auto mix = [&](int c) {
        return static_cast<int>(std::lround(kViridis[low][c] + t * (kViridis[low + 1][c] - kViridis[low][c])));
    };
    return QColor(mix(0), mix(1), mix(2));
}

QImage RenderSurveyMap(const Survey& survey) {
    const SurveySettings& settings = survey.Settings();
    // Comes before the layout and the image, so an oversized grid throws before any pixels are
    // allocated.
    CheckMapSize(settings.Rates.size(), settings.Momenta.size());
    const SurveyMapLayout layout(settings.Rates.size(), settings.Momenta.size());
    QImage image(layout.ImageSize(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the margins are not painted otherwise.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(kFontPixels);
    painter.setFont(font);
    const QFontMetrics metrics(font);

    bool anyRaised = false;
    bool anyNotRun = false;
    for (std::size_t r = 0; r < settings.Rates.size(); ++r) {
        for (std::size_t m = 0; m < settings.Momenta.size(); ++m) {
            const CellSummary cell = SummarizeCell(survey, r, m);
            const QRect rect = layout.CellRect(r, m);
            // Grey keeps a cell without a run apart from one whose runs all failed to converge,
            // which gets the dark end of the scale.
            const QColor colour = cell.Runs == 0 ? kNotRun : FractionColour(cell.ConvergedFraction());
            painter.fillRect(rect, colour);
            anyNotRun = anyNotRun || cell.Runs == 0;
            // The cross goes over the colour instead of replacing it, so a cell still shows its
            // fraction when some of its runs raised.
            if (cell.Raised > 0) {
                anyRaised = true;
                DrawRaisedMark(painter, rect, InkOn(colour));
            }
        }
    }

    const QRect plot = layout.Plot();
    painter.setPen(Qt::black);
    // A one pixel outline reaches one pixel past the rectangle's width and height, so it is shrunk
    // to stay on the plot's edge. The swatches and the bar do the same.
    painter.drawRect(plot.adjusted(0, 0, -1, -1));
    painter.drawText(
        QRect(0, 6, layout.ImageSize().width(), 20), Qt::AlignHCenter,
        QStringLiteral("Which settings learn %1? %2 seed(s) a cell; converged: the error sum stays below %3")
            .arg(SetCaption(settings))
            .arg(settings.SeedCount)
            .arg(Text(ShortestNumber(static_cast<float>(settings.ConvergedBelow)))));

    // rate labels, up the left side
    const int cellHeight = layout.CellRect(0, 0).height();
    // Rate labels are stacked, so their spacing depends on the height of the text; the momentum
    // labels below need its width.
    const std::size_t rateStep = LabelStep(cellHeight, metrics.height() + 2);
    for (std::size_t r = 0; r < settings.Rates.size(); r += rateStep) {
        const QRect cell = layout.CellRect(r, 0);
        painter.drawLine(plot.left() - 4, cell.center().y(), plot.left(), cell.center().y());
        painter.drawText(QRect(0, cell.center().y() - 10, plot.left() - 7, 20), Qt::AlignRight | Qt::AlignVCenter,
                         Text(ShortestNumber(settings.Rates[r])));
    }
    painter.save();
    painter.translate(14, plot.center().y());
    // After the turn, x runs up the image, so the text's rectangle takes the plot's height as its
    // width. The save and restore around it keep the turn from the labels that follow.
    painter.rotate(-90);
    painter.drawText(QRect(-plot.height() / 2, -10, plot.height(), 20), Qt::AlignCenter,
                     QStringLiteral("learning rate"));
    painter.restore();

    // momentum labels, along the bottom
    int widest = 0;
    // Measures every momentum, not just those that get a label, because the step that picks them
    // depends on the widest.
    for (const float m : settings.Momenta)
        widest = std::max(widest, metrics.horizontalAdvance(Text(ShortestNumber(m))));
    const int cellWidth = layout.CellRect(0, 0).width();
    // With a widest label of 32 pixels and cells of 30, (40 + 29) / 30 = 2, so every second
    // momentum is labelled.
    const std::size_t momentumStep = LabelStep(cellWidth, widest + 8);
    for (std::size_t m = 0; m < settings.Momenta.size(); m += momentumStep) {
        const QRect cell = layout.CellRect(0, m);
        painter.drawLine(cell.center().x(), plot.bottom() + 1, cell.center().x(), plot.bottom() + 5);
        painter.drawText(QRect(cell.center().x() - 40, plot.bottom() + 6, 80, 18), Qt::AlignHCenter | Qt::AlignTop,
                         Text(ShortestNumber(settings.Momenta[m])));
    }
    painter.drawText(QRect(plot.left(), plot.bottom() + 28, plot.width(), 20), Qt::AlignHCenter,
                     QStringLiteral("momentum"));

    // legend: with few seeds a swatch for each count a cell can have, else the scale from none to all
    const QRect legend = layout.Legend();
    painter.drawText(QRect(legend.left(), legend.top(), legend.width() + 20, 16), Qt::AlignLeft,
                     QStringLiteral("seeds converged"));
    int y = legend.top() + 24;
    // Draws one legend entry at y and moves y down by 24, the 18 pixel box and a gap of 6. y is
    // captured by reference, so entries follow one another, including those added after the colour
    // bar.
    const auto swatch = [&](const QColor& colour, bool raised, const QString& name) {
        const QRect box(legend.left(), y, 18, 18);
        painter.fillRect(box, colour);
        if (raised) DrawRaisedMark(painter, box, InkOn(colour));
        painter.setPen(Qt::black);
        painter.drawRect(box.adjusted(0, 0, -1, -1));
        painter.drawText(QRect(box.right() + 8, y, legend.width(), 18), Qt::AlignLeft | Qt::AlignVCenter, name);
        y += 24;
    };
    constexpr std::uint32_t kMostSwatches = 10;
    if (settings.SeedCount <= kMostSwatches) {
        // Counts down to 0 with an unsigned k: the test comes before the decrement, so the loop
        // ends without using a wrapped value. Three seeds give 3, 2, 1 and 0 of 3, best at the top
        // as on the bar.
        for (std::uint32_t k = settings.SeedCount + 1; k-- > 0;) {
            swatch(FractionColour(static_cast<double>(k) / settings.SeedCount), false,
                   QStringLiteral("%1 of %2").arg(k).arg(settings.SeedCount));
        }
    } else {
        const QRect bar(legend.left(), y, 18, 160);
        for (int row = 0; row < bar.height(); ++row) {
            // Divides by the height less one so that both ends are reached: row 0 is 1.0 and row
            // 159 is 0.0.
            painter.setPen(FractionColour(1.0 - static_cast<double>(row) / (bar.height() - 1)));
            painter.drawLine(bar.left(), bar.top() + row, bar.right(), bar.top() + row);
        }
        // The gradient left the pen in its last colour; the outline, ticks and names need black
        // again.
        painter.setPen(Qt::black);
        painter.drawRect(bar.adjusted(0, 0, -1, -1));
        const std::array<std::pair<double, QString>, 3> ticks = {
            {{1.0, QStringLiteral("all")}, {0.5, QStringLiteral("half")}, {0.0, QStringLiteral("none")}}};
        for (const auto& [fraction, name] : ticks) {
            // Uses the same height less one as the gradient, so a tick meets its own colour: half
            // is lround(79.5), row 80.
            const int at = bar.top() + static_cast<int>(std::lround((1.0 - fraction) * (bar.height() - 1)));
            painter.drawLine(bar.right() + 1, at, bar.right() + 5, at);
            painter.drawText(QRect(bar.right() + 8, at - 9, legend.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                             name);
        }
        // Moves y below the bar, since no swatch call has advanced it on this path.
        y = bar.bottom() + 16;
    }
    y += 8;
    // These two entries appear only when the map has such a cell. The cross is shown on the colour
    // for none, though on the map it can lie on any colour of the scale.
    if (anyRaised) swatch(FractionColour(0.0), true, QStringLiteral("some runs raised"));
    if (anyNotRun) swatch(kNotRun, false, QStringLiteral("not run yet"));
    return image;
}

}  // namespace korvel
