#include "ui/FieldEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>

namespace korvel {

FieldEdit::FieldEdit(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    // Keeps the text clear of the border drawn in paintEvent.
    setTextMargins(2, 2, 2, 2);
    // paintEvent covers every pixel (panel inside, border around), so what
    // lies below, a circle for some fields, need not be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool FieldEdit::IsLeave(Qt::FocusReason reason, const QWidget* newFocus, const QWidget* window) {
    switch (reason) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    case Qt::OtherFocusReason:
        // setFocus() from code: a leave only when the focus stays in the window.
        return newFocus != nullptr && newFocus->window() == window;
    default:
        // Popup, menu bar and window activation take the focus only for a
        // while and hand it back to this field afterwards.
        return false;
    }
}

void FieldEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Qt has already made the new widget the focus widget when this arrives.
    if (IsLeave(event->reason(), QApplication::focusWidget(), window())) {
        emit Exit();
    }
}

void FieldEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    QPainter painter(this);
    const int r = width() - 1;
    const int b = height() - 1;
    // Outer edge: shadow at top and left, light at bottom and right.
    painter.setPen(QColor(128, 128, 128));
    painter.drawLine(0, 0, r - 1, 0);
    painter.drawLine(0, 0, 0, b - 1);
    painter.setPen(QColor(255, 255, 255));
    painter.drawLine(0, b, r, b);
    painter.drawLine(r, 0, r, b);
    // Inner edge: dark shadow, face colour.
    painter.setPen(QColor(64, 64, 64));
    painter.drawLine(1, 1, r - 2, 1);
    painter.drawLine(1, 1, 1, b - 2);
    painter.setPen(QColor(212, 208, 200));
    painter.drawLine(1, b - 1, r - 1, b - 1);
    painter.drawLine(r - 1, 1, r - 1, b - 1);
}

}  // namespace korvel
