#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTransform>

#include "engine/Network.h"
#include "picture/NetworkParts.h"

class QPainter;

namespace korvel {

struct InputSquare;

// A part of the picture a person can point at or move the focus to.
struct PictureItem {
    enum class Kind { Node, Link };
    Kind kind;
    std::size_t index;  // into NetworkNodes() or NetworkLinks()
    bool operator==(const PictureItem&) const = default;
};

// What the picture shows beside the record.
struct PictureExtras {
    // The error terms of the last BackProp, in ErrorTermNames() order;
    // nothing where no BackProp stored one since the record last changed.
    std::array<std::optional<float>, 3> errorTerms;
    std::optional<PictureItem> focus;  // drawn with a focus frame
    std::optional<PictureItem> hover;  // drawn raised
    // The computed nodes' net input and output, and the thresholded output:
    // a worksheet leaves them out, as they are what the student works out.
    bool nodeValues = true;
    // Which moment the nodes' net inputs and outputs come from, written above
    // the drawing; empty: none is named.
    QString moment;
    // When set, a small map of each hidden node's output over the input
    // square stands beside the node (a window that follows the record turns
    // them on; a worksheet's page has no room for them).
    const InputSquare* hiddenMaps = nullptr;
};

// The network drawn from a record: the six nodes with their net input and
// output, the nine links labelled with the trainer's short name and the field
// text of their weight, a line as wide as the weight is large and coloured by
// its sign, the current row and a legend. It is laid out on a fixed design
// page and scaled, keeping its proportions, into whatever rectangle it is
// given, so a window, an image or a printed page draw it alike.
class NetworkPicture {
public:
    static constexpr double kDesignWidth = 720.0;
    static constexpr double kDesignHeight = 460.0;

    explicit NetworkPicture(const QRectF& area);

    // Design page to the area.
    const QTransform& Transform() const { return toArea_; }
    QRectF NodeBounds(std::size_t node) const;
    QRectF LinkLabelBounds(std::size_t link) const;
    // The item under a point of the area: a label or a node first, then a line near the point.
    std::optional<PictureItem> ItemAt(QPointF point) const;
    // Where the hidden node's small map stands (`node` is 3 or 4), when the
    // extras ask for the maps.
    QRectF HiddenMapBounds(int node) const;
    struct MapPoint {
        int node;       // 3 or 4
        QPointF input;  // Input1, Input2
    };
    // The hidden map and input pair under a point of the area, or nothing.
    std::optional<MapPoint> HiddenMapAt(QPointF point) const;

    void Paint(QPainter& painter, const NetworkState& net, const PictureExtras& extras = {}) const;

private:
    QTransform toArea_;
};

}  // namespace korvel
