#include "ui/SurveyWindow.h"

#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>

#include "config/Configuration.h"
#include "engine/Errors.h"
#include "engine/NetworkFields.h"
#include "engine/Training.h"
#include "survey/CellSummary.h"
#include "survey/Grid.h"
#include "engine/TruthTables.h"
#include "survey/Survey.h"
#include "survey/SurveyCsv.h"
#include "surveymap/SurveyMapFile.h"
#include "surveymap/SurveyMap.h"
#include "text/NumberText.h"
#include "survey/SurveyRequest.h"
#include "text/FieldNumber.h"
#include "ui/FileDialogs.h"
#include "ui/Frame.h"
#include "ui/Placement.h"
#include "ui/ScrolledContent.h"
#include "ui/SurveyMapView.h"
#include "ui/TrainerFace.h"

namespace korvel {

namespace {

// Often enough that the map is seen to fill in, seldom enough that drawing
// it costs the event loop little even for the largest grids.
constexpr int kRefreshMs = 80;

// One number field of the window: its control and its first text.
struct FieldPart {
    QLineEdit* SurveyWindow::*field;
    std::string SurveyRequest::*text;  // the shared default; an axis' FROM:TO:COUNT gives all three parts
};

// Every value of a survey's request, as the window asks for it: the caption
// (its label, and the name its messages use), the field or, for an axis, its
// variable's chooser and the from, to and count fields, and the request's
// part it is read into. The constructor, Run and the messages all read this.
struct SurveyField {
    const char* caption;
    std::string SurveyRequest::*request;
    std::string SurveyRequestNames::*name;
    std::array<QLineEdit * SurveyWindow::*, 3> parts;  // an axis; a single number has only the first
    const char* hint;                                  // nullptr: none
    QComboBox* SurveyWindow::*chooser = nullptr;       // an axis' variable
    std::string SurveyRequest::*variable = nullptr;    // and where the request has its name

    // Entries that leave the chooser out get its null default, and that alone makes them single
    // numbers.
    bool IsAxis() const { return chooser != nullptr; }
};

const SurveyField kSurveyFields[] = {
    {"Up the map",
     &SurveyRequest::Y,
     &SurveyRequestNames::Y,
     {&SurveyWindow::YFrom, &SurveyWindow::YTo, &SurveyWindow::YCount},
     nullptr,
     &SurveyWindow::YAxis,
     &SurveyRequest::YName},
    {"Across",
     &SurveyRequest::X,
     &SurveyRequestNames::X,
     {&SurveyWindow::XFrom, &SurveyWindow::XTo, &SurveyWindow::XCount},
     nullptr,
     &SurveyWindow::XAxis,
     &SurveyRequest::XName},
    {"Learning rate",
     &SurveyRequest::LearningRate,
     &SurveyRequestNames::LearningRate,
     {&SurveyWindow::RateField},
     "Every run's learning rate, unless an axis varies it."},
    {"Momentum",
     &SurveyRequest::Momentum,
     &SurveyRequestNames::Momentum,
     {&SurveyWindow::MomentumField},
     "Every run's momentum, unless an axis varies it."},
    {"Trainings a run",
     &SurveyRequest::Trainings,
     &SurveyRequestNames::Trainings,
     {&SurveyWindow::Trainings},
     "Each run is this many training runs in a row (1 to 40), as that many clicks of the training button: a slow "
     "rate gets the time to leave its plateau."},
    {"Seeds per cell", &SurveyRequest::Seeds, &SurveyRequestNames::Seeds, {&SurveyWindow::SeedCount}, nullptr},
    {"First seed", &SurveyRequest::FirstSeed, &SurveyRequestNames::FirstSeed, {&SurveyWindow::FirstSeed}, nullptr},
    {"Converged below",
     &SurveyRequest::ConvergedBelow,
     &SurveyRequestNames::ConvergedBelow,
     {&SurveyWindow::ConvergedBelow},
     "A run has converged once every later error sum stays below this."},
};

// What the messages call each value: the fields' captions.
SurveyRequestNames FieldNames() {
    SurveyRequestNames names;
    // Each entry writes through its own member pointer. The axis names set here are only a start,
    // since RunClick replaces them with the chosen variables' names.
    for (const SurveyField& f : kSurveyFields) names.*f.name = f.caption;
    return names;
}

// "FROM:TO:COUNT" cut at its colons.
std::array<std::string, 3> AxisParts(const std::string& text) {
    std::array<std::string, 3> parts;
    std::size_t from = 0;
    for (int i = 0; i < 3; ++i) {
        // For "-4:4:41" the colons are at 2 and 4, which gives "-4", "4" and "41". The third part
        // never looks for a colon and takes all the rest. When a colon is missing, from moves to
        // the end of the text, so the later parts come out empty instead of failing.
        const std::size_t colon = i < 2 ? text.find(':', from) : std::string::npos;
        parts[i] = text.substr(from, colon == std::string::npos ? std::string::npos : colon - from);
        from = colon == std::string::npos ? text.size() : colon + 1;
    }
    return parts;
}

// What an axis chooser offers first for a variable: the shared defaults for
// the rate and the momentum, and for a start weight the range that Randomize
// Weights draws from and beyond, so that the regions that get stuck show.
std::string AxisDefault(SurveyVariable variable) {
    switch (variable) {
        case SurveyVariable::LearningRate:
            return kDefaultRates;
        case SurveyVariable::Momentum:
            return kDefaultMomenta;
        default:
            return "-4:4:41";
    }
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The window keeps a summary of every cell for the map and its hover, about
// 80 bytes each, beside the survey's 64 bytes a run; a grid of ten million
// cells held 1.6 GB. Larger grids are the command line's, which keeps no
// summaries.
constexpr std::size_t kMostWindowCells = 1'000'000;

void CheckWindowCells(std::size_t ups, std::size_t acrosses) {
    if (ups * acrosses <= kMostWindowCells) return;
    const auto grouped = [](std::size_t n) { return GroupedNumber(static_cast<std::int64_t>(n)); };
    throw Error("the window maps at most " + grouped(kMostWindowCells) + " cells, not " + grouped(ups) + " by " +
                grouped(acrosses) + "; korvel-lab survey takes grids of up to " + grouped(kMaxSurveyRuns) + " runs");
}

// The numbers are typed with the trainer's decimal separator and read as the
// command line reads them, so both refuse the same values with the same words.
QString Typed(const char* number) {
    QString text = QString::fromLatin1(number);
    const char32_t separator = DecimalSeparator();
    // With a comma as separator "0.95" is shown as "0,95". A separator of 0x10000 or above does
    // not fit in one QChar, so the dot stays; Read has the same condition and therefore undoes
    // exactly what was done here.
    if (separator != U'.' && separator < 0x10000) text.replace(QLatin1Char('.'), QChar(char16_t(separator)));
    return text;
}

std::string Read(const QLineEdit* field) {
    // Blanks at both ends are dropped. The separator becomes a dot and a dot stays a dot, so with
    // a comma as separator "0,5" and "0.5" both reach the parser as "0.5".
    QString text = field->text().trimmed();
    const char32_t separator = DecimalSeparator();
    if (separator != U'.' && separator < 0x10000) text.replace(QChar(char16_t(separator)), QLatin1Char('.'));
    return text.toStdString();
}

// "FROM:TO:COUNT" from an axis' three fields; a colon typed into one of
// them is no number rather than a fourth part.
std::string AxisText(const std::string& name, const QLineEdit* from, const QLineEdit* to, const QLineEdit* count) {
    const std::string parts[] = {Read(from), Read(to)};
    for (const std::string& part : parts) {
        // A colon here would shift the later parts: from "1:2" and to "3" would join as "1:2:3"
        // with the count behind it. The message carries the name the caller passes, which is the
        // chosen variable.
        if (part.find(':') != std::string::npos) throw SurveyRequestError(name + ": '" + part + "' is not a number");
    }
    return parts[0] + ":" + parts[1] + ":" + Read(count);
}

QString Capitalised(const char* message) {
    QString text = QString::fromUtf8(message);
    // Indexing an empty string would be out of range, so an empty message is returned as it is.
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

QLineEdit* NumberField(const char* text, const char* accessibleName, QWidget* parent) {
    auto* field = new QLineEdit(Typed(text), parent);
    // The object name is the accessible name without its blanks: "Up the map from" becomes
    // "Upthemapfrom". Changing a caption in the table therefore changes the object names as well.
    field->setObjectName(QString::fromLatin1(accessibleName).remove(QLatin1Char(' ')));
    field->setAccessibleName(QString::fromLatin1(accessibleName));
    // Room for "0.95" and the like at a glance; longer numbers scroll.
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0.0000")) + 16);
    return field;
}

// A scroll area that asks for the whole of what it holds: a plain one asks
// for a fixed small size, and the window would open with it scrolled.
class WholeScroller : public QScrollArea {
public:
    using QScrollArea::QScrollArea;
    QSize sizeHint() const override {
        // The frame takes its width on both sides, so it counts twice; without it the viewport
        // would be a little smaller than the widget wants and scroll bars would appear.
        const int frame = 2 * frameWidth();
        return widget() != nullptr ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
    }

protected:
    // What it asks for is what it holds: when that is laid out anew (a
    // zoom, a map drawn), the window's layout asks again.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

// The settings: never narrower than they are, with room for the scroll bar,
// but of any height down to a few lines, so that in a short window (a small
// screen, a large zoom) they scroll and the buttons below them stay in view.
class SettingsScroller final : public WholeScroller {
public:
    using WholeScroller::WholeScroller;
    QSize sizeHint() const override { return WholeScroller::sizeHint().expandedTo(minimumSizeHint()); }
    QSize minimumSizeHint() const override {
        if (widget() == nullptr) return QScrollArea::minimumSizeHint();
        return QSize(widget()->minimumSizeHint().width() + 2 * frameWidth() + verticalScrollBar()->sizeHint().width(),
                     6 * fontMetrics().height());
    }
};

// The cast settles on one toString overload whatever type size_t is on the platform. The grouping
// is that of the default locale, so 12000 reads "12,000" in English.
QString Grouped(std::size_t value) { return QLocale().toString(static_cast<qulonglong>(value)); }

QString AskForSurveyFile(QWidget* parent, SurveyFileKind kind) {
    const bool load = kind == SurveyFileKind::Configuration;
    return AskForFile(
               parent,
               {.title = load ? QStringLiteral("Start every run from") : QStringLiteral("Export the survey"),
                .filters = load ? QStringLiteral("Korvel (*.kvl);;All Files (*)") : QStringLiteral("CSV (*.csv)"),
                .save = !load,
                .mode = load ? QFileDialog::ExistingFile : QFileDialog::AnyFile,
                .defaultSuffix = load ? QStringLiteral("kvl") : QStringLiteral("csv")})
        .name;
}

}  // namespace

SurveyWindow::SurveyWindow(TrainerFace& trainer)
    : ToolWindowBase(trainer, nullptr, QStringLiteral("SurveyWindow"), QStringLiteral("Survey")),
      chooser_(AskForSurveyFile) {
    content_ = new QWidget;
    auto* settings = new QWidget;
    auto* settingsLayout = new QVBoxLayout(settings);
    settingsLayout->setContentsMargins(0, 0, 0, 0);
    settingsLayout->addWidget(BuildGridGroup());
    settingsLayout->addWidget(BuildStartGroup());
    auto* kindRow = new QFormLayout;
    kindRow->addRow(QStringLiteral("Map shows"), BuildMapKindChoice());
    settingsLayout->addLayout(kindRow);
    settingsLayout->addStretch(1);
    auto* settingsScroller = new SettingsScroller(this);
    settingsScroller->setObjectName(QStringLiteral("SettingsScroller"));
    settingsScroller->setFrameShape(QFrame::NoFrame);
    settingsScroller->setWidgetResizable(true);
    settingsScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    settingsScroller->setWidget(settings);
    controls_ = new QWidget;
    auto* controls = new QVBoxLayout(controls_);
    controls->setContentsMargins(0, 0, 0, 0);
    controls->addWidget(settingsScroller, 1);
    BuildCommands(controls);
    auto* layout = new QHBoxLayout;
    layout->addWidget(controls_);
    layout->addLayout(BuildMapColumn(), 1);
    // A window made smaller than the controls and the map at its least
    // scale scrolls them; at any larger size the map takes the room.
    outer_ = ScrollAsAWhole(*this, content_, layout);

    ConnectHandlers();
    UpdateButtons();
}

QSize SurveyWindow::sizeHint() const {
    QSize hint = content_->sizeHint();
    if (const QScreen* shown = screen()) {
        // The frame's room, taken from the screen; before the window manager
        // has framed the window, room for a title bar and borders.
        QSize frame = frameGeometry().size() - geometry().size();
        // Empty means that either measure is zero. On a free area of 1920 by 1040 the hint is then
        // limited to 1912 by 1008.
        if (frame.isEmpty()) frame = QSize(8, 32);
        hint = hint.boundedTo(shown->availableGeometry().size() - frame);
    }
    return hint;
}

QGroupBox* SurveyWindow::BuildGridGroup() {
    auto* grid = new QGroupBox(QStringLiteral("Grid"), this);
    auto* axes = new QGridLayout;
    axes->addWidget(new QLabel(QStringLiteral("from"), grid), 0, 2);
    axes->addWidget(new QLabel(QStringLiteral("to"), grid), 0, 3);
    axes->addWidget(new QLabel(QStringLiteral("count"), grid), 0, 4);
    auto* more = new QFormLayout;
    const SurveyRequest defaults;
    int axisRow = 1;
    for (const SurveyField& f : kSurveyFields) {
        const QString caption = QString::fromUtf8(f.caption);
        if (f.IsAxis()) {
            axes->addWidget(new QLabel(caption, grid), axisRow, 0);
            auto* chooser = new QComboBox(grid);
            chooser->setObjectName(caption.simplified().remove(QLatin1Char(' ')) + QStringLiteral("Variable"));
            chooser->setAccessibleName(caption + QStringLiteral(": what it varies"));
            for (const SurveyVariable variable : SurveyVariables()) {
                chooser->addItem(Text(std::string(VariableName(variable))), static_cast<int>(variable));
            }
            chooser->setCurrentText(Text(defaults.*f.variable));
            this->*f.chooser = chooser;
            axes->addWidget(chooser, axisRow, 1);
            const std::array<std::string, 3> texts = AxisParts(defaults.*f.request);
            const char* const parts[] = {" from", " to", " count"};
            for (int i = 0; i < 3; ++i) {
                QLineEdit* field = NumberField(texts[i].c_str(), (std::string(f.caption) + parts[i]).c_str(), grid);
                this->*f.parts[i] = field;
                axes->addWidget(field, axisRow, i + 2);
            }
            ++axisRow;
        } else {
            QLineEdit* field = NumberField((defaults.*f.request).c_str(), f.caption, grid);
            this->*f.parts[0] = field;
            if (f.hint != nullptr) field->setToolTip(QString::fromUtf8(f.hint));
            more->addRow(caption, field);
        }
    }
    TrainingSetName = new QLabel(grid);
    TrainingSetName->setObjectName(QStringLiteral("TrainingSetName"));
    TrainingSetName->setWordWrap(true);
    TrainingSetName->setToolTip(
        QStringLiteral("Every run trains on the set chosen in the trainer's View > Training Set."));
    more->addRow(QStringLiteral("Training set"), TrainingSetName);
    auto* gridLayout = new QVBoxLayout(grid);
    gridLayout->addLayout(axes);
    gridLayout->addLayout(more);
    ShowFixedFields();
    return grid;
}

SurveyVariable SurveyWindow::AxisVariable(const QComboBox* chooser) {
    return static_cast<SurveyVariable>(chooser->currentData().toInt());
}

// The same variable never stands on both axes: choosing the other axis'
// variable swaps the two, values and all.
void SurveyWindow::AxisChosen(bool up) {
    QComboBox* chosen = up ? YAxis : XAxis;
    QComboBox* other = up ? XAxis : YAxis;
    // The chooser has already changed when this runs. The variable it had before is known only
    // from yVariable_ and xVariable_, which is why the two are kept.
    const int was = up ? yVariable_ : xVariable_;
    const SurveyVariable variable = AxisVariable(chosen);
    QLineEdit* const mine[] = {up ? YFrom : XFrom, up ? YTo : XTo, up ? YCount : XCount};
    QLineEdit* const theirs[] = {up ? XFrom : YFrom, up ? XTo : YTo, up ? XCount : YCount};
    if (variable == AxisVariable(other)) {
        // Without the blocker, setting the other chooser would call AxisChosen again in the middle
        // of the swap.
        const QSignalBlocker quiet(other);
        // Say the rate is up and the momentum across. If the momentum is chosen up, the across
        // chooser gets the rate, and the three texts change places so that each range stays with
        // its variable.
        other->setCurrentIndex(other->findData(was));
        for (int i = 0; i < 3; ++i) {
            const QString text = mine[i]->text();
            mine[i]->setText(theirs[i]->text());
            theirs[i]->setText(text);
        }
    } else {
        // A variable new to both axes starts with its own default range. What was typed for the
        // former variable is dropped.
        const std::array<std::string, 3> texts = AxisParts(AxisDefault(variable));
        for (int i = 0; i < 3; ++i) mine[i]->setText(Typed(texts[i].c_str()));
    }
    // Both are read again, since a swap changes both. They are the former variables at the next
    // choice.
    yVariable_ = YAxis->currentData().toInt();
    xVariable_ = XAxis->currentData().toInt();
    ShowFixedFields();
}

// The fixed rate and momentum are read only where no axis varies them.
void SurveyWindow::ShowFixedFields() {
    // Does nothing until both choosers and both fields have been created.
    if (YAxis == nullptr || XAxis == nullptr || RateField == nullptr || MomentumField == nullptr) return;
    const auto varied = [&](SurveyVariable v) { return AxisVariable(YAxis) == v || AxisVariable(XAxis) == v; };
    // Disabled, not emptied: the text stays and counts again as soon as no axis varies that value.
    RateField->setEnabled(!varied(SurveyVariable::LearningRate));
    MomentumField->setEnabled(!varied(SurveyVariable::Momentum));
}

QGroupBox* SurveyWindow::BuildStartGroup() {
    auto* start = new QGroupBox(QStringLiteral("Start every run from"), this);
    StartRandom = new QRadioButton(QStringLiteral("random weights, drawn at the run's seed"), start);
    StartRandom->setToolTip(
        QStringLiteral("As Randomize Weights draws them when the clock reads the seed; everything else from the start "
                       "values. The training goes on with the same generator."));
    StartValues = new QRadioButton(QStringLiteral("the start values"), start);
    StartTrainer = new QRadioButton(QStringLiteral("the trainer's current record"), start);
    StartFile = new QRadioButton(QStringLiteral("a configuration file:"), start);
    const SurveyStart preset = DefaultSurveySettings().StartChoice;
    StartRandom->setChecked(preset == SurveyStart::Random);
    StartValues->setChecked(preset == SurveyStart::Values);
    StartTrainer->setChecked(preset == SurveyStart::Trainer);
    auto* startGroup = new QButtonGroup(this);
    for (QRadioButton* choice : {StartRandom, StartValues, StartTrainer, StartFile}) startGroup->addButton(choice);
    StartFileName = new QLineEdit(start);
    StartFileName->setObjectName(QStringLiteral("StartFileName"));
    StartFileName->setAccessibleName(QStringLiteral("Configuration file to start from"));
    ChooseFile = new QPushButton(QStringLiteral("Choose..."), start);
    ChooseFile->setObjectName(QStringLiteral("ChooseFile"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(StartFile);
    fileRow->addWidget(StartFileName, 1);
    fileRow->addWidget(ChooseFile);
    auto* startLayout = new QVBoxLayout(start);
    startLayout->addWidget(StartRandom);
    startLayout->addWidget(StartValues);
    startLayout->addWidget(StartTrainer);
    startLayout->addLayout(fileRow);
    return start;
}

void SurveyWindow::BuildCommands(QVBoxLayout* controls) {
    const auto button = [this](const char* caption, const char* name, const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        b->setToolTip(QString::fromUtf8(hint));
        return b;
    };
    Run = button("Run", "Run", "Make a run for every cell of the grid and every seed, on every core.");
    Cancel = button("Cancel", "Cancel", "Stop the survey; the runs finished so far stay on the map.");
    TryInTrainer = button("Try in trainer", "TryInTrainer",
                          "Set the trainer to the start of the chosen cell's median run: its weights (drawn, for "
                          "a random start), the cell's values, and the generator where that run's training began, "
                          "so that the next training run repeats it.");
    Export = button("Export...", "Export", "Save the runs as CSV and the map as PNG beside it.");
    Run->setDefault(true);
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(Run);
    runRow->addWidget(Cancel);
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setAccessibleName(QStringLiteral("Survey progress"));
    // A range of 0 to 0 would make Qt show a busy bar, so an empty range of one step stands for
    // "not run yet".
    Progress->setRange(0, 1);
    Progress->setValue(0);
    Progress->setFormat(QStringLiteral("not run yet"));
    auto* cellRow = new QHBoxLayout;
    cellRow->addWidget(TryInTrainer);
    cellRow->addWidget(Export);
    controls->addLayout(runRow);
    controls->addWidget(Progress);
    controls->addLayout(cellRow);
}

QVBoxLayout* SurveyWindow::BuildMapColumn() {
    Map = new SurveyMapView;
    Map->setObjectName(QStringLiteral("Map"));
    scroller_ = new WholeScroller(this);
    scroller_->setObjectName(QStringLiteral("MapScroller"));
    scroller_->setWidget(Map);
    scroller_->setWidgetResizable(true);
    scroller_->setFocusPolicy(Qt::NoFocus);  // the keyboard goes to the map itself
    // Small, so that a narrow screen shrinks the map and keeps the controls.
    scroller_->setMinimumSize(240, 200);
    CellStatus = new QLabel(QStringLiteral("Point at a cell, or choose one with the arrow keys."), this);
    CellStatus->setObjectName(QStringLiteral("CellStatus"));
    CellStatus->setAccessibleName(QStringLiteral("Cell"));
    CellStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    CellStatus->setWordWrap(true);
    auto* mapColumn = new QVBoxLayout;
    mapColumn->addWidget(scroller_, 1);
    mapColumn->addWidget(CellStatus);
    return mapColumn;
}

QComboBox* SurveyWindow::BuildMapKindChoice() {
    MapKindChoice = new QComboBox(this);
    MapKindChoice->setObjectName(QStringLiteral("MapKindChoice"));
    MapKindChoice->setAccessibleName(QStringLiteral("Map shows"));
    MapKindChoice->addItem(QStringLiteral("share that converged"), static_cast<int>(MapKind::Converged));
    MapKindChoice->addItem(QStringLiteral("speed (median converged at)"), static_cast<int>(MapKind::Speed));
    MapKindChoice->addItem(QStringLiteral("outcomes of the runs"), static_cast<int>(MapKind::Outcomes));
    MapKindChoice->setToolTip(
        QStringLiteral("What a cell's colour says: the share of its runs that converged, how soon the converged ones "
                       "did, or what became of each run (converged, still falling, flat, error)."));
    return MapKindChoice;
}

void SurveyWindow::ConnectHandlers() {
    const auto guard = [this](void (SurveyWindow::*handler)()) {
        return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(Run, &QPushButton::clicked, this, guard(&SurveyWindow::RunClick));
    connect(Cancel, &QPushButton::clicked, this, guard(&SurveyWindow::CancelClick));
    connect(ChooseFile, &QPushButton::clicked, this, guard(&SurveyWindow::ChooseFileClick));
    connect(TryInTrainer, &QPushButton::clicked, this, guard(&SurveyWindow::TryInTrainerClick));
    connect(Export, &QPushButton::clicked, this, guard(&SurveyWindow::ExportClick));
    connect(Map, &SurveyMapView::SelectionChanged, this, [this] {
        if (const auto cell = Map->Selected()) {
            const QRect place = Map->CellRect(*cell);
            scroller_->ensureVisible(place.center().x(), place.center().y(), place.width(), place.height());
        }
        ShowCellText();
        UpdateButtons();
    });
    connect(Map, &SurveyMapView::HoverChanged, this, [this] {
        ShowCellText();
        if (const auto cell = Map->Hovered()) {
            // Just below the cell, so the tip never hides the cell itself.
            const QRect place = Map->CellRect(*cell);
            QToolTip::showText(Map->mapToGlobal(place.bottomLeft() + QPoint(0, 4)), CellStatus->text(), Map, place);
        } else {
            QToolTip::hideText();
        }
    });
    connect(&Trainer(), &TrainerFace::TrainingSetChanged, this, &SurveyWindow::ShowTrainingSet);
    connect(&Trainer(), &TrainerFace::RecordChanged, this, &SurveyWindow::ShowMark);
    yVariable_ = YAxis->currentData().toInt();
    xVariable_ = XAxis->currentData().toInt();
    connect(YAxis, &QComboBox::currentIndexChanged, this, [this] { AxisChosen(true); });
    connect(XAxis, &QComboBox::currentIndexChanged, this, [this] { AxisChosen(false); });
    connect(MapKindChoice, &QComboBox::currentIndexChanged, this, [this] {
        if (survey_ != nullptr) Map->SetKind(ChosenKind(), MapTitle(ChosenKind()));
    });
    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &SurveyWindow::Refresh);
}

SurveyWindow::~SurveyWindow() {
    // First, so that no tick comes while the survey is being taken down.
    refresh_.stop();
    Map->Clear();
    survey_.reset();  // cancels and waits, before the controls it reports to are gone
}

// The timer is the sign of a running survey: RunClick starts it and SurveyFinished stops it. After
// Cancel this stays true until the end has been reported. survey_ alone would not do, as it is
// kept afterwards.
bool SurveyWindow::IsRunning() const { return survey_ != nullptr && refresh_.isActive(); }

void SurveyWindow::SetFileChooser(SurveyFileChooser chooser) { chooser_.Set(std::move(chooser)); }

void SurveyWindow::ChooseFileClick() {
    const QString name = chooser_(this, SurveyFileKind::Configuration);
    if (name.isEmpty()) return;
    StartFileName->setText(name);
    StartFile->setChecked(true);
}

NetworkState SurveyWindow::ChosenStart() const {
    if (StartValues->isChecked() || StartRandom->isChecked()) return NetworkState{};
    if (StartFile->isChecked()) {
        const QString name = StartFileName->text();
        if (name.isEmpty()) throw Error("Choose the configuration file to start from");
        NetworkState start;
        LoadConfigurationFile(QFile::encodeName(name).toStdString(), start);
        return start;
    }
    // A copy: the survey never touches the trainer's record.
    return Trainer().Record();
}

MapKind SurveyWindow::ChosenKind() const { return static_cast<MapKind>(MapKindChoice->currentData().toInt()); }

std::string SurveyWindow::MapTitle(MapKind kind) const { return SurveyMapTitle(survey_->Settings(), kind); }

// Every cell not run yet: the runs fill them in as they finish.
SurveyMapData SurveyWindow::EmptyMapData() const { return EmptyMapDataOf(survey_->Settings(), ChosenKind()); }

void SurveyWindow::ShowMark() {
    if (!Map->HasMap()) return;
    const NetworkState& record = Trainer().Record();
    const NetworkField* across = FindNetworkField(Map->Data().Across.Name);
    const NetworkField* up = FindNetworkField(Map->Data().Up.Name);
    if (across == nullptr || up == nullptr) return;
    Map->SetMark(std::make_pair(static_cast<double>(record.*across->field), static_cast<double>(record.*up->field)));
}

void SurveyWindow::RunClick() {
    if (IsRunning()) return;
    SurveySettings settings;
    try {
        SurveyRequest request;
        for (const SurveyField& f : kSurveyFields) {
            if (f.IsAxis()) {
                request.*f.variable = std::string(VariableName(AxisVariable(this->*f.chooser)));
                request.*f.request =
                    AxisText(request.*f.variable, this->*f.parts[0], this->*f.parts[1], this->*f.parts[2]);
            } else {
                request.*f.request = Read(this->*f.parts[0]);
            }
        }
        // An axis' messages name what it varies.
        SurveyRequestNames names = FieldNames();
        for (const SurveyField& f : kSurveyFields) {
            if (f.IsAxis()) names.*f.name = request.*f.variable;
        }
        ReadSurveyRequest(request, names, settings);
        // The window always draws the map, live.
        CheckMapSize(settings.Y, settings.X);
        CheckWindowCells(settings.Y.size(), settings.X.size());
    } catch (const Error& error) {
        throw SurveyRequestError(Capitalised(error.what()).toStdString());
    }
    settings.StartChoice = StartRandom->isChecked()   ? SurveyStart::Random
                           : StartValues->isChecked() ? SurveyStart::Values
                           : StartFile->isChecked()   ? SurveyStart::File
                                                      : SurveyStart::Trainer;
    settings.Start = ChosenStart();
    if (StartFile->isChecked()) settings.StartFile = StartFileName->text().toStdString();
    // The set the trainer's button trains on, so a cell tried there repeats its runs.
    surveyedSet_ = Trainer().CurrentTrainingSet();
    settings.Set = surveyedSet_;
    ShowTrainingSet();

    Map->Clear();
    survey_.reset();
    survey_ = std::make_unique<Survey>(std::move(settings), threads_);
    connect(survey_.get(), &Survey::Finished, this, &SurveyWindow::SurveyFinished);
    scanned_ = 0;
    Map->Show(EmptyMapData());
    ShowMark();
    Map->Select(SurveyMapView::Cell{0, 0});
    Progress->setRange(0, static_cast<int>(survey_->RunCount()));
    elapsed_.start();
    survey_->Start();
    refresh_.start();
    Refresh();
    UpdateButtons();
}

void SurveyWindow::CancelClick() {
    // Only asks the survey to stop. The timer goes on until SurveyFinished, so runs that end in
    // the meantime still reach the map.
    if (IsRunning()) survey_->Cancel();
    UpdateButtons();
}

void SurveyWindow::Refresh() {
    if (survey_ == nullptr) return;
    const std::size_t done = survey_->RunsDone();
    Progress->setValue(static_cast<int>(done));
    // Writes the whole text anew at each call, which is why SurveyFinished adds its ending only
    // after its last Refresh.
    Progress->setFormat(QStringLiteral("%1 of %2 runs").arg(Grouped(done), Grouped(survey_->RunCount())));
    ShowFinishedRuns();
}

// The runs are handed out in grid order, so those finished since the last
// look are after scanned_ and before the last begun; beyond the first
// unfinished one, only the few under way on the other threads. A look costs
// the runs finished since, whatever the size of the grid.
void SurveyWindow::ShowFinishedRuns() {
    const SurveySettings& settings = survey_->Settings();
    // Read once, so the loop has a fixed end. Runs handed out after this wait for the next look.
    const std::size_t begun = survey_->RunsBegun();
    const std::size_t seeds = settings.SeedCount;
    const std::size_t across = settings.X.size();
    std::vector<std::pair<SurveyMapView::Cell, CellSummary>> changed;
    std::optional<std::size_t> firstUnfinished;
    // The largest size_t value matches no real cell, so the first finished run is always looked
    // at.
    std::size_t lastCell = static_cast<std::size_t>(-1);
    for (std::size_t i = scanned_; i < begun; ++i) {
        if (!survey_->IsDone(i)) {
            // Only the first gap is remembered. If runs 6 and 9 of 4 to 11 are unfinished, the
            // next look begins at 6 and meets 7 and 8 again, which merely summarises their cells
            // once more.
            if (!firstUnfinished) firstUnfinished = i;
            continue;
        }
        // The seeds of a cell follow one another. With 5 seeds and 40 values across, run 412 is in
        // cell 412 / 5 = 82, which is row 82 / 40 = 2 and column 82 % 40 = 2.
        const std::size_t cell = i / seeds;
        // The summary is taken for the cell as a whole, so one per cell is enough even if several
        // of its seeds have finished since.
        if (cell == lastCell) continue;
        lastCell = cell;
        const SurveyMapView::Cell place{cell / across, cell % across};
        changed.emplace_back(place, SummarizeCell(*survey_, place.first, place.second));
    }
    scanned_ = firstUnfinished.value_or(begun);
    if (changed.empty()) return;
    Map->UpdateCells(changed);
    ShowCellText();
}

void SurveyWindow::SurveyFinished() {
    refresh_.stop();
    // One more look after the timer has stopped, for the runs that finished since its last tick.
    Refresh();
    const double seconds = elapsed_.elapsed() / 1000.0;
    const QString took = QStringLiteral(" in %1 s").arg(QLocale().toString(seconds, 'f', 1));
    // A survey whose every run was done counts as complete even if Cancel was pressed at the last
    // moment.
    if (survey_->RunsDone() < survey_->RunCount()) {
        Progress->setFormat(Progress->format() + QStringLiteral(", cancelled"));
    } else {
        Progress->setFormat(Progress->format() + took);
    }
    UpdateButtons();
    emit SurveyEnded();
}

void SurveyWindow::ShowCellText() {
    if (survey_ == nullptr) return;
    const std::optional<SurveyMapView::Cell> selected = Map->Selected();
    // The cell under the mouse goes before the chosen one, and when the mouse leaves, the chosen
    // one's text returns. With neither, the label keeps its last text.
    const std::optional<SurveyMapView::Cell> shown = Map->Hovered() ? Map->Hovered() : selected;
    if (shown) CellStatus->setText(Text(DescribeCell(SummarizeCell(*survey_, shown->first, shown->second))));
    // A screen reader hears the chosen cell as the map's description.
    Map->setAccessibleDescription(
        selected ? Text(DescribeCell(SummarizeCell(*survey_, selected->first, selected->second))) : QString());
}

void SurveyWindow::UpdateButtons() {
    const bool running = IsRunning();
    Run->setEnabled(!running);
    // Off as soon as cancelling was asked for, although the survey still counts as running.
    // survey_ is read only when running is true, which implies that it exists.
    Cancel->setEnabled(running && !survey_->IsCancelled());
    TryInTrainer->setEnabled(survey_ != nullptr && Map->Selected().has_value());
    Export->setEnabled(survey_ != nullptr);
}

void SurveyWindow::TryInTrainerClick() {
    if (survey_ == nullptr || !Map->Selected()) throw Error("Choose a cell of the map first");
    const auto [y, x] = *Map->Selected();
    const CellSummary cell = SummarizeCell(*survey_, y, x);
    if (!cell.MedianSeed) throw Error("No run of this cell has finished yet");
    const SurveySettings& settings = survey_->Settings();
    // The run's own start: the record after its draw and axes, the generator
    // where its training began.
    PreparedRun run = PrepareRun(settings, settings.IndexOf(y, x, *cell.MedianSeed - settings.FirstSeed));
    // The rows the survey trained on, whatever the trainer has chosen since.
    Trainer().ApplySurveyCell(run.Net, run.Generator, surveyedSet_);
    // The training button is the next thing to press.
    Trainer().Activate();
}

void SurveyWindow::ExportClick() {
    if (survey_ == nullptr) throw Error("Run a survey first");
    const QString csv = chooser_(this, SurveyFileKind::Export);
    if (csv.isEmpty()) return;
    const QFileInfo info(csv);
    const QString stem = info.suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0
                             ? csv.left(csv.size() - info.suffix().size() - 1)
                             : csv;
    SaveSurveyCsv(csv, *survey_);
    // The map the window shows, as "Map shows" chose it.
    SaveSurveyMap(stem + QStringLiteral(".png"), *survey_, ChosenKind());
}

QSize SurveyWindow::StartSize() const { return sizeHint() + (frameGeometry().size() - size()); }

QSize SurveyWindow::ReadableSize() {
    if (QLayout* layout = content_->layout()) layout->activate();
    // Every setting and button in view, beside the map at its least.
    const QMargins margins = content_->layout()->contentsMargins();
    return QSize(content_->minimumSizeHint().width(),
                 controls_->sizeHint().height() + margins.top() + margins.bottom()) +
           (frameGeometry().size() - geometry().size());
}

void SurveyWindow::closeEvent(QCloseEvent* event) {
    // Closing only hides the window, so it does not wait for the runs. The survey and its map are
    // still there when the window is shown again.
    if (IsRunning()) survey_->Cancel();
    QWidget::closeEvent(event);
}

void SurveyWindow::ShowTrainingSet() {
    const TrainingSet& set = Trainer().CurrentTrainingSet();
    TrainingSetName->setText(
        QString::fromStdString(set.caption) +
        QStringLiteral(" (%1 rows, View > Training Set in the trainer)").arg(static_cast<int>(set.rows.size())));
}

void SurveyWindow::showEvent(QShowEvent* event) {
    ShowTrainingSet();
    QWidget::showEvent(event);
    activateWindow();
}

}  // namespace korvel
