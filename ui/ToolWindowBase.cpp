#include "ui/ToolWindowBase.h"

#include <QKeySequence>
#include <QShortcut>

#include "ui/Placement.h"
#include "ui/TrainerFace.h"
#include "ui/Zoom.h"

namespace korvel {

namespace {

constexpr int kGapToTrainer = 8;

}  // namespace

ToolWindowBase::ToolWindowBase(TrainerFace& trainer, QWidget* parent, const QString& name, const QString& title)
    : QWidget(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      trainer_(trainer) {
    setObjectName(name);
    setWindowTitle(title);
    // Like the help window, it neither keeps the program running nor ends it.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);
    // Its text and drawings follow View > Zoom, also while it is hidden.
    connect(&Zoom::Program(), &Zoom::Changed, this, [this] { ZoomLaidOutWindow(*this, Zoom::Program().Factor()); });
}

QSize ToolWindowBase::StartSize() const { return frameGeometry().size(); }

void ToolWindowBase::Open() {
    // Made after the zoom changed: it opens at the zoom.
    if (!placed_ && Zoom::Program().Percent() != Zoom::kSmallest) ZoomLaidOutWindow(*this, Zoom::Program().Factor());
    show();
    // Once shown, where the platform frames it at once, so that the frame is counted.
    if (!placed_) {
        placed_ = true;
        PlaceBesideTrainer(*this, trainer_.Window(), StartSize(), kGapToTrainer);
    }
    raise();
    activateWindow();
}

}  // namespace korvel
