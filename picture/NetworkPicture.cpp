#include "picture/NetworkPicture.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <QFont>
#include <QFontMetricsF>
#include <QLineF>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPen>

#include "engine/RowCheck.h"
#include "picture/InputSquare.h"
#include "picture/PictureStyle.h"
#include "text/FieldNumber.h"
#include "text/Verdict.h"

namespace korvel {

namespace {

// The negative line is dashed as well as orange, for a reader who sees no
// colour at all.
const QColor kPositive(kPaletteBlue);
const QColor kNegative(kPaletteOrange);
const QColor kInk(kPaletteInk);
const QColor kNodeFill(0xF4, 0xF4, 0xF4);
const QColor kFocus(0x00, 0x00, 0x00);

// Nodes are ellipses, wide enough for a seven-digit field text.
constexpr double kNodeHalfWidth = 54.0;
constexpr double kNodeHalfHeight = 40.0;
constexpr double kLineNear = 6.0;  // how close to a line a point counts as on it

struct NodePlace {
    QPointF centre;
    QPointF errorText;  // where the node's error term is written, if it has one
};
// In NetworkNodes() order. The bias input stands above, between the hidden
// and the output layer, so that each of its three links is short and none
// passes through a node.
const NodePlace kNodePlaces[kNodeCount] = {
    {{70, 130}, {}},         {{70, 320}, {}},          {{500, 45}, {}},
    {{320, 130}, {285, 72}}, {{320, 320}, {320, 374}}, {{620, 225}, {620, 279}},
};
// Where along its line a link's label stands, from the source node; chosen so
// that the two crossing links from the inputs keep their labels apart.
constexpr double kLabelAt[kLinkCount] = {0.5, 0.3, 0.3, 0.5, 0.5, 0.5, 0.5, 0.62, 0.5};

// The hidden nodes' small maps stand just left of their nodes, on the side
// away from the output, in the corners the input links leave free: above
// Weight1's line and its label for Hidden 3, below Weight4's for Hidden 4,
// and clear of the current row's line. The two error terms written where the
// maps stand move aside while they are shown.
const QRectF kHidden3Map(198, 52, 64, 64);
const QRectF kHidden4Map(198, 330, 64, 64);
const QPointF kErrorTextBesideMap[kNodeCount] = {{}, {}, {}, {285, 40}, {360, 374}, {620, 279}};

constexpr double kRowTextY = 404.0;
constexpr double kLegendY = 426.0;
constexpr double kLegendTextY = 446.0;

QString Number(float value) { return QString::fromStdString(FormatFieldNumber(value)); }

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

double LineWidth(float weight) {
    // Grows with |w| all the way, but levels off, so a weight of 20 after a
    // long run does not cover the picture.
    const double size = std::isfinite(weight) ? std::fabs(static_cast<double>(weight)) : 1e9;
    return 1.5 + 9.0 * size / (size + 2.0);
}

QLineF LinkLine(std::size_t link) {
    const NetworkLink& l = NetworkLinks()[link];
    const QPointF from = kNodePlaces[static_cast<std::size_t>(l.from)].centre;
    const QPointF to = kNodePlaces[static_cast<std::size_t>(l.to)].centre;
    return QLineF(from, to);
}

QString LinkLabel(std::size_t link, const NetworkState& net) {
    const NetworkLink& l = NetworkLinks()[link];
    return Text(l.shortName) + u' ' + Number(net.*l.weight);
}

// Label boxes keep one width, so a box does not jump as the weight changes
// during a run; a text too wide for it is set smaller (DrawLabel).
QRectF LabelBox(std::size_t link) {
    const QPointF at = LinkLine(link).pointAt(kLabelAt[link]);
    return QRectF(at.x() - 44, at.y() - 9, 88, 18);
}

QRectF NodeBox(std::size_t node) {
    const QPointF c = kNodePlaces[node].centre;
    return QRectF(c.x() - kNodeHalfWidth, c.y() - kNodeHalfHeight, 2 * kNodeHalfWidth, 2 * kNodeHalfHeight);
}

void DrawFocus(QPainter& painter, const QRectF& box) {
    QPen pen(kFocus, 1.2, Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(box.adjusted(-3, -3, 3, 3));
}

QPen LinePen(float weight) {
    const bool negative = weight < 0.0f;
    return QPen(negative ? kNegative : kPositive, LineWidth(weight), negative ? Qt::DashLine : Qt::SolidLine,
                Qt::FlatCap);
}

void DrawLabel(QPainter& painter, std::size_t link, const NetworkState& net, const PictureExtras& extras) {
    const float weight = net.*NetworkLinks()[link].weight;
    const QColor colour = weight < 0.0f ? kNegative : kPositive;
    const PictureItem item{PictureItem::Kind::Link, link};

    const QRectF box = LabelBox(link);
    const bool hovered = extras.hover == item;
    painter.setPen(QPen(colour, hovered ? 2.5 : 1.2));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(box, 4, 4);
    painter.setPen(kInk);
    // The box holds "W1 -0.1234568" at the usual size; the longest texts
    // ("BW5 -1.234568E-38") are set smaller until they fit, as one cut at
    // the box's edges would misread ("5 -1.234568E-3").
    const QString text = LinkLabel(link, net);
    QFont font = PictureFont(11, hovered);
    for (int pixels = 10; pixels >= 6 && QFontMetricsF(font).horizontalAdvance(text) > box.width() - 8; --pixels) {
        font = PictureFont(pixels, hovered);
    }
    painter.setFont(font);
    painter.drawText(box, Qt::AlignCenter, text);
    if (extras.focus == item) DrawFocus(painter, box);
}

void DrawNode(QPainter& painter, std::size_t node, const NetworkState& net, const PictureExtras& extras) {
    const NetworkNode& n = NetworkNodes()[node];
    const QRectF box = NodeBox(node);
    const PictureItem item{PictureItem::Kind::Node, node};
    painter.setPen(QPen(kInk, extras.hover == item ? 2.5 : 1.4));
    painter.setBrush(kNodeFill);
    painter.drawEllipse(box);

    QStringList lines;
    const std::optional<float> netInput = NetInputOf(net, n.id);
    const bool isInput = n.id == NodeId::Input1 || n.id == NodeId::Input2 || n.id == NodeId::Bias;
    if (isInput) {
        lines << Number(net.*n.output);
    } else if (extras.nodeValues) {
        lines << QStringLiteral("net ") + (netInput ? Number(*netInput) : QStringLiteral("beyond"));
        lines << QStringLiteral("out ") + Number(net.*n.output);
    }
    const double lineHeight = 13.0;
    const double top = box.center().y() - (lineHeight * (1 + lines.size())) / 2.0;
    painter.setPen(kInk);
    painter.setFont(PictureFont(11, true));
    painter.drawText(QRectF(box.left(), top, box.width(), lineHeight), Qt::AlignCenter, Text(n.name));
    painter.setFont(PictureFont(10.5));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        painter.drawText(
            QRectF(box.left() - 10, top + lineHeight * static_cast<double>(i + 1), box.width() + 20, lineHeight),
            Qt::AlignCenter, lines[i]);
    }
    if (extras.focus == item) DrawFocus(painter, box);

    for (std::size_t e = 0; e < ErrorTermNames().size(); ++e) {
        const ErrorTermName& name = ErrorTermNames()[e];
        if (name.node != n.id || !extras.errorTerms[e]) continue;
        const QPointF at = extras.hiddenMaps != nullptr ? kErrorTextBesideMap[node] : kNodePlaces[node].errorText;
        painter.setFont(PictureFont(10.5));
        painter.setPen(kInk);
        painter.drawText(QRectF(at.x() - 90, at.y() - 8, 180, 16), Qt::AlignCenter,
                         Text(name.letter) + QStringLiteral(" (") + Text(name.listing) + QStringLiteral(") = ") +
                             Number(*extras.errorTerms[e]));
    }
}

void DrawRowAndLegend(QPainter& painter, const NetworkState& net, bool nodeValues) {
    painter.setPen(kInk);
    painter.setFont(PictureFont(11));
    QString row = QStringLiteral("Current row: Input 1 = %1, Input 2 = %2; expected output %3")
                      .arg(Number(net.Input1), Number(net.Input2), Number(net.ExpectedOutput));
    if (nodeValues) row += QStringLiteral(", thresholded output ") + Text(ThresholdWord(Thresholded(net.Output5)));
    painter.drawText(QRectF(10, kRowTextY - 9, NetworkPicture::kDesignWidth - 20, 18), Qt::AlignLeft | Qt::AlignVCenter,
                     row);

    // The legend: a sample of each line, then what width and colour mean.
    double x = 10;
    const auto sample = [&](const QColor& colour, Qt::PenStyle style, const QString& text) {
        painter.setPen(QPen(colour, 4, style, Qt::FlatCap));
        painter.drawLine(QPointF(x, kLegendY), QPointF(x + 28, kLegendY));
        painter.setPen(kInk);
        const double width = QFontMetricsF(painter.font()).horizontalAdvance(text) + 2;
        painter.drawText(QRectF(x + 34, kLegendY - 9, width, 18), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += 34 + width + 20;
    };
    painter.setFont(PictureFont(10.5));
    sample(kPositive, Qt::SolidLine, QStringLiteral("blue: weight ≥ 0"));
    sample(kNegative, Qt::DashLine, QStringLiteral("orange, dashed: weight < 0"));
    painter.setPen(kInk);
    painter.drawText(QRectF(10, kLegendTextY - 9, NetworkPicture::kDesignWidth - 20, 18),
                     Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("The wider the line, the larger |w|. Blue and orange stay apart with red-green "
                                    "colour blindness."));
}

// Paper's nodes are wider than the window's, for a name in large type, and
// the two inputs taller, for "Input1" over its value inside the ellipse's
// curve. Its link labels stand where a box of that type clears the nodes and
// the other labels: the two crossing links' near their inputs, Weight5's
// near the output, past Bias 4's line.
constexpr double kPaperNodeHalfWidth = 70.0;
constexpr double kPaperNodeHalfHeight = 44.0, kPaperInputHalfHeight = 50.0;
constexpr double kPaperLabelAt[kLinkCount] = {0.5, 0.3, 0.3, 0.5, 0.7, 0.5, 0.45, 0.62, 0.5};
constexpr double kPaperLegendY = 392.0;

QFont PaperFont(const PaperLabels& paper) {
    // Rounded up, so that the sheet's type is never cut below the size it chose.
    return PictureFont(std::ceil(paper.pixels));
}

void DrawForPaper(QPainter& painter, const NetworkState& net, const PaperLabels& paper) {
    const double line = std::ceil(paper.pixels) * 1.2;
    // One size and weight for all: "Input1" in bold at this size is wider than its node.
    painter.setFont(PaperFont(paper));
    for (std::size_t i = 0; i < kNodeCount; ++i) {
        const NetworkNode& n = NetworkNodes()[i];
        const QPointF c = kNodePlaces[i].centre;
        const bool isInput = n.id == NodeId::Input1 || n.id == NodeId::Input2 || n.id == NodeId::Bias;
        const double halfHeight = n.id == NodeId::Bias || !isInput ? kPaperNodeHalfHeight : kPaperInputHalfHeight;
        const QRectF box(c.x() - kPaperNodeHalfWidth, c.y() - halfHeight, 2 * kPaperNodeHalfWidth, 2 * halfHeight);
        painter.setPen(QPen(kInk, 1.4));
        painter.setBrush(kNodeFill);
        painter.drawEllipse(box);
        const int lines = isInput ? 2 : 1;
        const double top = c.y() - line * lines / 2.0;
        painter.setPen(kInk);
        painter.drawText(QRectF(box.left() - 20, top, box.width() + 40, line), Qt::AlignCenter, paper.nodes[i]);
        if (isInput) {
            painter.drawText(QRectF(box.left() - 20, top + line, box.width() + 40, line), Qt::AlignCenter,
                             Number(net.*n.output));
        }
    }
    const QFontMetricsF metrics(painter.font());
    for (std::size_t i = 0; i < kLinkCount; ++i) {
        const float weight = net.*NetworkLinks()[i].weight;
        const QPointF at = LinkLine(i).pointAt(kPaperLabelAt[i]);
        const double width = metrics.horizontalAdvance(paper.links[i]) + 10;
        const QRectF box(at.x() - width / 2, at.y() - line / 2, width, line);
        painter.setPen(QPen(weight < 0.0f ? kNegative : kPositive, 1.2));
        painter.setBrush(Qt::white);
        painter.drawRoundedRect(box, 4, 4);
        painter.setPen(kInk);
        painter.drawText(box, Qt::AlignCenter, paper.links[i]);
    }
    double x = 10;
    const auto sample = [&](const QColor& colour, Qt::PenStyle style, const QString& text) {
        painter.setPen(QPen(colour, 4, style, Qt::FlatCap));
        painter.drawLine(QPointF(x, kPaperLegendY), QPointF(x + 40, kPaperLegendY));
        painter.setPen(kInk);
        const double width = metrics.horizontalAdvance(text) + 2;
        painter.drawText(QRectF(x + 48, kPaperLegendY - line / 2, width, line), Qt::AlignLeft | Qt::AlignVCenter, text);
        x += 48 + width + 30;
    };
    sample(kPositive, Qt::SolidLine, QStringLiteral("weight ≥ 0"));
    sample(kNegative, Qt::DashLine, QStringLiteral("weight < 0"));
}

}  // namespace

NetworkPicture::NetworkPicture(const QRectF& area, double designHeight) {
    const double scale = std::max(0.0, std::min(area.width() / kDesignWidth, area.height() / designHeight));
    const double left = area.left() + (area.width() - scale * kDesignWidth) / 2.0;
    const double top = area.top() + (area.height() - scale * designHeight) / 2.0;
    toArea_ = QTransform(scale, 0, 0, scale, left, top);
}

QRectF NetworkPicture::NodeBounds(std::size_t node) const { return toArea_.mapRect(NodeBox(node)); }

QRectF NetworkPicture::LinkLabelBounds(std::size_t link) const { return toArea_.mapRect(LabelBox(link)); }

std::optional<PictureItem> NetworkPicture::ItemAt(QPointF point) const {
    bool invertible = false;
    const QPointF p = toArea_.inverted(&invertible).map(point);
    if (!invertible) return std::nullopt;
    for (std::size_t i = 0; i < kLinkCount; ++i) {
        if (LabelBox(i).contains(p)) return PictureItem{PictureItem::Kind::Link, i};
    }
    for (std::size_t i = 0; i < kNodeCount; ++i) {
        const double dx = (p.x() - kNodePlaces[i].centre.x()) / kNodeHalfWidth;
        const double dy = (p.y() - kNodePlaces[i].centre.y()) / kNodeHalfHeight;
        if (dx * dx + dy * dy <= 1.0) return PictureItem{PictureItem::Kind::Node, i};
    }
    for (std::size_t i = 0; i < kLinkCount; ++i) {
        QPainterPath line(LinkLine(i).p1());
        line.lineTo(LinkLine(i).p2());
        QPainterPathStroker stroker;
        stroker.setWidth(2 * kLineNear);
        if (stroker.createStroke(line).contains(p)) return PictureItem{PictureItem::Kind::Link, i};
    }
    return std::nullopt;
}

QRectF NetworkPicture::HiddenMapBounds(int node) const {
    return toArea_.mapRect(node == 3 ? kHidden3Map : kHidden4Map);
}

std::optional<NetworkPicture::MapPoint> NetworkPicture::HiddenMapAt(QPointF point) const {
    for (const int node : {3, 4}) {
        const QRectF map = HiddenMapBounds(node);
        if (!map.contains(point) || map.isEmpty()) continue;
        const double x = std::clamp((point.x() - map.left()) / map.width(), 0.0, 1.0);
        const double y = std::clamp((map.bottom() - point.y()) / map.height(), 0.0, 1.0);
        return MapPoint{node, {x, y}};
    }
    return std::nullopt;
}

void NetworkPicture::Paint(QPainter& painter, const NetworkState& net, const PictureExtras& extras) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setTransform(toArea_, true);
    // Lines first, so the nodes and labels stand on them.
    for (std::size_t i = 0; i < kLinkCount; ++i) {
        painter.setPen(LinePen(net.*NetworkLinks()[i].weight));
        painter.drawLine(LinkLine(i));
    }
    if (extras.paper != nullptr) {
        DrawForPaper(painter, net, *extras.paper);
        painter.restore();
        return;
    }
    for (std::size_t i = 0; i < kNodeCount; ++i) DrawNode(painter, i, net, extras);
    if (extras.hiddenMaps != nullptr) {
        PaintHiddenMap(painter, kHidden3Map, *extras.hiddenMaps, 3);
        PaintHiddenMap(painter, kHidden4Map, *extras.hiddenMaps, 4);
    }
    for (std::size_t i = 0; i < kLinkCount; ++i) DrawLabel(painter, i, net, extras);
    DrawRowAndLegend(painter, net, extras.nodeValues);
    if (extras.nodeValues && !extras.moment.isEmpty()) {
        painter.setPen(kInk);
        painter.setFont(PictureFont(10.5));
        painter.drawText(QRectF(10, 2, 380, 30), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, extras.moment);
    }
    painter.restore();
}

}  // namespace korvel
