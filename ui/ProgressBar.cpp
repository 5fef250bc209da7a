/*
 * Paints a flat progress bar from plain rectangle fills, and repaints at once whenever the current
 * value differs from the last one painted, which the paint handler records for the setter to
 * compare.
 */
#include "ui/ProgressBar.h"

#include <QPainter>

namespace korvel {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent) {
    setTextVisible(false);
    setAttribute(Qt::WA_OpaquePaintEvent);  // paintEvent covers every pixel
}

void ProgressBar::SetPosition(int value) {
    setValue(value);
    if (paintedValue_ != this->value() && isVisible()) {
        repaint();
    }
}

void ProgressBar::paintEvent(QPaintEvent*) {
    paintedValue_ = value();
    QPainter painter(this);
    const int r = width() - 1;
    const int b = height() - 1;
    painter.fillRect(1, 1, width() - 2, height() - 2, palette().color(QPalette::Window));
    painter.fillRect(0, 0, width() - 1, 1, QColor(128, 128, 128));
    painter.fillRect(0, 1, 1, height() - 2, QColor(128, 128, 128));
    painter.fillRect(0, b, width(), 1, Qt::white);
    painter.fillRect(r, 0, 1, b, Qt::white);

    const long long span = static_cast<long long>(maximum()) - minimum();
    if (span <= 0 || value() <= minimum()) {
        return;
    }
    const int inner = width() - 4;
    // The product is taken in 64 bits. With range 0 to 200, value 50 and width 104, inner is 100
    // and 50 * 100 / 200 fills 25 pixels.
    const int filled = static_cast<int>((static_cast<long long>(value()) - minimum()) * inner / span);
    painter.fillRect(2, 2, filled, height() - 4, palette().color(QPalette::Highlight));
}

}  // namespace korvel
