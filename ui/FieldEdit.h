#pragma once

#include <QLineEdit>

namespace korvel {

// An edit field that reports leaving it the way the trainer window needs:
// only when the focus moves to another control of the same window. Qt also
// takes the focus away when a menu opens, when a dialog or message box comes
// up or when another window is activated; none of those is leaving the field,
// so a value still being typed is not committed by them.
class FieldEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit FieldEdit(QWidget* parent = nullptr);

    // Whether a focus-out for this reason, with `newFocus` taking the focus,
    // counts as leaving a field of `window`.
    static bool IsLeave(Qt::FocusReason reason, const QWidget* newFocus, const QWidget* window);

signals:
    void Exit();

protected:
    void focusOutEvent(QFocusEvent* event) override;
    // A plain sunken two-pixel border: the style's rounded, antialiased
    // frame costs more than the text itself, and a training run repaints
    // every field 247 times.
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvel
