#pragma once

#include <QLabel>

namespace korvel {

class TrainerFace;

// The line under the trainer's client area: the verdict of the current
// training set after every command, load and field committed, and after a
// training run what it did and what to do next (VerdictLine).
class TrainerStatusLine : public QLabel {
    Q_OBJECT

public:
    TrainerStatusLine(TrainerFace& trainer, QWidget* parent);

signals:
    // The line says something else, and may need another height.
    void Changed();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Refresh();
    void FitHeight();

    TrainerFace& trainer_;
};

}  // namespace korvel
