#pragma once

#include <QColor>
#include <QFont>
#include <QLine>
#include <QPoint>
#include <QRect>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "survey/SurveyMapData.h"

namespace korvel {

// The map's font at a pixel size; the layout measures with it, the painter draws with it.
QFont MapFont(int pixels);

// A text of the map, where it goes and at what size.
struct MapText {
    enum class Role { Title, AxisTitle, TickLabel, LegendTitle, LegendLabel };
    Role Kind = Role::TickLabel;
    QRect Rect;  // in the image; for the rotated axis title, the rectangle it covers
    QString Text;
    int FontPixels = 12;
    bool Vertical = false;  // read bottom to top
    int Alignment = 0;      // Qt::Alignment within Rect
};

// A square of the legend: a colour, and the marks a cell can carry.
struct LegendSwatch {
    QRect Box;
    QColor Fill;
    bool Cross = false;  // runs that raised
    bool Hatch = false;  // speed: none converged
    bool Ring = false;   // the marked point
};

// Where the map puts things: Up runs up (its first value at the bottom),
// Across runs across (its first at the left), the legend at the right.
// Margins are sized from the labels; the window uses the same layout to find
// the cell under the pointer.
class SurveyMapLayout {
public:
    explicit SurveyMapLayout(const SurveyMapData& data);
    // The layout of a map whose labels fit the least margins (any grid of
    // learning rates up, momenta across, drawn as korvel-lab draws it today):
    // for finding cells; a map with wider labels has wider margins.
    SurveyMapLayout(std::size_t rates, std::size_t momenta);

    QSize ImageSize() const { return size_; }
    QRect Plot() const { return plot_; }
    QRect CellRect(std::size_t up, std::size_t across) const;
    std::optional<std::pair<std::size_t, std::size_t>> CellAt(QPoint point) const;  // (up, across)
    QRect Legend() const { return legend_; }

    // Every text, tick stroke, legend swatch and bar, for the painter and for
    // tests that measure them.
    const std::vector<MapText>& Texts() const { return texts_; }
    const std::vector<QLine>& TickLines() const { return tickLines_; }
    const std::vector<LegendSwatch>& Swatches() const { return swatches_; }
    std::optional<QRect> Bar() const { return bar_; }
    // The ring's centre, when the data's mark falls inside the grid.
    std::optional<QPoint> Mark() const { return mark_; }
    int MarkRadius() const;

    // The pixel position of an axis value, between the cell centres of the
    // values around it; none off the plot, or on an axis that is not a rising
    // or falling run of values.
    std::optional<double> AcrossAt(double value) const;
    std::optional<double> UpAt(double value) const;

private:
    void Build(const SurveyMapData& data);
    void LayOutAxes(const SurveyMapData& data);
    void LayOutAxisTitles(const SurveyMapData& data);
    int AcrossLabelsTop() const;
    void LayOutLegend(const SurveyMapData& data);
    void LayOutTitle(const SurveyMapData& data);
    void LayOutMark(const SurveyMapData& data);
    void Shift(int down);

    std::vector<float> across_;
    std::vector<float> up_;
    int cellWidth_ = 4;
    int cellHeight_ = 4;
    QRect plot_;
    QRect legend_;
    QSize size_;
    std::vector<MapText> texts_;
    std::vector<QLine> tickLines_;
    std::vector<LegendSwatch> swatches_;
    std::optional<QRect> bar_;
    std::optional<QPoint> mark_;
};

}  // namespace korvel
