#include "ui/NetworkWindow.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QShortcut>
#include <QTableView>
#include <QToolTip>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "engine/RunOutcome.h"
#include "text/FieldNumber.h"
#include "text/Verdict.h"
#include "ui/ErrorHistoryView.h"
#include "ui/Frame.h"
#include "ui/InputSquareView.h"
#include "ui/NetworkView.h"
#include "ui/RowsModel.h"
#include "ui/TrainerFace.h"
#include "ui/VerdictLine.h"

namespace korvel {

namespace {

constexpr int kStartWidth = 640;
constexpr int kStartHeight = 700;
// The rows shown without scrolling: a set of one's own may have 16.
constexpr int kShownRows = 9;

}  // namespace

NetworkWindow::NetworkWindow(TrainerFace& trainer)
    : ToolWindowBase(trainer, nullptr, QStringLiteral("NetworkWindow"), QStringLiteral("Network")) {
    // The pointer reads the drawing while one works in the trainer, so the
    // hover text shows when this window is not the active one too.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    View = new NetworkView(this);
    View->ShowHiddenMaps(true);
    Verdict = new QLabel(this);
    Verdict->setObjectName(QStringLiteral("Verdict"));
    Verdict->setWordWrap(true);
    Verdict->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = Verdict->font();
    bold.setBold(true);
    Verdict->setFont(bold);
    Verdict->setToolTip(VerdictLineHint());
    RowsData = new RowsModel(this);
    Rows = new QTableView(this);
    Rows->setObjectName(QStringLiteral("Rows"));
    Rows->setAccessibleName(QStringLiteral("What the network outputs for each row"));
    Rows->setModel(RowsData);
    Rows->setSelectionMode(QAbstractItemView::NoSelection);
    Rows->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Rows->setTabKeyNavigation(false);
    Rows->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // A narrow window scrolls the columns rather than cut a number short.
    Rows->horizontalHeader()->setMinimumSectionSize(
        Rows->fontMetrics().horizontalAdvance(QStringLiteral("0.00000000")) + 12);
    Rows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Rows->verticalHeader()->setDefaultSectionSize(Rows->fontMetrics().height() + 6);

    Map = new InputSquareView(this);
    History = new ErrorHistoryView(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(View, 5);
    auto* under = new QHBoxLayout;
    under->addWidget(Map, 3);
    under->addWidget(History, 2);
    layout->addLayout(under, 4);
    layout->addWidget(Verdict);
    layout->addWidget(Rows);
    QWidget::setTabOrder(View->Nodes()[5], Map);
    QWidget::setTabOrder(Map, History);
    QWidget::setTabOrder(History, Rows);

    connect(View, &NetworkView::Activated, this, [this](PictureItem item) {
        Trainer().FocusField(item.kind == PictureItem::Kind::Link ? NetworkLinks()[item.index].weight
                                                                  : NetworkNodes()[item.index].output);
    });
    // Direct connections: the trainer says so during a training run too,
    // when no event loop runs.
    connect(&Trainer(), &TrainerFace::RecordChanged, this, [this] {
        errorsCurrent_ = false;
        Refresh();
    });
    connect(&Trainer(), &TrainerFace::TrainingSetChanged, this, &NetworkWindow::Refresh);
    connect(&Trainer(), &TrainerFace::CommandTraced, this, &NetworkWindow::TraceChanged);

    FitRows();
    resize(kStartWidth, kStartHeight);
    TraceChanged();
    errorsCurrent_ = false;
}

void NetworkWindow::TraceChanged() {
    const LastCommand& last = Trainer().LastTraced();
    facts_ = last.recorded ? TraceFactsOf(last.trace) : TraceFacts{};
    errorsCurrent_ = true;
    Refresh();
}

QString NetworkWindow::VerdictText() const { return Verdict->text(); }

void NetworkWindow::Refresh() {
    // A closed window is brought up to date when it is shown again.
    if (!isVisible()) return;
    const NetworkState& net = Trainer().Record();
    View->Show(net, &facts_, errorsCurrent_ ? facts_.errorTerms : std::array<std::optional<float>, 3>{});
    Map->Show(net, Trainer().CurrentTrainingSet().rows);
    if (History->ErrorSums() != Trainer().RunErrorSums()) History->Show(Trainer().RunErrorSums());
    std::vector<RowCheck> rows = CheckRows(net, Trainer().CurrentTrainingSet().rows);
    const bool resized = static_cast<std::size_t>(RowsData->rowCount()) != rows.size() + 1;
    RowsData->Show(std::move(rows));
    if (resized) FitRows();
    const QString verdict = VerdictLine(Trainer());
    if (Verdict->text() != verdict) Verdict->setText(verdict);
    // Painted now, not when the event loop comes round: during a training
    // run it does not. But no more often than a screen shows pictures, and
    // with at least twice a picture's own time between two, so the drawing
    // never takes more than a third of a run: a run reports every third of a
    // millisecond, and drawing each report would make it several times as
    // long for pictures nobody sees. A report that comes sooner is painted
    // with a later one, or, the last of a run, as soon as the event loop runs
    // again. What the window says (the values of its links and nodes, the
    // rows, the verdict) follows every report.
    const qint64 gap = std::max(frameMs_, 2 * paintNs_ / 1000000);
    if (frameMs_ == 0 || !painted_.isValid() || painted_.elapsed() >= gap) {
        QElapsedTimer paint;
        paint.start();
        QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
        paintNs_ = paint.nsecsElapsed();
        painted_.start();
    }
}

void NetworkWindow::FitRows() {
    // As tall as its rows, so four rows leave the room to the drawing; a
    // longer set stops at kShownRows and scrolls.
    const int shown = std::min(RowsData->rowCount(), kShownRows);
    const int height = Rows->horizontalHeader()->sizeHint().height() +
                       shown * Rows->verticalHeader()->defaultSectionSize() + 2 * Rows->frameWidth() +
                       (RowsData->rowCount() > kShownRows ? 0 : 1);
    Rows->setMinimumHeight(std::min(
        height, Rows->horizontalHeader()->sizeHint().height() + 4 * Rows->verticalHeader()->defaultSectionSize()));
    Rows->setMaximumHeight(height);
}

void NetworkWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Refresh();
}

}  // namespace korvel
