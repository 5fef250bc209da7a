#include "ui/ToolWindowBase.h"

#include <QCoreApplication>
#include <QKeySequence>
#include <QShortcut>

#include "ui/Placement.h"
#include "ui/TrainerFace.h"
#include "ui/Zoom.h"

namespace korvel {

namespace {

constexpr int kGapToTrainer = 8;

// A layout that changes tells the widget above it by a posted event, one
// level at a time: the sizes a window is placed by are read once they have
// all been passed up.
void SettleLayouts() {
    for (int level = 0; level < 16; ++level) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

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
    connect(&Zoom::Program(), &Zoom::Changed, this, &ToolWindowBase::ApplyZoom);
}

QSize ToolWindowBase::StartSize() const { return frameGeometry().size(); }

QSize ToolWindowBase::ReadableSize() { return LeastSize(*this) + (frameGeometry().size() - geometry().size()); }

void ToolWindowBase::ApplyZoom() { ZoomLaidOutWindow(*this, Zoom::Program().Factor()); }

void ToolWindowBase::Open() {
    // Made after the zoom changed: it opens at the zoom.
    if (!placed_ && WindowZoom(*this) != Zoom::Program().Factor()) ApplyZoom();
    show();
    // Once shown, where the platform frames it at once, so that the frame is counted.
    if (!placed_) {
        placed_ = true;
        SettleLayouts();
        PlaceBesideTrainer(*this, trainer_.Window(), StartSize(), kGapToTrainer);
    }
    raise();
    activateWindow();
}

}  // namespace korvel
