#pragma once

#include <QColor>
#include <QImage>
#include <QPoint>
#include <QRect>

#include <cstddef>
#include <optional>
#include <utility>

#include "survey/Survey.h"

namespace korvel {

// The most learning rates, or momenta, a map draws: at 4 pixels a cell its
// image stays below 16,400 pixels a side and 640 MB for the largest grid
// (a million rates of one momentum would need gigabytes).
constexpr std::size_t kMostMapCells = 4000;

// Throws Error "a map draws at most 4,000 learning rates and 4,000 momenta,
// not <rates> and <momenta>" when a grid's map is beyond that; korvel-lab
// and the window ask before the runs, not after an hour of them.
void CheckMapSize(std::size_t rates, std::size_t momenta);

// Where the map puts things: learning rate runs up (the first rate at the
// bottom), momentum across (the first at the left), the legend at the right.
// The window uses the same layout to find the cell under the pointer.
class SurveyMapLayout {
public:
    SurveyMapLayout(std::size_t rates, std::size_t momenta);

    QSize ImageSize() const;
    QRect Plot() const;
    QRect CellRect(std::size_t rate, std::size_t momentum) const;
    std::optional<std::pair<std::size_t, std::size_t>> CellAt(QPoint point) const;  // (rate, momentum)
    QRect Legend() const;

private:
    std::size_t rates_;
    std::size_t momenta_;
    int cellWidth_;
    int cellHeight_;
};

// The colour-blind-safe scale (viridis) for a fraction 0 ... 1.
QColor FractionColour(double fraction);

// The map of the runs finished so far; a cell none of whose runs has finished
// is grey. Throws as CheckMapSize.
QImage RenderSurveyMap(const Survey& survey);

}  // namespace korvel
