/*
 * Draws the network's outputs over the input square and reads them out at a point under the mouse
 * or moved by the keyboard. Show stores the network and rows and marks the samples stale; the next
 * paint samples again, while a repaint for focus or a moved point reuses the grid.
 * InputSquareReading instead runs a forward pass at the exact inputs, so its numbers do not depend
 * on the cell size. Input 2 grows upward and screen y downward, so drawing flips it.
 */
#include "ui/InputSquareView.h"

#include <algorithm>
#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

#include "engine/Errors.h"
#include "engine/RowCheck.h"
#include "text/FieldNumber.h"
#include "text/Verdict.h"
#include "ui/AccessibleFactory.h"
#include "ui/DisplayText.h"
#include "ui/Zoom.h"

namespace korvel {

namespace {

// Never more cells than this along a side: the map is read by eye, and a
// large window would otherwise cost a training run its pace.
constexpr int kMostCells = 200;
// The large step is five small ones, so both keep to the grid that MovePoint rounds to.
constexpr double kStep = 0.05;
constexpr double kSmallStep = 0.01;

// The reading of the keyboard's point is the map's value to a screen reader.
class InputSquareAccessible : public QAccessibleWidget {
public:
    explicit InputSquareAccessible(InputSquareView* view) : QAccessibleWidget(view, QAccessible::Graphic) {}
    QString text(QAccessible::Text t) const override {
        // The cast holds because the constructor takes only an InputSquareView.
        auto* view = static_cast<InputSquareView*>(widget());
        if (t == QAccessible::Value) return view->KeyboardReading();
        // A reader that asks for no value hears the point's reading after what the map is.
        if (t == QAccessible::Description)
            return QAccessibleWidget::text(t) + QStringLiteral(". ") + view->KeyboardReading();
        return QAccessibleWidget::text(t);
    }
};

}  // namespace

InputSquareView::InputSquareView(QWidget* parent) : QWidget(parent) {
    InstallAccessibleFactory<InputSquareView, InputSquareAccessible>();
    setObjectName(QStringLiteral("InputSquare"));
    setAccessibleName(QStringLiteral("Output over the input square"));
    setAccessibleDescription(QStringLiteral(
        "What the network outputs at every pair of inputs from 0 to 1; the arrow keys move a point over it"));
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    // Holds only while paintEvent fills the whole rectangle before drawing, since Qt then erases
    // nothing beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// As the network's drawing: its text is on the design page.
QSize InputSquareView::sizeHint() const {
    return ZoomedSize(QSize(static_cast<int>(InputSquarePicture::kDesignWidth * 0.7),
                            static_cast<int>(InputSquarePicture::kDesignHeight * 0.7)),
                      WindowZoom(*this));
}

// Its height it keeps; narrower, it is drawn smaller rather than cut.
QSize InputSquareView::minimumSizeHint() const {
    return ZoomedSize(QSize(static_cast<int>(InputSquarePicture::kDesignWidth * 0.2),
                            static_cast<int>(InputSquarePicture::kDesignHeight * 0.5)),
                      WindowZoom(*this));
}

// Painting and the tooltip's hit test both take their geometry from here, so a tip matches what is
// drawn under the pointer. The two-pixel inset keeps the picture clear of the dotted focus frame
// on the widget's edge.
InputSquarePicture InputSquareView::Picture() const {
    return InputSquarePicture(QRectF(rect()).adjusted(2, 2, -2, -2));
}

void InputSquareView::Show(const NetworkState& net, std::vector<XorPattern> rows) {
    net_ = net;
    rows_ = std::move(rows);
    // Sampling waits for the paint, so several calls before one repaint cost a single sampling.
    stale_ = true;
    update();
    // The point has not moved, but its reading may have changed with the network, so a screen
    // reader on this widget is told.
    if (hasFocus() && QAccessible::isActive()) {
        QAccessibleValueChangeEvent change(this, KeyboardReading());
        QAccessible::updateAccessibility(&change);
    }
}

// Both inputs are narrowed to float first, so the text names the very values the forward pass
// receives. An Error from the pass becomes the end of the text, so the inputs are still reported;
// other exceptions go on to the caller.
QString InputSquareReading(const NetworkState& net, QPointF input) {
    const auto x = static_cast<float>(input.x());
    const auto y = static_cast<float>(input.y());
    QString text = QStringLiteral("Input 1 = %1, Input 2 = %2: ").arg(Number(x), Number(y));
    try {
        const NetworkState at = ForwardAt(net, x, y);
        return text + QStringLiteral("Output 5 = %1 (\"%2\"), Output3 = %3, Output4 = %4")
                          .arg(Number(at.Output5), Text(ThresholdWord(Thresholded(at.Output5))), Number(at.Output3),
                               Number(at.Output4));
    } catch (const Error& error) {
        return text + QStringLiteral("the forward pass raises: %1").arg(QString::fromUtf8(error.what()));
    }
}

void InputSquareView::paintEvent(QPaintEvent*) {
    const InputSquarePicture picture = Picture();
    // One cell per pixel of the output map's width, rounded up: 150.4 gives 151, and 640 is held
    // at 200. The lower bound keeps a map squeezed to nothing at one cell. Above the cap, resizing
    // leaves the count alone and so needs no new sampling.
    const int cells = std::clamp(static_cast<int>(std::ceil(picture.MapBounds(5).width())), 1, kMostCells);
    if (stale_ || square_.size != cells) {
        square_ = SampleInputSquare(net_, cells);
        stale_ = false;
    }
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    picture.Paint(painter, square_, net_, rows_);
    if (hasFocus()) {
        // The keyboard's point, a cross over the output map.
        const QRectF map = picture.MapBounds(5);
        // On a map 200 pixels wide and high, the point (0.25, 0.75) lies 50 pixels from the left
        // and 150 above the bottom.
        const QPointF at(map.left() + point_.x() * map.width(), map.bottom() - point_.y() * map.height());
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setPen(QPen(Qt::black, 2.0));
        painter.drawLine(at - QPointF(8, 0), at + QPointF(8, 0));
        painter.drawLine(at - QPointF(0, 8), at + QPointF(0, 8));
        painter.setPen(QPen(Qt::black, 1.0, Qt::DotLine));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

bool InputSquareView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto pointed = Picture().InputAt(help->pos())) {
            QToolTip::showText(help->globalPos(), ReadingAt(pointed->input), this);
        } else {
            // Where InputAt finds no input, a tip left from an earlier position must go. The event
            // still counts as handled, so it does not reach QWidget::event.
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void InputSquareView::MovePoint(QPointF to) {
    // Clamping makes a step past the border stop on it: 0.98 + 0.05 becomes 1, not 1.03.
    to = QPointF(std::clamp(to.x(), 0.0, 1.0), std::clamp(to.y(), 0.0, 1.0));
    // Kept on the steps' grid, so repeated steps land on 0.25, 0.5 ... exactly.
    to = QPointF(std::round(to.x() / kSmallStep) * kSmallStep, std::round(to.y() / kSmallStep) * kSmallStep);
    // A key pressed against the border ends here, with no repaint, announcement or signal.
    if (to == point_) return;
    point_ = to;
    update();
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent change(this, KeyboardReading());
        QAccessible::updateAccessibility(&change);
    }
    emit ReadingChanged();
}

void InputSquareView::keyPressEvent(QKeyEvent* event) {
    const double step = event->modifiers().testFlag(Qt::ShiftModifier) ? kSmallStep : kStep;
    switch (event->key()) {
        case Qt::Key_Left:
            MovePoint(point_ - QPointF(step, 0));
            return;
        case Qt::Key_Right:
            MovePoint(point_ + QPointF(step, 0));
            return;
        case Qt::Key_Up:
            MovePoint(point_ + QPointF(0, step));
            return;
        case Qt::Key_Down:
            MovePoint(point_ - QPointF(0, step));
            return;
        default:
            // Keys not used here go to the base class, which lets the parent widget have them.
            QWidget::keyPressEvent(event);
    }
}

void InputSquareView::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    // The cross and the dotted frame are drawn only with focus, so gaining or losing it needs a
    // repaint.
    update();
}

void InputSquareView::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace korvel
