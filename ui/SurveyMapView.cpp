/*
 * Keeps a survey's map as a rendered picture and turns pointer and key input into a hovered and a
 * chosen cell. Show fills the data, from which the layout is made and then the picture;
 * UpdateCells patches data and picture in place and falls back to the full layout when the legend
 * has to change. The ring and the frame of the chosen cell are painted over the picture on each
 * paint, so moving them leaves the picture alone. Scale and Offset tie picture coordinates to
 * control coordinates, and painting, hit tests and partial updates must all go through them to
 * agree.
 */
#include "ui/SurveyMapView.h"

#include <algorithm>

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "surveymap/SurveyMap.h"

namespace korvel {

SurveyMapView::SurveyMapView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events would come only while a button is held, and hovering would
    // report nothing.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Survey map"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

void SurveyMapView::Show(SurveyMapData data) {
    data_ = std::move(data);
    raisedCells_ = 0;
    // Cells of the grid that have no summary count as not run: a 3 by 4 grid with 10 summaries
    // starts at 2, and the loop adds each summary without runs.
    notRunCells_ = data_.Up.Values.size() * data_.Across.Values.size() - data_.Cells.size();
    for (const CellSummary& cell : data_.Cells) {
        raisedCells_ += cell.Raised > 0;
        notRunCells_ += cell.Runs == 0;
    }
    // Dropped without a signal, as an old cell may lie outside the new grid. The survey window
    // chooses a cell right after Show, and that Select does emit.
    selected_.reset();
    hovered_.reset();
    LayOut();
    updateGeometry();
}

void SurveyMapView::Clear() {
    data_ = {};
    layout_.reset();
    image_ = QImage();
    selected_.reset();
    hovered_.reset();
    updateGeometry();
    update();
}

SurveyMapView::LegendMarks SurveyMapView::Marks() const {
    return {data_.Kind != MapKind::Outcomes && raisedCells_ > 0, notRunCells_ > 0,
            layout_ != nullptr && layout_->Mark().has_value()};
}

// The order matters: the picture is rendered from the new layout, and marks_ then records the
// legend that was drawn, for later calls to compare with.
void SurveyMapView::LayOut() {
    layout_ = std::make_unique<SurveyMapLayout>(data_);
    image_ = RenderSurveyMapUnmarked(data_, *layout_);
    marks_ = Marks();
    update();
}

void SurveyMapView::UpdateCells(std::span<const std::pair<Cell, CellSummary>> changed) {
    if (layout_ == nullptr || changed.empty()) return;
    std::vector<Cell> cells;
    cells.reserve(changed.size());
    const std::size_t across = data_.Across.Values.size();
    for (const auto& [cell, summary] : changed) {
        // Summaries lie row by row up the map: with 20 values across, cell (2, 3) is at 2 * 20 + 3
        // = 43.
        const std::size_t index = cell.first * across + cell.second;
        if (index >= data_.Cells.size()) continue;
        CellSummary& kept = data_.Cells[index];
        // Each difference is -1, 0 or 1, so the totals stay right without a recount. A cell's
        // first finished run gives 0 - 1 and lowers notRunCells_ by one. The old summary is needed
        // here, so it is replaced only afterwards.
        raisedCells_ += (summary.Raised > 0) - (kept.Raised > 0);
        notRunCells_ += (summary.Runs == 0) - (kept.Runs == 0);
        kept = summary;
        cells.push_back(cell);
    }
    if (Marks() != marks_) {
        LayOut();
        return;
    }
    RepaintSurveyMapCells(image_, data_, *layout_, cells);
    QRegion changedPlace;
    // The margin takes in the chosen cell's frame, which reaches just outside the cell.
    for (const Cell& cell : cells) changedPlace += CellRect(cell).adjusted(-3, -3, 3, 3);
    update(changedPlace);
}

void SurveyMapView::SetKind(MapKind kind, std::string title) {
    if (kind == data_.Kind && title == data_.Title) return;
    data_.Kind = kind;
    data_.Title = std::move(title);
    // With no map, kind and title only stay in data_, and the next Show replaces them with the
    // rest.
    if (layout_ != nullptr) LayOut();
}

void SurveyMapView::SetMark(std::optional<std::pair<double, double>> mark) {
    if (mark == data_.Mark) return;
    data_.Mark = mark;
    if (layout_ == nullptr) return;
    // The ring is drawn over the picture, so a ring that moves needs only
    // the new layout; one that comes or goes changes the legend.
    layout_ = std::make_unique<SurveyMapLayout>(data_);
    if (Marks() != marks_) {
        LayOut();
        return;
    }
    // The whole control, since the ring's old place has to be painted over as well.
    update();
}

// The picture is shrunk to fit but never enlarged: 1000 by 600 in a control of 900 by 480 gives
// min(1, 0.9, 0.8) = 0.8. It is then 800 wide, and Offset puts 50 pixels on its left.
double SurveyMapView::Scale() const {
    if (image_.isNull()) return 1.0;
    return std::min(
        {1.0, static_cast<double>(width()) / image_.width(), static_cast<double>(height()) / image_.height()});
}

// Centred across, at the top: the status line below stays close to the map.
QPointF SurveyMapView::Offset() const {
    if (image_.isNull()) return {};
    return {std::max(0.0, (width() - image_.width() * Scale()) / 2.0), 0.0};
}

// Rounds outwards to whole pixels, so an update of the result covers partly touched pixels too.
QRect SurveyMapView::ToControl(const QRect& inImage) const {
    const double scale = Scale();
    const QPointF offset = Offset();
    return QRectF(offset.x() + inImage.x() * scale, offset.y() + inImage.y() * scale, inImage.width() * scale,
                  inImage.height() * scale)
        .toAlignedRect();
}

QSize SurveyMapView::sizeHint() const {
    if (!image_.isNull()) return image_.size();
    return SurveyMapLayout(40, 20).ImageSize();  // the default grid's
}

QSize SurveyMapView::minimumSizeHint() const {
    const QSize full = sizeHint();
    // Rounded up so that the scale at this size does not fall below kLeastScale: a width of 1001
    // asks for 601, not 600.
    return QSize(static_cast<int>(std::ceil(full.width() * kLeastScale)),
                 static_cast<int>(std::ceil(full.height() * kLeastScale)));
}

std::optional<SurveyMapView::Cell> SurveyMapView::CellAt(QPoint point) const {
    if (layout_ == nullptr) return std::nullopt;
    const double scale = Scale();
    // The reverse of ToControl: at scale 0.8 and offset 50, x = 450 on the control is x = 500 in
    // the picture.
    const QPointF inImage = (QPointF(point) - Offset()) / scale;
    return layout_->CellAt(inImage.toPoint());
}

QRect SurveyMapView::CellRect(Cell cell) const {
    if (layout_ == nullptr) return {};
    return ToControl(layout_->CellRect(cell.first, cell.second));
}

QRect SurveyMapView::LegendRect() const { return layout_ != nullptr ? ToControl(layout_->Legend()) : QRect(); }

std::optional<QPoint> SurveyMapView::MarkCentre() const {
    if (layout_ == nullptr || !layout_->Mark()) return std::nullopt;
    return (QPointF(*layout_->Mark()) * Scale() + Offset()).toPoint();
}

void SurveyMapView::Select(std::optional<Cell> cell) {
    if (cell == selected_) return;
    // A cell outside the grid leaves the choice as it was; an empty one clears it.
    if (cell && (cell->first >= data_.Up.Values.size() || cell->second >= data_.Across.Values.size())) return;
    selected_ = cell;
    update();
    emit SelectionChanged();
}

void SurveyMapView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Returning here also keeps layout_ from being dereferenced below while there is none.
    if (image_.isNull()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Run a survey to see its map here."));
        return;
    }
    const double scale = Scale();
    const QPointF offset = Offset();
    // Only the part of the picture that is to be drawn again: a large map
    // costs no more than a small one for a few changed cells.
    const QRectF target(offset, QSizeF(image_.size()) * scale);
    const QRectF exposed = QRectF(event->rect()).intersected(target);
    if (!exposed.isEmpty()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform, scale < 1.0);
        const QRectF source((exposed.topLeft() - offset) / scale, exposed.size() / scale);
        painter.drawImage(exposed, image_, source);
    }
    // The ring is painted in picture coordinates, the frame below in control coordinates.
    // Restoring also ends the antialiasing, which keeps the frame's lines sharp.
    painter.save();
    painter.translate(offset);
    painter.scale(scale, scale);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintSurveyMapMark(painter, *layout_);
    painter.restore();
    if (selected_) {
        // Two rings, so the choice shows on the light and the dark end of the scale.
        const QRect cell = CellRect(*selected_);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawRect(cell.adjusted(-1, -1, 0, 0));
        painter.setPen(QPen(Qt::white, 1, hasFocus() ? Qt::SolidLine : Qt::DotLine));
        painter.drawRect(cell.adjusted(1, 1, -2, -2));
    }
}

void SurveyMapView::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<Cell> cell = CellAt(event->position().toPoint());
    // Signals only on a change of cell, not for each pixel the pointer moves.
    if (cell != hovered_) {
        hovered_ = cell;
        emit HoverChanged();
    }
}

void SurveyMapView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (const std::optional<Cell> cell = CellAt(event->position().toPoint())) Select(cell);
}

void SurveyMapView::leaveEvent(QEvent*) {
    // No move event follows once the pointer is outside, so the hover would otherwise stay and
    // hide the chosen cell's text.
    if (hovered_) {
        hovered_.reset();
        emit HoverChanged();
    }
}

void SurveyMapView::keyPressEvent(QKeyEvent* event) {
    if (layout_ == nullptr) {
        QWidget::keyPressEvent(event);
        return;
    }
    const std::size_t ups = data_.Up.Values.size();
    const std::size_t acrosses = data_.Across.Values.size();
    // With nothing chosen the keys start from (0, 0): Up chooses (1, 0), Down chooses (0, 0)
    // itself.
    Cell cell = selected_.value_or(Cell{0, 0});
    // Up is a higher value of the upward axis: its values run up the map.
    switch (event->key()) {
        case Qt::Key_Up:
            cell.first = std::min(cell.first + 1, ups - 1);
            break;
        case Qt::Key_Down:
            // The index is unsigned, so 0 - 1 would wrap to a huge value.
            cell.first = cell.first == 0 ? 0 : cell.first - 1;
            break;
        case Qt::Key_Right:
            cell.second = std::min(cell.second + 1, acrosses - 1);
            break;
        case Qt::Key_Left:
            cell.second = cell.second == 0 ? 0 : cell.second - 1;
            break;
        default:
            // Keys not used here go to the base class, which leaves them to the parent widgets.
            QWidget::keyPressEvent(event);
            return;
    }
    Select(cell);
}

}  // namespace korvel
