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
    if (text() != line) setText(line);
}

}  // namespace korvel
