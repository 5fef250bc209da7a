#include "ui/SurveyWindow.h"

#include <QButtonGroup>
#include <QCloseEvent>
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
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>

#include "config/Configuration.h"
#include "engine/Errors.h"
#include "engine/Training.h"
#include "survey/CellSummary.h"
#include "survey/Grid.h"
#include "engine/TruthTables.h"
#include "survey/Survey.h"
#include "survey/SurveyCsv.h"
#include "survey/SurveyMap.h"
#include "survey/SurveyRequest.h"
#include "text/FieldNumber.h"
#include "ui/FileDialogs.h"
#include "ui/Frame.h"
#include "ui/Unit1.h"

namespace korvel {

namespace {

// Often enough that the map is seen to fill in, seldom enough that drawing
// it costs the event loop little even for the largest grids.
constexpr int kRefreshMs = 80;

// One number field of the window as typed: its control and its first text.
struct FieldPart {
    QLineEdit* SurveyWindow::*field;
    const char* text;
};

// Every value of a survey's request, as the window asks for it: the caption
// (its label, and the name its messages use), the field or, for an axis, the
// from, to and count fields with their first texts, and the request's part
// it is read into. The constructor, Run and the messages all read this.
struct SurveyField {
    const char* caption;
    std::string SurveyRequest::*request;
    std::string SurveyRequestNames::*name;
    std::array<FieldPart, 3> parts;  // an axis; a single number has only the first
    const char* hint;                // nullptr: none

    bool IsAxis() const { return parts[1].field != nullptr; }
};

const SurveyField kSurveyFields[] = {
    {"Learning rate", &SurveyRequest::Y, &SurveyRequestNames::Y,
     {{{&SurveyWindow::RateFrom, "0.05"}, {&SurveyWindow::RateTo, "2"}, {&SurveyWindow::RateCount, "40"}}}, nullptr},
    {"Momentum", &SurveyRequest::X, &SurveyRequestNames::X,
     {{{&SurveyWindow::MomentumFrom, "0"}, {&SurveyWindow::MomentumTo, "0.95"}, {&SurveyWindow::MomentumCount, "20"}}},
     nullptr},
    {"Seeds per cell", &SurveyRequest::Seeds, &SurveyRequestNames::Seeds, {{{&SurveyWindow::SeedCount, "5"}}}, nullptr},
    {"First seed", &SurveyRequest::FirstSeed, &SurveyRequestNames::FirstSeed, {{{&SurveyWindow::FirstSeed, "1"}}},
     nullptr},
    {"Converged below", &SurveyRequest::ConvergedBelow, &SurveyRequestNames::ConvergedBelow,
     {{{&SurveyWindow::ConvergedBelow, "1"}}}, "A run has converged once every later error sum stays below this."},
};

// What the messages call each value: the fields' captions.
SurveyRequestNames FieldNames() {
    SurveyRequestNames names;
    for (const SurveyField& f : kSurveyFields) names.*f.name = f.caption;
    return names;
}

QString Text(const std::string& text) { return QString::fromStdString(text); }

// The numbers are typed with the trainer's decimal separator and read as the
// command line reads them, so both refuse the same values with the same words.
QString Typed(const char* number) {
    QString text = QString::fromLatin1(number);
    const char32_t separator = DecimalSeparator();
    if (separator != U'.' && separator < 0x10000) text.replace(QLatin1Char('.'), QChar(char16_t(separator)));
    return text;
}

std::string Read(const QLineEdit* field) {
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
        if (part.find(':') != std::string::npos) throw SurveyRequestError(name + ": '" + part + "' is not a number");
    }
    return parts[0] + ":" + parts[1] + ":" + Read(count);
}

QString Capitalised(const char* message) {
    QString text = QString::fromUtf8(message);
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    return text;
}

QLineEdit* NumberField(const char* text, const char* accessibleName, QWidget* parent) {
    auto* field = new QLineEdit(Typed(text), parent);
    field->setObjectName(QString::fromLatin1(accessibleName).remove(QLatin1Char(' ')));
    field->setAccessibleName(QString::fromLatin1(accessibleName));
    // Room for "0.95" and the like at a glance; longer numbers scroll.
    field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0.0000")) + 16);
    return field;
}

QString Grouped(std::size_t value) { return QLocale().toString(static_cast<qulonglong>(value)); }

QString AskForSurveyFile(QWidget* parent, SurveyFileKind kind) {
    const bool load = kind == SurveyFileKind::Configuration;
    QFileDialog dialog(parent, load ? QStringLiteral("Start every run from") : QStringLiteral("Export the survey"),
                       QString(),
                       load ? QStringLiteral("Korvel (*.kvl);;All Files (*)") : QStringLiteral("CSV (*.csv)"));
    dialog.setAcceptMode(load ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    ReadNoFileContents(dialog);
    dialog.setFileMode(load ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    dialog.setDefaultSuffix(load ? QStringLiteral("kvl") : QStringLiteral("csv"));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    return dialog.selectedFiles().front();
}

}  // namespace

// --- the map ---------------------------------------------------------------

SurveyMapView::SurveyMapView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Survey map"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SurveyMapView::Show(const Survey* survey) {
    const bool sameGrid = survey_ == survey;
    survey_ = survey;
    image_ = survey != nullptr ? RenderSurveyMap(*survey) : QImage();
    if (!sameGrid) {
        selected_.reset();
        hovered_.reset();
        updateGeometry();
        resize(sizeHint());
    }
    update();
}

QSize SurveyMapView::sizeHint() const {
    if (!image_.isNull()) return image_.size();
    return SurveyMapLayout(40, 20).ImageSize();  // the default grid's
}

std::optional<SurveyMapView::Cell> SurveyMapView::CellAt(QPoint point) const {
    if (survey_ == nullptr) return std::nullopt;
    const SurveySettings& settings = survey_->Settings();
    return SurveyMapLayout(settings.Y.size(), settings.X.size()).CellAt(point);
}

QRect SurveyMapView::CellRect(Cell cell) const {
    if (survey_ == nullptr) return {};
    const SurveySettings& settings = survey_->Settings();
    return SurveyMapLayout(settings.Y.size(), settings.X.size()).CellRect(cell.first, cell.second);
}

void SurveyMapView::Select(std::optional<Cell> cell) {
    if (cell == selected_) return;
    if (cell && survey_ != nullptr) {
        const SurveySettings& settings = survey_->Settings();
        if (cell->first >= settings.Y.size() || cell->second >= settings.X.size()) return;
    }
    selected_ = cell;
    update();
    emit SelectionChanged();
}

void SurveyMapView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (image_.isNull()) {
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("Run a survey to see its map here."));
        return;
    }
    painter.drawImage(0, 0, image_);
    if (selected_) {
        // Two rings, so the choice shows on the light and the dark end of the scale.
        const QRect cell = CellRect(*selected_);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::black, 2));
        painter.drawRect(cell.adjusted(-1, -1, 0, 0));
        painter.setPen(QPen(Qt::white, 1, hasFocus() ? Qt::SolidLine : Qt::DotLine));
        painter.drawRect(cell.adjusted(1, 1, -2, -2));
    }
}

void SurveyMapView::mouseMoveEvent(QMouseEvent* event) {
    const std::optional<Cell> cell = CellAt(event->position().toPoint());
    if (cell != hovered_) {
        hovered_ = cell;
        emit HoverChanged();
    }
}

void SurveyMapView::mousePressEvent(QMouseEvent* event) {
    setFocus(Qt::MouseFocusReason);
    if (const std::optional<Cell> cell = CellAt(event->position().toPoint())) Select(cell);
}

void SurveyMapView::leaveEvent(QEvent*) {
    if (hovered_) {
        hovered_.reset();
        emit HoverChanged();
    }
}

void SurveyMapView::keyPressEvent(QKeyEvent* event) {
    if (survey_ == nullptr) {
        QWidget::keyPressEvent(event);
        return;
    }
    const std::size_t rates = survey_->Settings().Y.size();
    const std::size_t momenta = survey_->Settings().X.size();
    Cell cell = selected_.value_or(Cell{0, 0});
    // Up is a higher rate: the rates run up the map.
    switch (event->key()) {
        case Qt::Key_Up:
            cell.first = std::min(cell.first + 1, rates - 1);
            break;
        case Qt::Key_Down:
            cell.first = cell.first == 0 ? 0 : cell.first - 1;
            break;
        case Qt::Key_Right:
            cell.second = std::min(cell.second + 1, momenta - 1);
            break;
        case Qt::Key_Left:
            cell.second = cell.second == 0 ? 0 : cell.second - 1;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    Select(cell);
}

// --- the window --------------------------------------------------------------

SurveyWindow::SurveyWindow(TForm1& trainer)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      trainer_(trainer),
      chooser_(AskForSurveyFile) {
    setObjectName(QStringLiteral("SurveyWindow"));
    setWindowTitle(QStringLiteral("Survey"));
    setAttribute(Qt::WA_QuitOnClose, false);

    auto* controls = new QVBoxLayout;
    controls->addWidget(BuildGridGroup());
    controls->addWidget(BuildStartGroup());
    BuildCommands(controls);
    controls->addStretch(1);
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(controls);
    layout->addLayout(BuildMapColumn(), 1);

    ConnectHandlers();
    UpdateButtons();
}

QGroupBox* SurveyWindow::BuildGridGroup() {
    auto* grid = new QGroupBox(QStringLiteral("Grid"), this);
    auto* axes = new QGridLayout;
    axes->addWidget(new QLabel(QStringLiteral("from"), grid), 0, 1);
    axes->addWidget(new QLabel(QStringLiteral("to"), grid), 0, 2);
    axes->addWidget(new QLabel(QStringLiteral("count"), grid), 0, 3);
    auto* more = new QFormLayout;
    int axisRow = 1;
    for (const SurveyField& f : kSurveyFields) {
        const QString caption = QString::fromUtf8(f.caption);
        if (f.IsAxis()) {
            axes->addWidget(new QLabel(caption, grid), axisRow, 0);
            const char* const parts[] = {" from", " to", " count"};
            for (int i = 0; i < 3; ++i) {
                QLineEdit* field = NumberField(f.parts[i].text, (std::string(f.caption) + parts[i]).c_str(), grid);
                this->*f.parts[i].field = field;
                axes->addWidget(field, axisRow, i + 1);
            }
            ++axisRow;
        } else {
            QLineEdit* field = NumberField(f.parts[0].text, f.caption, grid);
            this->*f.parts[0].field = field;
            if (f.hint != nullptr) field->setToolTip(QString::fromUtf8(f.hint));
            more->addRow(caption, field);
        }
    }
    TrainingSetName = new QLabel(grid);
    TrainingSetName->setObjectName(QStringLiteral("TrainingSetName"));
    TrainingSetName->setToolTip(QStringLiteral("Every run trains on the set chosen in the trainer's View > Training Set."));
    more->addRow(QStringLiteral("Training set"), TrainingSetName);
    auto* gridLayout = new QVBoxLayout(grid);
    gridLayout->addLayout(axes);
    gridLayout->addLayout(more);
    return grid;
}

QGroupBox* SurveyWindow::BuildStartGroup() {
    auto* start = new QGroupBox(QStringLiteral("Start every run from"), this);
    StartTrainer = new QRadioButton(QStringLiteral("the trainer's current record"), start);
    StartValues = new QRadioButton(QStringLiteral("the start values"), start);
    StartFile = new QRadioButton(QStringLiteral("a configuration file:"), start);
    StartTrainer->setChecked(true);
    auto* startGroup = new QButtonGroup(this);
    for (QRadioButton* choice : {StartTrainer, StartValues, StartFile}) startGroup->addButton(choice);
    StartFileName = new QLineEdit(start);
    StartFileName->setObjectName(QStringLiteral("StartFileName"));
    StartFileName->setAccessibleName(QStringLiteral("Configuration file to start from"));
    ChooseFile = new QPushButton(QStringLiteral("Choose..."), start);
    ChooseFile->setObjectName(QStringLiteral("ChooseFile"));
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(StartFileName, 1);
    fileRow->addWidget(ChooseFile);
    auto* startLayout = new QVBoxLayout(start);
    startLayout->addWidget(StartTrainer);
    startLayout->addWidget(StartValues);
    startLayout->addWidget(StartFile);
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
    Run = button("Run", "Run", "Train once for every learning rate, momentum and seed of the grid, on every core.");
    Cancel = button("Cancel", "Cancel", "Stop the survey; the runs finished so far stay on the map.");
    TryInTrainer = button("Try in trainer", "TryInTrainer",
                          "Set the trainer to the chosen cell's learning rate and momentum, from the survey's start "
                          "record, with its generator seeded so that the next training run repeats the cell's "
                          "median run.");
    Export = button("Export...", "Export", "Save the runs as CSV and the map as PNG beside it.");
    Run->setDefault(true);
    auto* runRow = new QHBoxLayout;
    runRow->addWidget(Run);
    runRow->addWidget(Cancel);
    Progress = new QProgressBar(this);
    Progress->setObjectName(QStringLiteral("Progress"));
    Progress->setAccessibleName(QStringLiteral("Survey progress"));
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
    scroller_ = new QScrollArea(this);
    scroller_->setWidget(Map);
    scroller_->setAlignment(Qt::AlignCenter);
    scroller_->setFocusPolicy(Qt::NoFocus);  // the keyboard goes to the map itself
    scroller_->setMinimumSize(Map->sizeHint() + QSize(4, 4));
    CellStatus = new QLabel(QStringLiteral("Point at a cell, or choose one with the arrow keys."), this);
    CellStatus->setObjectName(QStringLiteral("CellStatus"));
    CellStatus->setAccessibleName(QStringLiteral("Cell"));
    CellStatus->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* mapColumn = new QVBoxLayout;
    mapColumn->addWidget(scroller_, 1);
    mapColumn->addWidget(CellStatus);
    return mapColumn;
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
    connect(&trainer_, &TForm1::TrainingSetChanged, this, &SurveyWindow::ShowTrainingSet);
    refresh_.setInterval(kRefreshMs);
    connect(&refresh_, &QTimer::timeout, this, &SurveyWindow::Refresh);
}

SurveyWindow::~SurveyWindow() {
    refresh_.stop();
    Map->Show(nullptr);
    survey_.reset();  // cancels and waits, before the controls it reports to are gone
}

bool SurveyWindow::IsRunning() const { return survey_ != nullptr && refresh_.isActive(); }

void SurveyWindow::SetFileChooser(SurveyFileChooser chooser) { chooser_.Set(std::move(chooser)); }

void SurveyWindow::ChooseFileClick() {
    const QString name = chooser_(this, SurveyFileKind::Configuration);
    if (name.isEmpty()) return;
    StartFileName->setText(name);
    StartFile->setChecked(true);
}

NetworkState SurveyWindow::ChosenStart() const {
    if (StartValues->isChecked()) return NetworkState{};
    if (StartFile->isChecked()) {
        const QString name = StartFileName->text();
        if (name.isEmpty()) throw Error("Choose the configuration file to start from");
        NetworkState start;
        LoadConfigurationFile(QFile::encodeName(name).toStdString(), start);
        return start;
    }
    // A copy: the survey never touches the trainer's record.
    return trainer_.Record();
}

void SurveyWindow::RunClick() {
    if (IsRunning()) return;
    SurveySettings settings;
    try {
        SurveyRequest request;
        for (const SurveyField& f : kSurveyFields) {
            request.*f.request = f.IsAxis() ? AxisText(f.caption, this->*f.parts[0].field, this->*f.parts[1].field,
                                                       this->*f.parts[2].field)
                                            : Read(this->*f.parts[0].field);
        }
        ReadSurveyRequest(request, FieldNames(), settings);
        // The window always draws the map, live.
        CheckMapSize(settings.Y.size(), settings.X.size());
    } catch (const Error& error) {
        throw SurveyRequestError(Capitalised(error.what()).toStdString());
    }
    settings.Start = ChosenStart();
    settings.StartChoice = StartValues->isChecked() ? SurveyStart::Values
                           : StartFile->isChecked() ? SurveyStart::File
                                                    : SurveyStart::Trainer;
    if (StartFile->isChecked()) settings.StartFile = StartFileName->text().toStdString();
    // The set the trainer's button trains on, so a cell tried there repeats its runs.
    surveyedSet_ = trainer_.CurrentTrainingSet();
    settings.Rows = surveyedSet_.rows;
    settings.PatternsName = surveyedSet_.name;
    ShowTrainingSet();

    Map->Show(nullptr);
    survey_ = std::make_unique<Survey>(std::move(settings), threads_);
    connect(survey_.get(), &Survey::Finished, this, &SurveyWindow::SurveyFinished);
    shownRuns_ = 0;
    Map->Show(survey_.get());
    Map->Select(SurveyMapView::Cell{0, 0});
    Progress->setRange(0, static_cast<int>(survey_->RunCount()));
    elapsed_.start();
    survey_->Start();
    refresh_.start();
    Refresh();
    UpdateButtons();
}

void SurveyWindow::CancelClick() {
    if (IsRunning()) survey_->Cancel();
    UpdateButtons();
}

void SurveyWindow::Refresh() {
    if (survey_ == nullptr) return;
    const std::size_t done = survey_->RunsDone();
    Progress->setValue(static_cast<int>(done));
    Progress->setFormat(QStringLiteral("%1 of %2 runs").arg(Grouped(done), Grouped(survey_->RunCount())));
    if (done != shownRuns_) {
        shownRuns_ = done;
        Map->Show(survey_.get());
        ShowCellText();
    }
}

void SurveyWindow::SurveyFinished() {
    refresh_.stop();
    Refresh();
    const double seconds = elapsed_.elapsed() / 1000.0;
    const QString took = QStringLiteral(" in %1 s").arg(QLocale().toString(seconds, 'f', 1));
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
    const std::optional<SurveyMapView::Cell> shown = Map->Hovered() ? Map->Hovered() : selected;
    if (shown) CellStatus->setText(Text(DescribeCell(SummarizeCell(*survey_, shown->first, shown->second))));
    // A screen reader hears the chosen cell as the map's description.
    Map->setAccessibleDescription(
        selected ? Text(DescribeCell(SummarizeCell(*survey_, selected->first, selected->second))) : QString());
}

void SurveyWindow::UpdateButtons() {
    const bool running = IsRunning();
    Run->setEnabled(!running);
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
    trainer_.ApplySurveyCell(run.Net, run.Generator, surveyedSet_);
    // The training button is the next thing to press.
    trainer_.raise();
    trainer_.activateWindow();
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
    SaveSurveyMap(stem + QStringLiteral(".png"), *survey_);
}

void SurveyWindow::closeEvent(QCloseEvent* event) {
    if (IsRunning()) survey_->Cancel();
    QWidget::closeEvent(event);
}

void SurveyWindow::ShowTrainingSet() {
    const TrainingSet& set = trainer_.CurrentTrainingSet();
    TrainingSetName->setText(QString::fromStdString(set.caption) +
                             QStringLiteral(" (%1 rows, View > Training Set in the trainer)")
                                 .arg(static_cast<int>(set.rows.size())));
}

void SurveyWindow::showEvent(QShowEvent* event) {
    ShowTrainingSet();
    QWidget::showEvent(event);
    if (!placed_) {
        // First shown a little below and right of the trainer, on its screen;
        // after that it keeps the place it was moved to.
        placed_ = true;
        QRect place(trainer_.frameGeometry().topLeft() + QPoint(40, 40), frameGeometry().size());
        if (const QScreen* screen = trainer_.screen()) {
            const QRect room = screen->availableGeometry();
            place.moveRight(std::min(place.right(), room.right()));
            place.moveBottom(std::min(place.bottom(), room.bottom()));
            place.moveLeft(std::max(place.left(), room.left()));
            place.moveTop(std::max(place.top(), room.top()));
        }
        move(place.topLeft());
    }
    activateWindow();
}

}  // namespace korvel
