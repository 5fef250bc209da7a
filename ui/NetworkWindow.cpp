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
#include <QVBoxLayout>

#include "engine/RunOutcome.h"
#include "text/FieldNumber.h"
#include "text/Verdict.h"
#include "ui/Frame.h"
#include "ui/TrainerFace.h"

namespace korvel {

namespace {

constexpr int kStartWidth = 640;
constexpr int kStartHeight = 640;
// The rows shown without scrolling: a set of one's own may have 16.
constexpr int kShownRows = 9;
constexpr int kGapToTrainer = 8;

// The wrong row's colour: the light orange of the negative links, which a
// reader with red-green colour blindness still tells from white; the text
// says it as well.
const QColor kWrongRow(0xFB, 0xE3, 0xB0);

QString Number(float value) { return QString::fromStdString(FormatFieldNumber(value)); }

QString Text(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// The order the keyboard walks the drawing: as the values flow, inputs, their
// links, the hidden nodes, their links, the output.
constexpr PictureItem kTabOrder[] = {
    {PictureItem::Kind::Node, 0}, {PictureItem::Kind::Node, 1}, {PictureItem::Kind::Node, 2},
    {PictureItem::Kind::Link, 0}, {PictureItem::Kind::Link, 1}, {PictureItem::Kind::Link, 2},
    {PictureItem::Kind::Link, 3}, {PictureItem::Kind::Link, 6}, {PictureItem::Kind::Link, 7},
    {PictureItem::Kind::Node, 3}, {PictureItem::Kind::Node, 4}, {PictureItem::Kind::Link, 4},
    {PictureItem::Kind::Link, 5}, {PictureItem::Kind::Link, 8}, {PictureItem::Kind::Node, 5},
};

// A screen reader asks a control for its value through its accessible
// interface; a plain widget has none to give.
class NetworkItemAccessible : public QAccessibleWidget {
public:
    explicit NetworkItemAccessible(NetworkItem* item)
        : QAccessibleWidget(item, item->Item().kind == PictureItem::Kind::Link ? QAccessible::Link
                                                                              : QAccessible::StaticText) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) return static_cast<NetworkItem*>(widget())->Value();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* NetworkItemAccessibleFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("korvel::NetworkItem")) {
        if (auto* item = qobject_cast<NetworkItem*>(object)) return new NetworkItemAccessible(item);
    }
    return nullptr;
}


}  // namespace

NetworkItem::NetworkItem(PictureItem item, QWidget* parent) : QWidget(parent), item_(item) {
    static const bool factory = [] {
        QAccessible::installFactory(NetworkItemAccessibleFactory);
        return true;
    }();
    (void)factory;
    setFocusPolicy(Qt::TabFocus);
    // The drawing handles the pointer: hover text, highlight and click.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    if (item.kind == PictureItem::Kind::Link) {
        const NetworkLink& link = NetworkLinks()[item.index];
        setObjectName(Text(link.name));
        setAccessibleName(Text(link.name));
        setAccessibleDescription(QString::fromStdString(LinkTitle(link)));
    } else {
        const NetworkNode& node = NetworkNodes()[item.index];
        setObjectName(Text(node.name).remove(u' '));
        setAccessibleName(Text(node.name));
    }
}

void NetworkItem::SetValue(const QString& value) {
    if (value == value_) return;
    value_ = value;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent event(this, value_);
        QAccessible::updateAccessibility(&event);
    }
}

void NetworkItem::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        emit Activated(item_);
        return;
    }
    QWidget::keyPressEvent(event);
}

void NetworkItem::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    parentWidget()->update();
}

void NetworkItem::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    parentWidget()->update();
}

NetworkView::NetworkView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("NetworkView"));
    setAccessibleName(QStringLiteral("The network"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
    for (std::size_t i = 0; i < kLinkCount; ++i) links_[i] = new NetworkItem({PictureItem::Kind::Link, i}, this);
    for (std::size_t i = 0; i < kNodeCount; ++i) nodes_[i] = new NetworkItem({PictureItem::Kind::Node, i}, this);
    for (NetworkItem* item : links_) connect(item, &NetworkItem::Activated, this, &NetworkView::Activated);
    for (NetworkItem* item : nodes_) connect(item, &NetworkItem::Activated, this, &NetworkView::Activated);
    const auto widgetOf = [this](PictureItem item) -> QWidget* {
        return item.kind == PictureItem::Kind::Link ? static_cast<QWidget*>(links_[item.index])
                                                    : static_cast<QWidget*>(nodes_[item.index]);
    };
    for (std::size_t i = 1; i < std::size(kTabOrder); ++i) {
        QWidget::setTabOrder(widgetOf(kTabOrder[i - 1]), widgetOf(kTabOrder[i]));
    }
}

QSize NetworkView::sizeHint() const {
    return QSize(static_cast<int>(NetworkPicture::kDesignWidth * 0.85),
                 static_cast<int>(NetworkPicture::kDesignHeight * 0.85));
}

QSize NetworkView::minimumSizeHint() const { return QSize(240, 160); }

NetworkPicture NetworkView::Picture() const { return NetworkPicture(QRectF(rect()).adjusted(4, 4, -4, -4)); }

void NetworkView::Show(const NetworkState& net, const TraceFacts* facts,
                       const std::array<std::optional<float>, 3>& errors) {
    net_ = net;
    hasFacts_ = facts != nullptr;
    if (facts != nullptr) facts_ = *facts;
    extras_.errorTerms = errors;
    for (std::size_t i = 0; i < kLinkCount; ++i) links_[i]->SetValue(Number(net.*NetworkLinks()[i].weight));
    for (std::size_t i = 0; i < kNodeCount; ++i) nodes_[i]->SetValue(Number(net.*NetworkNodes()[i].output));
    update();
}

QString NetworkView::HoverText(PictureItem item) const {
    if (item.kind == PictureItem::Kind::Node) {
        const NetworkNode& node = NetworkNodes()[item.index];
        QString text = Text(node.name);
        if (const std::optional<float> net = NetInputOf(net_, node.id)) {
            text += QStringLiteral("\nnet input %1, output %2").arg(Number(*net), Number(net_.*node.output));
        } else {
            text += QStringLiteral("\nvalue %1").arg(Number(net_.*node.output));
        }
        for (std::size_t e = 0; e < ErrorTermNames().size(); ++e) {
            const ErrorTermName& name = ErrorTermNames()[e];
            if (name.node == node.id && extras_.errorTerms[e]) {
                text += QStringLiteral("\nerror term %1 (%2) = %3")
                            .arg(Text(name.letter), Text(name.listing), Number(*extras_.errorTerms[e]));
            }
        }
        return text;
    }
    const NetworkLink& link = NetworkLinks()[item.index];
    QString text = QString::fromStdString(LinkTitle(link)) + QStringLiteral(" = ") + Number(net_.*link.weight);
    const std::optional<LinkChange>& change = hasFacts_ ? facts_.changes[item.index] : std::nullopt;
    // The change is the weight's last one only while the weight still holds what it stored.
    if (change && !change->failed && std::memcmp(&change->newValue, &(net_.*link.weight), sizeof(float)) == 0) {
        text += QStringLiteral("\nLast change: momentum share %1 + fresh change %2 + old value %3")
                    .arg(Number(change->momentumShare), Number(change->freshChange), Number(change->oldValue));
    } else {
        text += QStringLiteral("\nNo change of it in the last command's working.");
    }
    text += QStringLiteral("\nClick, or Enter, to edit it in the trainer.");
    return text;
}

void NetworkView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    PictureExtras extras = extras_;
    extras.focus.reset();
    for (const NetworkItem* item : links_) {
        if (item->hasFocus()) extras.focus = item->Item();
    }
    for (const NetworkItem* item : nodes_) {
        if (item->hasFocus()) extras.focus = item->Item();
    }
    Picture().Paint(painter, net_, extras);
}

void NetworkView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    PlaceItems();
}

void NetworkView::PlaceItems() {
    const NetworkPicture picture = Picture();
    for (std::size_t i = 0; i < kLinkCount; ++i) links_[i]->setGeometry(picture.LinkLabelBounds(i).toAlignedRect());
    for (std::size_t i = 0; i < kNodeCount; ++i) nodes_[i]->setGeometry(picture.NodeBounds(i).toAlignedRect());
}

bool NetworkView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const std::optional<PictureItem> item = Picture().ItemAt(help->pos())) {
            QToolTip::showText(help->globalPos(), HoverText(*item), this);
        } else {
            QToolTip::hideText();
            event->ignore();
        }
        return true;
    }
    return QWidget::event(event);
}

void NetworkView::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<PictureItem> item = Picture().ItemAt(event->position());
    if (item != extras_.hover) {
        extras_.hover = item;
        setCursor(item && item->kind == PictureItem::Kind::Link ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
}

void NetworkView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (const std::optional<PictureItem> item = Picture().ItemAt(event->position())) emit Activated(*item);
}

void NetworkView::leaveEvent(QEvent*) {
    if (extras_.hover) {
        extras_.hover.reset();
        update();
    }
}

namespace {

enum Column { kInput1, kInput2, kExpected, kOutput, kThresholded, kSquaredError, kColumns };
const char* const kColumnNames[kColumns] = {"Input 1", "Input 2", "Expected", "Output", "Thresholded",
                                            "Squared error"};

}  // namespace

void RowsModel::Show(std::vector<RowCheck> rows) {
    const bool reset = rows.size() != rows_.size();
    if (reset) beginResetModel();
    rows_ = std::move(rows);
    long double sum = 0.0L;  // wide; stored as a single below
    errorSumShown_ = true;
    for (const RowCheck& row : rows_) {
        if (!row.error.empty()) errorSumShown_ = false;
        sum += row.squaredError;
    }
    errorSum_ = static_cast<float>(sum);
    if (!std::isfinite(errorSum_)) errorSumShown_ = false;
    if (reset) {
        endResetModel();
        return;
    }
    emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

RowsVerdict RowsModel::Verdict() const {
    RowsVerdict verdict;
    verdict.Rows = rows_.size();
    for (const RowCheck& row : rows_) {
        if (!row.Right()) ++verdict.Wrong;
    }
    return verdict;
}

int RowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size()) + 1;
}

int RowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return QString::fromLatin1(kColumnNames[section]);
    return section < static_cast<int>(rows_.size()) ? QString::number(section + 1) : QStringLiteral("Σ");
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto r = static_cast<std::size_t>(index.row());
    if (r == rows_.size()) {
        // The closing sum.
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
                case kInput1:
                    return QStringLiteral("Sum");
                case kThresholded:
                    return Verdict().Wrong == 0 ? QStringLiteral("all right")
                                                : QStringLiteral("%1 wrong").arg(Verdict().Wrong);
                case kSquaredError:
                    return errorSumShown_ ? Number(errorSum_) : QStringLiteral("--");
                default:
                    return {};
            }
        }
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }
    const RowCheck& row = rows_[r];
    const bool failed = !row.error.empty();
    if (role == Qt::BackgroundRole) return row.Right() ? QVariant() : QVariant(kWrongRow);
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    switch (index.column()) {
        case kInput1:
            return Number(row.row.Input1);
        case kInput2:
            return Number(row.row.Input2);
        case kExpected:
            return Number(row.row.ExpectedOutput);
        case kOutput:
            return failed ? QString::fromStdString(row.error) : Number(row.output);
        case kThresholded: {
            const QString shown = failed ? QStringLiteral("--") : Text(ThresholdWord(row.got));
            return row.Right() ? shown : shown + QStringLiteral("  ✗ wrong");
        }
        case kSquaredError:
            return failed || !std::isfinite(row.squaredError) ? QStringLiteral("--") : Number(row.squaredError);
        default:
            return {};
    }
}

NetworkWindow::NetworkWindow(TrainerFace& trainer)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      trainer_(trainer) {
    setObjectName(QStringLiteral("NetworkWindow"));
    setWindowTitle(QStringLiteral("Network"));
    // Like the Working window, it neither keeps the program running nor ends it.
    setAttribute(Qt::WA_QuitOnClose, false);
    // The pointer reads the drawing while one works in the trainer, so the
    // hover text shows when this window is not the active one too.
    setAttribute(Qt::WA_AlwaysShowToolTips);

    View = new NetworkView(this);
    Verdict = new QLabel(this);
    Verdict->setObjectName(QStringLiteral("Verdict"));
    Verdict->setWordWrap(true);
    Verdict->setTextInteractionFlags(Qt::TextSelectableByMouse);
    QFont bold = Verdict->font();
    bold.setBold(true);
    Verdict->setFont(bold);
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
    Rows->horizontalHeader()->setMinimumSectionSize(Rows->fontMetrics().horizontalAdvance(QStringLiteral("0.00000000")) +
                                                    12);
    Rows->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Rows->verticalHeader()->setDefaultSectionSize(Rows->fontMetrics().height() + 6);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(View, 1);
    layout->addWidget(Verdict);
    layout->addWidget(Rows);
    QWidget::setTabOrder(View->Nodes()[5], Rows);

    connect(View, &NetworkView::Activated, this, [this](PictureItem item) {
        trainer_.FocusField(item.kind == PictureItem::Kind::Link ? NetworkLinks()[item.index].weight
                                                                 : NetworkNodes()[item.index].output);
    });
    // Direct connections: the trainer says so during a training run too,
    // when no event loop runs.
    connect(&trainer_, &TrainerFace::RecordChanged, this, [this] {
        errorsCurrent_ = false;
        Refresh();
    });
    connect(&trainer_, &TrainerFace::TrainingSetChanged, this, &NetworkWindow::Refresh);
    connect(&trainer_, &TrainerFace::CommandTraced, this, &NetworkWindow::TraceChanged);
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    FitRows();
    resize(kStartWidth, kStartHeight);
    TraceChanged();
    errorsCurrent_ = false;
}

void NetworkWindow::TraceChanged() {
    const LastCommand& last = trainer_.LastTraced();
    facts_ = last.recorded ? TraceFactsOf(last.trace) : TraceFacts{};
    errorsCurrent_ = true;
    Refresh();
}

QString NetworkWindow::VerdictText() const { return Verdict->text(); }

void NetworkWindow::Refresh() {
    // A closed window is brought up to date when it is shown again.
    if (!isVisible()) return;
    const NetworkState& net = trainer_.Record();
    View->Show(net, &facts_, errorsCurrent_ ? facts_.errorTerms : std::array<std::optional<float>, 3>{});
    std::vector<RowCheck> rows = CheckRows(net, trainer_.CurrentTrainingSet().rows);
    const bool resized = static_cast<std::size_t>(RowsData->rowCount()) != rows.size() + 1;
    RowsData->Show(std::move(rows));
    if (resized) FitRows();
    const std::optional<RunVerdict> run = trainer_.LastRunVerdict();
    const QString verdict = QString::fromStdString(
        run ? TrainedVerdictText(RowsData->Verdict(), *run, DecimalSeparator()) : RowsVerdictText(RowsData->Verdict()));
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
    Rows->setMinimumHeight(std::min(height, Rows->horizontalHeader()->sizeHint().height() +
                                                4 * Rows->verticalHeader()->defaultSectionSize()));
    Rows->setMaximumHeight(height);
}

void NetworkWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    Refresh();
}

void NetworkWindow::Open() {
    if (!placed_) {
        placed_ = true;
        PlaceBesideTrainer();
    }
    show();
    raise();
    activateWindow();
}

void NetworkWindow::PlaceBesideTrainer() {
    // First shown beside the trainer, so both are read together; where the
    // screen has no room, at its right edge, and no taller than it. Afterwards
    // it keeps the place it was given.
    const QRect beside = trainer_.Window().frameGeometry();
    const QScreen* screen = trainer_.Window().screen();
    const QRect available = screen != nullptr ? screen->availableGeometry() : QRect();
    if (available.isValid()) {
        resize(std::min(width(), available.width()), std::min(height(), available.height() - 40));
    }
    QPoint place(beside.right() + 1 + kGapToTrainer, beside.top());
    if (available.isValid() && place.x() + frameGeometry().width() > available.right() + 1) {
        place.setX(std::max(available.left(), available.right() + 1 - frameGeometry().width()));
    }
    if (available.isValid() && place.y() + frameGeometry().height() > available.bottom() + 1) {
        place.setY(std::max(available.top(), available.bottom() + 1 - frameGeometry().height()));
    }
    move(place);
}

}  // namespace korvel
