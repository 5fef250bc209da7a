/*
 * Draws a survey's map into a QImage and builds the data and titles it is drawn from. MapDataOf
 * sums up the runs of each cell, a SurveyMapLayout made from that data says where things go, and
 * the painters then lay down cells, texts and legend in that order. The mark goes on last and
 * apart from the rest, so an unmarked image can be kept and have single cells repainted. Data,
 * layout and image handed to one call must belong to the same grid, since nothing here compares
 * them.
 */
#include "surveymap/SurveyMap.h"

#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/Errors.h"
#include "engine/NetworkFields.h"
#include "engine/TruthTables.h"
#include "survey/CellSummary.h"
#include "text/NumberText.h"

namespace korvel {

namespace {

// ---- cells

void PaintCross(QPainter& painter, const QRect& cell, const QColor& ink, bool halo) {
    painter.save();
    // An eighth of the shorter side, but at least 1.5 pixels so that it still shows in tiny cells:
    // a 40 by 16 cell gets 2, a 4 by 4 cell 1.5.
    const double width = std::max(1.5, std::min(cell.width(), cell.height()) / 8.0);
    const QRectF inner =
        QRectF(cell).adjusted(cell.width() * 0.2, cell.height() * 0.2, -cell.width() * 0.2, -cell.height() * 0.2);
    // Over several colours at once a white halo keeps the black cross visible on each.
    if (halo) {
        painter.setPen(QPen(Qt::white, width + 2.0));
        painter.drawLine(inner.topLeft(), inner.bottomRight());
        painter.drawLine(inner.topRight(), inner.bottomLeft());
    }
    painter.setPen(QPen(ink, width));
    painter.drawLine(inner.topLeft(), inner.bottomRight());
    painter.drawLine(inner.topRight(), inner.bottomLeft());
    painter.restore();
}

void PaintHatch(QPainter& painter, const QRect& rect) {
    // The plain fill must come first, because the pattern brush paints only its lines and leaves
    // the gaps as they were.
    painter.fillRect(rect, NoneConvergedColour());
    painter.fillRect(rect, QBrush(HatchColour(), Qt::BDiagPattern));
}

// Left to right in the fixed order of kMapOutcomes, each as wide as its share.
void PaintOutcomeShares(QPainter& painter, const QRect& rect, const CellSummary& cell) {
    std::size_t before = 0;
    for (const RunOutcome outcome : kMapOutcomes) {
        const std::size_t count = cell.Count(outcome);
        // Rounds the running total, not each width, so neighbouring shares meet without gap or
        // overlap. Three runs with three different outcomes in 10 pixels have edges at 0, 3, 7 and
        // 10. The division needs Runs above zero, which PaintCell has checked.
        const auto edge = [&](std::size_t runs) {
            return rect.left() + static_cast<int>(std::lround(static_cast<double>(runs) * rect.width() / cell.Runs));
        };
        painter.fillRect(QRect(edge(before), rect.top(), edge(before + count) - edge(before), rect.height()),
                         OutcomeColour(outcome));
        before += count;
    }
}

void PaintCell(QPainter& painter, const QRect& rect, const CellSummary* cell, const SurveyMapData& data) {
    // The pointer is null when the data holds fewer cells than the grid. Returning here also keeps
    // cells without runs away from the divisions by Runs further on.
    if (cell == nullptr || cell->Runs == 0) {
        painter.fillRect(rect, NotRunColour());
        return;
    }
    QColor under = Qt::black;
    switch (data.Kind) {
        case MapKind::Converged:
            under = FractionColour(cell->ConvergedFraction());
            painter.fillRect(rect, under);
            break;
        case MapKind::Speed:
            // A finished cell without a median has no converged run to time, so it gets the hatch
            // and not a colour of the scale.
            if (cell->MedianConvergedAt) {
                // The median as a share of the whole run: halfway through gives 0.5. The lower
                // bound of 1 keeps the divisor from being zero.
                under = SpeedColour(static_cast<double>(*cell->MedianConvergedAt) /
                                    static_cast<double>(std::max<std::int64_t>(data.SamplesPerRun, 1)));
                painter.fillRect(rect, under);
            } else {
                PaintHatch(painter, rect);
                under = NoneConvergedColour();
            }
            break;
        case MapKind::Outcomes:
            PaintOutcomeShares(painter, rect, *cell);
            break;
    }
    if (cell->Raised > 0) PaintCross(painter, rect, InkOn(under), data.Kind == MapKind::Outcomes);
}

void PaintCells(QPainter& painter, const SurveyMapData& data, const SurveyMapLayout& layout) {
    for (std::size_t u = 0; u < data.Up.Values.size(); ++u) {
        for (std::size_t a = 0; a < data.Across.Values.size(); ++a) {
            PaintCell(painter, layout.CellRect(u, a), data.CellAt(u, a), data);
        }
    }
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    // Drawn after the cells, which would otherwise cover it. The rectangle is one pixel smaller
    // each way because drawRect's outline reaches one pixel beyond a rectangle's width and height;
    // the empty brush keeps it from filling the plot.
    painter.drawRect(layout.Plot().adjusted(0, 0, -1, -1));
}

// ---- texts and ticks

void PaintText(QPainter& painter, const MapText& text) {
    painter.setFont(MapFont(text.FontPixels));
    if (!text.Vertical) {
        painter.drawText(text.Rect, text.Alignment, text.Text);
        return;
    }
    painter.save();
    // The origin moves to the text's centre and turns a quarter to the left, so the box is given
    // with its sides swapped: one 20 wide and 200 tall becomes 200 by 20 around the origin, and
    // the text reads upwards.
    painter.translate(QRectF(text.Rect).center());
    painter.rotate(-90);
    painter.drawText(QRectF(-text.Rect.height() / 2.0, -text.Rect.width() / 2.0, text.Rect.height(), text.Rect.width()),
                     text.Alignment, text.Text);
    painter.restore();
}

void PaintTexts(QPainter& painter, const SurveyMapLayout& layout) {
    // Set once for the tick lines and the texts alike, since PaintText chooses a font but no pen.
    painter.setPen(Qt::black);
    for (const QLine& line : layout.TickLines()) painter.drawLine(line);
    for (const MapText& text : layout.Texts()) PaintText(painter, text);
}

// ---- legend and mark

void PaintRing(QPainter& painter, QPointF centre, double radius) {
    painter.save();
    painter.setBrush(Qt::NoBrush);
    // The white ring is 4 wide and the black one on top 2, which leaves a pixel of white on either
    // side, so the ring shows on dark and light cells.
    painter.setPen(QPen(Qt::white, 4.0));
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(QPen(Qt::black, 2.0));
    painter.drawEllipse(centre, radius, radius);
    painter.restore();
}

void PaintLegend(QPainter& painter, const SurveyMapData& data, const SurveyMapLayout& layout) {
    if (const auto bar = layout.Bar()) {
        for (int row = 0; row < bar->height(); ++row) {
            // The top row is 1 and the bottom row 0: five rows give 1, 0.75, 0.5, 0.25 and 0. The
            // bar needs at least two rows for this division.
            const double fraction = 1.0 - static_cast<double>(row) / (bar->height() - 1);
            painter.fillRect(QRect(bar->left(), bar->top() + row, bar->width(), 1),
                             data.Kind == MapKind::Speed ? SpeedColour(fraction) : FractionColour(fraction));
        }
        painter.setPen(Qt::black);
        painter.drawRect(bar->adjusted(0, 0, -1, -1));
    }
    for (const LegendSwatch& swatch : layout.Swatches()) {
        if (swatch.Hatch) {
            PaintHatch(painter, swatch.Box);
        } else {
            painter.fillRect(swatch.Box, swatch.Fill);
        }
        if (swatch.Cross) PaintCross(painter, swatch.Box, InkOn(swatch.Fill), false);
        // The white pen reaches 2 pixels beyond the radius, so taking off 3 keeps the ring inside
        // a square box: 20 wide gives radius 7 and an outer edge at 9 of 10.
        if (swatch.Ring) PaintRing(painter, QRectF(swatch.Box).center(), swatch.Box.width() / 2.0 - 3.0);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(swatch.Box.adjusted(0, 0, -1, -1));
    }
}

void PaintMark(QPainter& painter, const SurveyMapLayout& layout) {
    if (const auto mark = layout.Mark()) PaintRing(painter, *mark, layout.MarkRadius());
}

}  // namespace

namespace {

void CheckMapCells(SurveyVariable upVariable, std::size_t up, SurveyVariable acrossVariable, std::size_t across) {
    // The limit itself is allowed: 4,000 values on an axis pass, 4,001 do not.
    if (up <= kMostMapCells && across <= kMostMapCells) return;
    const std::string most = GroupedNumber(static_cast<std::int64_t>(kMostMapCells));
    throw Error("a map draws at most " + most + " " + VariableValues(upVariable) + " and " + most + " " +
                VariableValues(acrossVariable) + ", not " + GroupedNumber(static_cast<std::int64_t>(up)) + " and " +
                GroupedNumber(static_cast<std::int64_t>(across)));
}

SurveyVariable VariableOf(const MapAxis& axis, SurveyVariable otherwise) {
    // Map data names its axes by free text, so a name that is no survey variable falls back to the
    // caller's choice and the size message still has words for it.
    return VariableFromName(axis.Name).value_or(otherwise);
}

}  // namespace

void CheckMapSize(const SurveyAxis& up, const SurveyAxis& across) {
    CheckMapCells(up.Variable, up.size(), across.Variable, across.size());
}

std::string SurveyMapTitle(std::string_view setCaption, std::string_view start, std::uint32_t seeds, MapKind kind,
                           double convergedBelow) {
    const std::string below = "the error sum of " + std::to_string(kSamplesPerReport) + " samples stays below " +
                              ShortestNumber(static_cast<float>(convergedBelow));
    std::string what;
    switch (kind) {
        case MapKind::Converged:
            what = "share that converged (" + below + ")";
            break;
        case MapKind::Speed:
            what = "median sample at which the converged runs converged (" + below + " from there on)";
            break;
        case MapKind::Outcomes:
            what = "what became of each run: converged (" + below + "), still falling, flat, or error";
            break;
    }
    return std::string(setCaption) + ", " + std::string(start) + ", " + GroupedNumber(seeds) +
           (seeds == 1 ? " seed" : " seeds") + " a cell: " + what;
}

std::string SurveyRunCaption(const SurveySettings& settings) {
    std::string caption;
    switch (settings.StartChoice) {
        case SurveyStart::Random:
            caption = "random start weights";
            break;
        case SurveyStart::Values:
            caption = "all runs from the start values";
            break;
        case SurveyStart::Trainer:
            caption = "all runs from the trainer's record";
            break;
        case SurveyStart::File: {
            // Only the part after the last slash goes into the title: "runs/a.kvl" gives "a.kvl",
            // and a name without a slash stays whole.
            const std::size_t slash = settings.StartFile.rfind('/');
            caption = "all runs from " +
                      (slash == std::string::npos ? settings.StartFile : settings.StartFile.substr(slash + 1));
            break;
        }
    }
    // The rate, and likewise the momentum below, is named only when it is fixed; a varied one is
    // already on the map as an axis.
    if (settings.AxisOf(SurveyVariable::LearningRate) == nullptr) {
        caption += ", learning rate " + ShortestNumber(settings.LearningRate);
    }
    if (settings.AxisOf(SurveyVariable::Momentum) == nullptr)
        caption += ", momentum " + ShortestNumber(settings.Momentum);
    if (settings.Trainings > 1) caption += ", " + std::to_string(settings.Trainings) + " trainings a run";
    return caption;
}

std::string SurveyMapTitle(const SurveySettings& settings, MapKind kind) {
    return SurveyMapTitle(settings.Set.caption, SurveyRunCaption(settings), settings.SeedCount, kind,
                          settings.ConvergedBelow);
}

SurveyMapData EmptyMapDataOf(const SurveySettings& settings, MapKind kind) {
    SurveyMapData data;
    // Names and values are copied into the data, so the map can be drawn after the settings are
    // gone.
    const auto axis = [](const SurveyAxis& axis) {
        return MapAxis{std::string(VariableName(axis.Variable)), std::string(VariableCaption(axis.Variable)),
                       axis.Values};
    };
    data.Up = axis(settings.Y);
    data.Across = axis(settings.X);
    data.Cells.resize(settings.Y.size() * settings.X.size());
    for (std::size_t y = 0; y < settings.Y.size(); ++y) {
        for (std::size_t x = 0; x < settings.X.size(); ++x) {
            // The same order as SurveyMapData::CellAt reads, Y outermost: with 20 values across, y
            // 2 and x 3 is cell 43. The cells get their variables and values here, before any run
            // has been summed up.
            CellSummary& cell = data.Cells[y * settings.X.size() + x];
            cell.YVariable = settings.Y.Variable;
            cell.XVariable = settings.X.Variable;
            cell.YValue = settings.Y.Values[y];
            cell.XValue = settings.X.Values[x];
        }
    }
    data.SeedsPerCell = settings.SeedCount;
    data.Kind = kind;
    // Multiplied in 64 bits. The speed scale covers all of a run's trainings in a row, so with
    // three trainings its end is three times the samples of one.
    data.SamplesPerRun = std::int64_t{kSamplesPerRun} * settings.Trainings;
    data.Title = SurveyMapTitle(settings, kind);
    return data;
}

SurveyMapData MapDataOf(const Survey& survey, MapKind kind) {
    const SurveySettings& settings = survey.Settings();
    SurveyMapData data = EmptyMapDataOf(settings, kind);
    for (std::size_t y = 0; y < settings.Y.size(); ++y) {
        for (std::size_t x = 0; x < settings.X.size(); ++x) {
            // Replaces the whole blank cell, coordinates included, with the survey's summary.
            // Every call goes over the full grid, whatever has changed since the last one.
            data.Cells[y * settings.X.size() + x] = SummarizeCell(survey, y, x);
        }
    }
    return data;
}

QImage RenderSurveyMapUnmarked(const SurveyMapData& data, const SurveyMapLayout& layout) {
    // Comes before the image is made, so a grid too large is refused without asking for its
    // memory. Callers who bring their own data have no other size check on this path.
    CheckMapCells(VariableOf(data.Up, SurveyVariable::LearningRate), data.Up.Values.size(),
                  VariableOf(data.Across, SurveyVariable::Momentum), data.Across.Values.size());
    QImage image(layout.ImageSize(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels, and the painters do not cover the margins.
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintCells(painter, data, layout);
    PaintTexts(painter, layout);
    PaintLegend(painter, data, layout);
    return image;
}

// Brings single cells of a finished image up to date. The image should be one without the mark, as
// RenderSurveyMapUnmarked makes it: a ring painted earlier would be cut off at the edges of each
// repainted cell. PaintSurveyMapMark can then put the ring on top.
void RepaintSurveyMapCells(QImage& image, const SurveyMapData& data, const SurveyMapLayout& layout,
                           std::span<const std::pair<std::size_t, std::size_t>> cells) {
    if (cells.empty()) return;
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QRegion painted;
    for (const auto& [up, across] : cells) {
        // Pairs outside the grid are passed over, so they neither paint nor widen the clip region.
        if (up >= data.Up.Values.size() || across >= data.Across.Values.size()) continue;
        const QRect rect = layout.CellRect(up, across);
        PaintCell(painter, rect, data.CellAt(up, across), data);
        // Collects just the cells painted here; a cell listed twice counts once in the region.
        painted += rect;
    }
    // The plot's frame and the ticks' smoothed ends run over the outer
    // cells' edge: drawn again over the new cells alone, so that each pixel
    // has them once, as in the whole map.
    painter.setClipRegion(painted);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(layout.Plot().adjusted(0, 0, -1, -1));
    for (const QLine& line : layout.TickLines()) painter.drawLine(line);
}

void PaintSurveyMapMark(QPainter& painter, const SurveyMapLayout& layout) { PaintMark(painter, layout); }

QImage RenderSurveyMap(const SurveyMapData& data) {
    const SurveyMapLayout layout(data);
    QImage image = RenderSurveyMapUnmarked(data, layout);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Painted last because the ring may reach over several cells and the frame, all of which would
    // cover it if drawn later.
    PaintMark(painter, layout);
    return image;
}

QImage RenderSurveyMap(const Survey& survey, MapKind kind) {
    const SurveySettings& settings = survey.Settings();
    // Asked before MapDataOf, so an oversized grid is refused before any cell is summed up, with
    // the survey's own variables in the message.
    CheckMapSize(settings.Y, settings.X);
    return RenderSurveyMap(MapDataOf(survey, kind));
}

}  // namespace korvel
