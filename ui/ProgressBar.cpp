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
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(0, 0, r - 1, 0);
    painter.drawLine(0, 0, 0, b - 1);
    painter.setPen(QColor(255, 255, 255));
    painter.drawLine(0, b, r, b);
    painter.drawLine(r, 0, r, b);

    const long long span = static_cast<long long>(maximum()) - minimum();
    if (span <= 0 || value() <= minimum()) {
        return;
    }
    const int inner = width() - 4;
    const int filled = static_cast<int>((static_cast<long long>(value()) - minimum()) * inner / span);
    painter.fillRect(2, 2, filled, height() - 4, palette().color(QPalette::Highlight));
}

}  // namespace korvel
