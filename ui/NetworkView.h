#pragma once

#include <array>
#include <optional>

#include <QWidget>

#include "engine/Network.h"
#include "picture/InputSquare.h"
#include "picture/NetworkParts.h"
#include "picture/NetworkPicture.h"
#include "ui/NetworkItem.h"

namespace korvel {

// The record after the forward pass it makes next, which the drawing's nodes
// show; the record itself when that pass raises. `moment` gets the words
// that say which it is.
NetworkState NextForward(const NetworkState& net, QString* moment = nullptr);

// The drawing: the trainer's record as the picture library draws it, scaled
// into the control, with one NetworkItem over each link label and node.
class NetworkView : public QWidget {
    Q_OBJECT

public:
    explicit NetworkView(QWidget* parent = nullptr);

    // The least share of its design page the drawing is shown at, at 100 %.
    static constexpr double kLeastScale = 0.6;

    void Show(const NetworkState& net, const TraceFacts* facts, const std::array<std::optional<float>, 3>& errors);
    const std::array<NetworkItem*, kLinkCount>& Links() const { return links_; }
    const std::array<NetworkItem*, kNodeCount>& Nodes() const { return nodes_; }
    // The hover text of a link or node: its full name and, for a link, its last change.
    QString HoverText(PictureItem item) const;
    // A small map of each hidden node's output over the input square beside
    // the node; off until turned on. The cells are worked out when the
    // drawing is next painted, as the Network window's map's are.
    void ShowHiddenMaps(bool on);
    // In the control's coordinates; empty while the maps are off.
    QRectF HiddenMapBounds(int node) const;
    // What the pointer's tooltip says at a point: an item's hover text, or
    // the reading at a hidden map's input pair; empty over nothing.
    QString HoverTextAt(QPointF point) const;
    // The hidden maps' cells last worked out; empty until painted with the maps on.
    const InputSquare& HiddenMapSquare() const { return mapSquare_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The least size its text reads at, at the window's zoom.
    QSize ReadableSize() const;

signals:
    void Activated(PictureItem item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void PlaceItems();
    NetworkPicture Picture() const;

    NetworkState net_;  // the record after its next forward pass (NextForward)
    TraceFacts facts_;
    bool hasFacts_ = false;
    PictureExtras extras_;
    bool maps_ = false;
    InputSquare mapSquare_;
    bool mapsStale_ = true;
    std::array<NetworkItem*, kLinkCount> links_{};
    std::array<NetworkItem*, kNodeCount> nodes_{};
};

}  // namespace korvel
