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
#include <QScrollArea>
#include <QScrollBar>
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
#include "ui/ScrolledContent.h"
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
    Rows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);

    Map = new InputSquareView(this);
    History = new ErrorHistoryView(this);

    // A window made smaller than its content at its least scrolls it; at any
    // larger size the drawings take the room.
    content_ = new QWidget;
    auto* layout = new QVBoxLayout;
    // The verdict and the rows under the drawing, whose values they read;
    // the maps below them are what a short window scrolls to.
    layout->addWidget(View, 5);
    layout->addWidget(Verdict);
    layout->addWidget(Rows);
    under_ = new QHBoxLayout;
    under_->addWidget(Map, 3);
    under_->addWidget(History, 2);
    layout->addLayout(under_, 4);
    scroller_ = ScrollAsAWhole(*this, content_, layout);
    QWidget::setTabOrder(View->Nodes()[5], Rows);
    QWidget::setTabOrder(Rows, Map);
    QWidget::setTabOrder(Map, History);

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

    Rows->installEventFilter(this);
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

QSize NetworkWindow::ReadableSize() {
    if (QLayout* layout = content_->layout()) layout->activate();
    // The drawing at its least, the verdict and every row; the maps below
    // may scroll, and the window keeps room for the scroll bar.
    const QSize whole = content_->minimumSizeHint();
    const QLayout* inner = content_->layout()->itemAt(0)->layout();
    const QMargins margins = content_->layout()->contentsMargins();
    const int width = std::max(whole.width(), View->ReadableSize().width() + margins.left() + margins.right()) +
                      scroller_->verticalScrollBar()->sizeHint().width();
    const int maps = under_->minimumSize().height() + inner->spacing();
    return QSize(width, whole.height() - maps) + (frameGeometry().size() - geometry().size());
}

QSize NetworkWindow::minimumSizeHint() const {
    // Cut down beside the trainer, it may scroll a quarter of the drawing's
    // readable width away; narrower, its text no longer reads at all.
    const QSize layout = ToolWindowBase::minimumSizeHint();
    return QSize(std::max(layout.width(), View->ReadableSize().width() * 3 / 4), layout.height());
}

void NetworkWindow::FitRows() {
    // The columns share the table's width alike, each at least as wide as the
    // widest caption and number (bold, as the sum is): a narrow window
    // scrolls them rather than cut a number short.
    // The captions in the cells' text: a window first made at a zoom left
    // the column header's at the text it was made with.
    for (QHeaderView* header : {Rows->horizontalHeader(), Rows->verticalHeader()}) {
        if (header->font() != Rows->font()) header->setFont(Rows->font());
    }
    QFont bold = Rows->font();
    bold.setBold(true);
    const QFontMetrics cells(bold);
    // The longest numbers a row holds: a squared error to nine decimals
    // ("0.004873236"), an output to eight.
    int widest = std::max(cells.horizontalAdvance(QStringLiteral("0.000000000")),
                          cells.horizontalAdvance(QStringLiteral("--  ✗ wrong")));
    const QFontMetrics captions(Rows->horizontalHeader()->font());
    for (int column = 0; column < RowsData->columnCount(); ++column) {
        widest = std::max(widest, captions.horizontalAdvance(
                                      RowsData->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString()));
    }
    Rows->horizontalHeader()->setMinimumSectionSize(widest + 10);
    Rows->verticalHeader()->setDefaultSectionSize(std::max(cells.height(), captions.height()) + 6);
    // As tall as its rows, the sum's too (a longer set stops at kShownRows
    // and scrolls), and the scroll bar's room where the columns do not fit.
    const int rowHeight = Rows->verticalHeader()->defaultSectionSize();
    const int columns = RowsData->columnCount() * Rows->horizontalHeader()->minimumSectionSize();
    // Read from the table's own width: its viewport follows only after a resize.
    const int across = Rows->width() - 2 * Rows->frameWidth() - Rows->verticalHeader()->width();
    const int bar = columns > across ? Rows->horizontalScrollBar()->sizeHint().height() : 0;
    const int frame = Rows->horizontalHeader()->sizeHint().height() + 2 * Rows->frameWidth() + bar;
    const int shown = std::min(RowsData->rowCount(), kShownRows);
    const int height = frame + shown * rowHeight + (RowsData->rowCount() > kShownRows ? 0 : 1);
    Rows->setMinimumHeight(std::min(height, frame + 5 * rowHeight));
    Rows->setMaximumHeight(height);
}

bool NetworkWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Rows && event->type() == QEvent::Resize) FitRows();
    return ToolWindowBase::eventFilter(watched, event);
}

void NetworkWindow::changeEvent(QEvent* event) {
    ToolWindowBase::changeEvent(event);
    // The zoom: the table's rows and columns follow its text.
    if (event->type() == QEvent::FontChange) FitRows();
}

void NetworkWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Refresh();
}

}  // namespace korvel
