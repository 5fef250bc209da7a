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

// A drawing for a printed sheet, where the picture is scaled down into a box
// of the page and its window-sized type would print at 3 pt. Every text is
// set at `pixels` of the design page, which the sheet chooses to come out at
// its body type, so the labels are few and short: each link and node carries
// the name given (in the sheet's own notation), an input its value under it,
// and the legend is one line of the two kinds of line. The weights' values,
// the current row and the sentence on colour blindness are left out: the
// sheet's table of givens holds the values. The drawing then ends at
// kPaperDesignHeight of the design page.
struct PaperLabels {
    double pixels = 28.0;
    std::array<QString, kLinkCount> links;
    std::array<QString, kNodeCount> nodes;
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
    // When set, the drawing is for paper (see PaperLabels).
    const PaperLabels* paper = nullptr;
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
    static constexpr double kPaperDesignHeight = 412.0;

    // The design page, kDesignWidth by `designHeight`, fitted into the area.
    explicit NetworkPicture(const QRectF& area, double designHeight = kDesignHeight);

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
