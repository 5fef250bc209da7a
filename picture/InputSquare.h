#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "engine/Network.h"
#include "engine/RowCheck.h"
#include "engine/Training.h"

class QPainter;

namespace korvel {

// What the network outputs over the square of inputs [0, 1] × [0, 1]: a grid
// of cells, each the forward pass of its centre's input pair through the
// engine, on a copy of the record (the record itself is never changed).
struct InputSquare {
    int size = 0;  // cells along each side
    // Row-major, row 0 at the top (Input2 near 1), column 0 at the left
    // (Input1 near 0), as an image is laid out.
    std::vector<float> output3, output4, output5;
    std::vector<std::uint8_t> failed;  // 1 where the forward pass raised; its outputs are 0
    std::size_t failures = 0;
    std::string firstError;  // the message of the first pass that raised

    float At(const std::vector<float>& node, int column, int row) const {
        return node[static_cast<std::size_t>(row) * static_cast<std::size_t>(size) + static_cast<std::size_t>(column)];
    }
    bool Failed(int column, int row) const {
        return failed[static_cast<std::size_t>(row) * static_cast<std::size_t>(size) +
                      static_cast<std::size_t>(column)] != 0;
    }
};

// The input pair at a cell's centre.
QPointF InputAtCell(int size, int column, int row);

// Samples the square in size × size cells (1 to 2048).
InputSquare SampleInputSquare(const NetworkState& net, int size);

// The record after a forward pass of one input pair, on a copy: what a
// pointer over the map reads. Raises as FeedForward raises.
NetworkState ForwardAt(const NetworkState& net, float input1, float input2);

// Where a hidden node's output crosses `level` (0.5: its decision line), as
// input pairs: between each two neighbouring cells of the grid, across and
// up, whose outputs lie on either side, interpolated along the line between
// their centres. `node` is 3 or 4.
std::vector<QPointF> ContourPoints(const InputSquare& square, int node, float level = 0.5f);

// The trainer's decision-line plot draws each hidden node's line for a bias
// input of 1 (its coefficients are the node's two weights and its bias
// weight), so with another bias input its lines are not these maps' 0.5
// contours. Says so, or is empty when the bias input is 1.
QString PlotNote(const NetworkState& net);

// The picture of the square: the output node's map with its threshold bands
// and the training set's rows marked right or wrong, and a small map of each
// hidden node with its 0.5 contour. Laid out on a design page and scaled,
// keeping its proportions, into the area it is given, as the network's
// picture is.
class InputSquarePicture {
public:
    static constexpr double kDesignWidth = 560.0;
    static constexpr double kDesignHeight = 420.0;
    // The grid that fills the output map at the design size.
    static constexpr int kCells = 160;

    explicit InputSquarePicture(const QRectF& area);

    // In the area's coordinates. `node` is 3, 4 or 5.
    QRectF MapBounds(int node) const;

    struct Pointed {
        int node;       // whose map: 3, 4 or 5
        QPointF input;  // Input1, Input2
    };
    // The map and input pair under a point of the area, or nothing.
    std::optional<Pointed> InputAt(QPointF point) const;

    void Paint(QPainter& painter, const InputSquare& square, const NetworkState& net,
               std::span<const XorPattern> rows) const;

private:
    QRectF ToArea(const QRectF& design) const;
    QRectF area_;
    double scale_ = 1.0;
    QPointF origin_;
};

// A hidden node's small map into `map`: its output in grey, black at 0 and
// white at 1, framed, with its 0.5 contour in the colour the trainer's plot
// gives the node's line. `node` is 3 or 4; nothing but the frame while the
// square has no cells.
void PaintHiddenMap(QPainter& painter, const QRectF& map, const InputSquare& square, int node);

// The output's colour at a value: orange below kThresholdLow ("0"), blue above
// kThresholdHigh ("1"), each deeper the further from the threshold, and a
// pale grey between, darker towards 0.5.
QRgb OutputColour(float value);

// The picture drawn into a new image of the given size, on white.
QImage RenderInputSquarePicture(const NetworkState& net, std::span<const XorPattern> rows, QSize size);

}  // namespace korvel
