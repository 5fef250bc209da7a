#pragma once

#include <QSize>
#include <QString>
#include <QWidget>

namespace korvel {

class TrainerFace;

// What every tool window of the trainer shares: a tool window's frame with a
// title and a close box only; it neither keeps the program running nor ends
// it; Escape closes it, and closing only hides it, so it comes back where it
// was; and it first opens beside the trainer (see PlaceToolWindow).
class ToolWindowBase : public QWidget {
    Q_OBJECT

public:
    // `parent` is the trainer's window for a window that stays above it,
    // none for one that does not.
    ToolWindowBase(TrainerFace& trainer, QWidget* parent, const QString& name, const QString& title);

    // Shows the window and gives it the focus; the first time beside the
    // trainer, afterwards where it was left.
    void Open();

    // The outer size it asks for when it first opens; it may get less.
    virtual QSize StartSize() const;
    // The least outer size its content reads at: where it must cover the
    // trainer's fields, it covers them at no less than this (within the
    // screen). A window that scrolls its content can be made smaller, but
    // then hides part of it.
    virtual QSize ReadableSize();

protected:
    TrainerFace& Trainer() const { return trainer_; }

private:
    void ApplyZoom();

    TrainerFace& trainer_;
    bool placed_ = false;
};

}  // namespace korvel
