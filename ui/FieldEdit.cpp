#include "ui/FieldEdit.h"

#include <QApplication>
#include <QFocusEvent>

namespace korvel {

FieldEdit::FieldEdit(QWidget* parent) : QLineEdit(parent) {}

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

}  // namespace korvel
