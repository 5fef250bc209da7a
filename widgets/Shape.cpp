/*
 * Paints a filled ellipse or centred circle from the widget's current size, and turns mouse
 * presses and releases into signals without arguments.
 */
#include "widgets/Shape.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace korvel {

TShape::TShape(ShapeKind kind, QWidget* parent) : QWidget(parent), kind_(kind) {}

void TShape::paintEvent(QPaintEvent*) {
    QRect bounds = rect();
    if (kind_ == ShapeKind::Circle) {
        const int d = std::min(width(), height());
        // Halving truncates: at 101 x 60, d is 60 and the left margin 20, leaving 21 on the right.
        bounds = QRect((width() - d) / 2, (height() - d) / 2, d, d);
    }
    if (bounds.width() <= 0 || bounds.height() <= 0) {
        return;
    }
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::white);
    // Half a pixel in, so the one-pixel outline lies inside the bounds.
    painter.drawEllipse(QRectF(bounds).adjusted(0.5, 0.5, -0.5, -0.5));
}

void TShape::mousePressEvent(QMouseEvent* event) {
    // An accepted press does not travel on to the parent widget.
    event->accept();
    emit MouseDown();
}

void TShape::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    emit MouseUp();
}

}  // namespace korvel
