#include "ui/NetworkView.h"

#include <algorithm>
#include <cmath>

#include <QEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "engine/Errors.h"
#include "ui/DisplayText.h"
#include "ui/InputSquareView.h"
#include "ui/Zoom.h"

namespace korvel {

namespace {

// The order the keyboard walks the drawing: as the values flow, inputs, their
// links, the hidden nodes, their links, the output.
// The small maps are read by eye; more cells than this cost a run its pace
// in a large window and show nothing more.
constexpr int kMostMapCells = 120;

constexpr PictureItem kTabOrder[] = {
    {PictureItem::Kind::Node, 0}, {PictureItem::Kind::Node, 1}, {PictureItem::Kind::Node, 2},
    {PictureItem::Kind::Link, 0}, {PictureItem::Kind::Link, 1}, {PictureItem::Kind::Link, 2},
    {PictureItem::Kind::Link, 3}, {PictureItem::Kind::Link, 6}, {PictureItem::Kind::Link, 7},
    {PictureItem::Kind::Node, 3}, {PictureItem::Kind::Node, 4}, {PictureItem::Kind::Link, 4},
    {PictureItem::Kind::Link, 5}, {PictureItem::Kind::Link, 8}, {PictureItem::Kind::Node, 5},
};

// The nodes show their net input and output from one moment, so that
// σ(net) = out holds for what a node shows: the forward pass the record makes
// next, from the weights as they are now. That is also the pass the rows
// table makes for each row. The trainer's output fields keep the last pass,
// which after BackProp was made with other weights.
const QString kNextForward = QStringLiteral(
    "net and out: the next Forward, from the weights as they are now (the trainer's output fields show the last "
    "one)");

}  // namespace

NetworkState NextForward(const NetworkState& net, QString* moment) {
    NetworkState next = net;
    try {
        FeedForward(next);
        if (moment != nullptr) *moment = kNextForward;
    } catch (const Error& error) {
        next = net;
        if (moment != nullptr) {
            *moment = QStringLiteral("net and out: as the record holds them; the next Forward raises (%1)")
                          .arg(QString::fromUtf8(error.what()));
        }
    }
    return next;
}

NetworkView::NetworkView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NetworkView"));
    setAccessibleName(QStringLiteral("The network"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (std::size_t i = 0; i < kLinkCount; ++i) links_[i] = new NetworkItem({PictureItem::Kind::Link, i}, this);
    for (std::size_t i = 0; i < kNodeCount; ++i) nodes_[i] = new NetworkItem({PictureItem::Kind::Node, i}, this);
    for (NetworkItem* item : links_) connect(item, &NetworkItem::Activated, this, &NetworkView::Activated);
    for (NetworkItem* item : nodes_) connect(item, &NetworkItem::Activated, this, &NetworkView::Activated);
    const auto widgetOf = [this](PictureItem item) -> QWidget* {
        return item.kind == PictureItem::Kind::Link ? static_cast<QWidget*>(links_[item.index])
                                                    : static_cast<QWidget*>(nodes_[item.index]);
    };
    for (std::size_t i = 1; i < std::size(kTabOrder); ++i) {
        QWidget::setTabOrder(widgetOf(kTabOrder[i - 1]), widgetOf(kTabOrder[i]));
    }
}

// The drawing's text is set on its design page, so its size is the text's:
// below 0.6 of the page it no longer reads, and at any zoom it asks for as
// much more as the window's text grows.
QSize NetworkView::sizeHint() const {
    return ZoomedSize(QSize(static_cast<int>(NetworkPicture::kDesignWidth * 0.85),
                            static_cast<int>(NetworkPicture::kDesignHeight * 0.85)),
                      WindowZoom(*this));
}

QSize NetworkView::ReadableSize() const {
    return ZoomedSize(QSize(static_cast<int>(NetworkPicture::kDesignWidth * kLeastScale),
                            static_cast<int>(NetworkPicture::kDesignHeight * kLeastScale)),
                      WindowZoom(*this));
}

// Its height it keeps; a narrow window (beside the trainer, on a screen with
// little room at its side) draws it smaller rather than scroll half of it
// out of view.
QSize NetworkView::minimumSizeHint() const {
    const QSize readable = ReadableSize();
    return QSize(readable.width() / 2, readable.height());
}

NetworkPicture NetworkView::Picture() const { return NetworkPicture(QRectF(rect()).adjusted(4, 4, -4, -4)); }

void NetworkView::Show(const NetworkState& net, const TraceFacts* facts,
                       const std::array<std::optional<float>, 3>& errors) {
    net_ = NextForward(net, &extras_.moment);
    hasFacts_ = facts != nullptr;
    if (facts != nullptr) facts_ = *facts;
    extras_.errorTerms = errors;
    mapsStale_ = true;
    for (std::size_t i = 0; i < kLinkCount; ++i) {
        const float weight = net.*NetworkLinks()[i].weight;
        links_[i]->SetValue(Number(weight), weight);
    }
    for (std::size_t i = 0; i < kNodeCount; ++i) {
        const float output = net_.*NetworkNodes()[i].output;
        nodes_[i]->SetValue(Number(output), output);
    }
    update();
}

void NetworkView::ShowHiddenMaps(bool on) {
    maps_ = on;
    mapsStale_ = true;
    if (!on) mapSquare_ = InputSquare{};
    update();
}

QRectF NetworkView::HiddenMapBounds(int node) const { return maps_ ? Picture().HiddenMapBounds(node) : QRectF(); }

QString NetworkView::HoverTextAt(QPointF point) const {
    const NetworkPicture picture = Picture();
    if (const std::optional<PictureItem> item = picture.ItemAt(point)) return HoverText(*item);
    if (maps_) {
        if (const auto pointed = picture.HiddenMapAt(point)) {
            return QStringLiteral("Hidden %1's map\n").arg(pointed->node) + InputSquareReading(net_, pointed->input);
        }
    }
    return {};
}

QString NetworkView::HoverText(PictureItem item) const {
    if (item.kind == PictureItem::Kind::Node) {
        const NetworkNode& node = NetworkNodes()[item.index];
        QString text = Text(node.name);
        if (const std::optional<float> net = NetInputOf(net_, node.id)) {
            text += QStringLiteral("\nnet input %1, output %2").arg(Number(*net), Number(net_.*node.output));
            text += QLatin1Char('\n') + extras_.moment;
        } else {
            text += QStringLiteral("\nvalue %1").arg(Number(net_.*node.output));
        }
        for (std::size_t e = 0; e < ErrorTermNames().size(); ++e) {
            const ErrorTermName& name = ErrorTermNames()[e];
            if (name.node == node.id && extras_.errorTerms[e]) {
                text += QStringLiteral("\nerror term %1 (%2) = %3")
                            .arg(Text(name.letter), Text(name.listing), Number(*extras_.errorTerms[e]));
            }
        }
        return text;
    }
    const NetworkLink& link = NetworkLinks()[item.index];
    QString text = QString::fromStdString(LinkTitle(link)) + QStringLiteral(" = ") + Number(net_.*link.weight);
    const std::optional<LinkChange>& change = hasFacts_ ? facts_.changes[item.index] : std::nullopt;
    // The change is the weight's last one only while the weight still holds what it stored.
    if (change && !change->failed && std::memcmp(&change->newValue, &(net_.*link.weight), sizeof(float)) == 0) {
        text += QStringLiteral("\nLast change: momentum share %1 + fresh change %2 + old value %3")
                    .arg(Number(change->momentumShare), Number(change->freshChange), Number(change->oldValue));
    } else {
        text += QStringLiteral("\nNo change of it in the last command's working.");
    }
    text += QStringLiteral("\nClick, or Enter, to edit it in the trainer.");
    return text;
}

void NetworkView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PictureExtras extras = extras_;
    extras.focus.reset();
    for (const NetworkItem* item : links_) {
        if (item->hasFocus()) extras.focus = item->Item();
    }
    for (const NetworkItem* item : nodes_) {
        if (item->hasFocus()) extras.focus = item->Item();
    }
    const NetworkPicture picture = Picture();
    if (maps_) {
        const int cells = std::clamp(static_cast<int>(std::ceil(picture.HiddenMapBounds(3).width())), 1, kMostMapCells);
        if (mapsStale_ || mapSquare_.size != cells) {
            mapSquare_ = SampleInputSquare(net_, cells);
            mapsStale_ = false;
        }
        extras.hiddenMaps = &mapSquare_;
    }
    picture.Paint(painter, net_, extras);
}

void NetworkView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceItems();
}

void NetworkView::PlaceItems() {
    const NetworkPicture picture = Picture();
    for (std::size_t i = 0; i < kLinkCount; ++i) links_[i]->setGeometry(picture.LinkLabelBounds(i).toAlignedRect());
    for (std::size_t i = 0; i < kNodeCount; ++i) nodes_[i]->setGeometry(picture.NodeBounds(i).toAlignedRect());
}

bool NetworkView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = HoverTextAt(help->pos());
        if (!text.isEmpty()) {
            QToolTip::showText(help->globalPos(), text, this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void NetworkView::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<PictureItem> item = Picture().ItemAt(event->position());
    if (item != extras_.hover) {
        extras_.hover = item;
        setCursor(item && item->kind == PictureItem::Kind::Link ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void NetworkView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const std::optional<PictureItem> item = Picture().ItemAt(event->position())) emit Activated(*item);
}

void NetworkView::leaveEvent(QEvent*) {
    if (extras_.hover) {
        extras_.hover.reset();
        update();
    }
}

}  // namespace korvel
