#include "ui/TrainerStatusLine.h"

#include "ui/TrainerFace.h"
#include "ui/VerdictLine.h"

namespace korvel {

TrainerStatusLine::TrainerStatusLine(TrainerFace& trainer, QWidget* parent) : QLabel(parent), trainer_(trainer) {
    setObjectName(QStringLiteral("StatusLine"));
    setAccessibleName(QStringLiteral("Verdict"));
    setWordWrap(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setToolTip(VerdictLineHint());
    // Direct connections: a training run tells of every report, with no event
    // loop running; the text follows, and shows when the loop runs again.
    connect(&trainer_, &TrainerFace::RecordChanged, this, &TrainerStatusLine::Refresh);
    connect(&trainer_, &TrainerFace::TrainingSetChanged, this, &TrainerStatusLine::Refresh);
    Refresh();
}

void TrainerStatusLine::Refresh() {
    const QString line = VerdictLine(trainer_);
    if (text() == line) return;
    setText(line);
    FitHeight();
    emit Changed();
}

// A wrapped label tells a status bar the height of some width of its own
// choosing, three lines for a run's advice; the bar is told the height of
// the width it has.
void TrainerStatusLine::FitHeight() {
    if (width() <= 0) return;
    const int height = heightForWidth(width());
    if (height > 0 && height != maximumHeight()) setFixedHeight(height);
}

int TrainerStatusLine::heightForWidth(int width) const {
    const LaidOut now{text(), font(), contentsMargins(), margin(), indent(), wordWrap(), alignment()};
    if (!(now == laidOut_)) {
        laidOut_ = now;
        heights_.fill(KeptHeight{});
    }
    for (const KeptHeight& kept : heights_) {
        if (kept.width == width) return kept.height;
    }
    const int height = QLabel::heightForWidth(width);
    heights_[nextHeight_] = KeptHeight{width, height};
    nextHeight_ = (nextHeight_ + 1) % heights_.size();
    return height;
}

void TrainerStatusLine::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    FitHeight();
}

}  // namespace korvel
