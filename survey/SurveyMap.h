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
// is grey.
QImage RenderSurveyMap(const Survey& survey);

}  // namespace korvel
