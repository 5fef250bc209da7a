#include "ui/FieldEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QPainter>

#include <limits>

namespace korvel {

FieldEdit::FieldEdit(QWidget* parent) : QLineEdit(parent) {
    setFrame(false);
    // Keeps the text clear of the border drawn in paintEvent.
    setTextMargins(2, 2, 2, 2);
    // paintEvent covers every pixel (panel inside, border around), so what
    // lies below, a circle for some fields, need not be painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The toolkit keeps 32,767 characters by default and cuts a longer paste,
    // which could then read as another number; a field reads what it is given.
    setMaxLength(std::numeric_limits<int>::max());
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
    // One-pixel rectangles, not lines: a solid fill is the raster engine's
    // fastest path, a pen goes through the stroker.
    QPainter painter(this);
    const int w = width();
    const int h = height();
    // Outer edge: shadow at top and left, light at bottom and right.
    painter.fillRect(0, 0, w - 1, 1, QColor(128, 128, 128));
    painter.fillRect(0, 1, 1, h - 2, QColor(128, 128, 128));
    painter.fillRect(0, h - 1, w, 1, Qt::white);
    painter.fillRect(w - 1, 0, 1, h - 1, Qt::white);
    // Inner edge: dark shadow, face colour.
    painter.fillRect(1, 1, w - 3, 1, QColor(64, 64, 64));
    painter.fillRect(1, 2, 1, h - 4, QColor(64, 64, 64));
    painter.fillRect(1, h - 2, w - 2, 1, QColor(212, 208, 200));
    painter.fillRect(w - 2, 1, 1, h - 3, QColor(212, 208, 200));
}

}  // namespace korvel
