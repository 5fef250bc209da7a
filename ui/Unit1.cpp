#include "ui/Unit1.h"

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <exception>
#include <utility>

#include <QAction>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>

#include "config/Configuration.h"
#include "engine/Errors.h"
#include "engine/NetworkFields.h"
#include "help/about.h"
#include "text/FieldNumber.h"
#include "text/Verdict.h"
#include "ui/FieldEdit.h"
#include "ui/FileDialogs.h"
#include "ui/Frame.h"
#include "ui/TrainerMenus.h"
#include "ui/TrainerRecord.h"
#include "ui/TrainerStatusLine.h"
#include "ui/Zoom.h"
#include "ui/TrainingRunView.h"
#include "ui/TrainingSetDialog.h"
#include "ui/UndoSteps.h"
#include "widgets/Nngraph.h"
#include "widgets/PerformanceGraph.h"

namespace korvel {

TForm1* Form1 = nullptr;

namespace {

void WriteText(QLineEdit* edit, const QString& text) {
    // The same text again would change nothing on screen, yet cost a layout
    // and a paint; most fields keep their text through most reports.
    if (edit->text() == text) {
        return;
    }
    edit->setText(text);
    // Show the start of a text too long for its field, not its end.
    edit->setCursorPosition(0);
}

void WriteField(QLineEdit* edit, float value) { WriteText(edit, QString::fromStdString(FormatFieldNumber(value))); }

QString AskForConfigurationFile(QWidget* parent, FileDialogKind kind) {
    const bool save = kind == FileDialogKind::Save;
    // A missing file may be named for a load too; reading it then fails.
    // Saving replaces the file without asking.
    return AskForFile(parent, {.objectName = save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"),
                               .filters = save ? QStringLiteral("Korvel (*.kvl)")
                                               : QStringLiteral("Korvel (*.kvl);;All Files (*)"),
                               .save = save,
                               .defaultSuffix = QStringLiteral("kvl"),
                               .confirmOverwrite = false})
        .name;
}

std::optional<std::vector<XorPattern>> EditRows(QWidget* parent, const std::vector<XorPattern>& rows) {
    TrainingSetDialog dialog(rows, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Rows();
}

}  // namespace

QString ThresholdText(float value) {
    const std::string_view word = ThresholdWord(Thresholded(value));
    return QString::fromLatin1(word.data(), static_cast<qsizetype>(word.size()));
}

class TForm1::FaceOfTrainer final : public TrainerFace {
public:
    explicit FaceOfTrainer(TForm1& trainer) : trainer_(trainer) {}

    QWidget& Window() override { return trainer_; }
    void Activate() override {
        trainer_.raise();
        trainer_.activateWindow();
    }
    const NetworkState& Record() const override { return trainer_.Record(); }
    const Random& Generator() const override { return trainer_.Generator(); }
    const TrainingSet& CurrentTrainingSet() const override { return trainer_.CurrentTrainingSet(); }
    const LastCommand& LastTraced() const override { return trainer_.LastTraced(); }
    std::optional<RunVerdict> LastRunVerdict() const override { return trainer_.LastRunVerdict(); }
    const std::vector<float>& RunErrorSums() const override { return trainer_.RunErrorSums(); }
    void ApplySurveyCell(const NetworkState& record, const Random& generator, const TrainingSet& set) override {
        trainer_.ApplySurveyCell(record, generator, set);
    }
    void FocusField(float NetworkState::*value) override { trainer_.FocusField(value); }
    void RunStep(NetworkCommand command, const std::optional<XorPattern>& row) override {
        trainer_.RunStep(command, row);
    }

private:
    TForm1& trainer_;
};

TForm1::TForm1(QWidget* parent)
    : QMainWindow(parent),
      face_(std::make_unique<FaceOfTrainer>(*this)),
      chooser_(AskForConfigurationFile),
      rowsEditor_(EditRows) {
    Form1 = this;
    undoStack_ = new QUndoStack(this);
    steps_ = std::make_unique<StepRecorder>(
        *undoStack_, [this] { return Snapshot(); },
        [this](const TrainerSnapshot& state) { Guarded([&] { Restore(state); }); });
    BuildTrainerMenus(*this, *this, *undoStack_);
    BuildTrainerLayout(*this, *this);
    sets_ = std::make_unique<TrainingSetChoice>(*this);
    run_ = std::make_unique<TrainingRunView>(*this, [this] { UpdateDisplay(); });
    ConnectHandlers();
    ConnectStepMenu();
    connect(ZoomIn1, &QAction::triggered, this, [] { Zoom::Program().In(); });
    connect(ZoomOut1, &QAction::triggered, this, [] { Zoom::Program().Out(); });
    connect(ActualSize1, &QAction::triggered, this, [] { Zoom::Program().ActualSize(); });
    connect(&Zoom::Program(), &Zoom::Changed, this, [this] { ApplyZoom(); });
    // Under the client area: the verdict after every command, load and field.
    // Made in the bar itself: moved there later, it would lay its text out
    // again for the bar's font.
    StatusLine = new TrainerStatusLine(*face_, statusBar());
    statusBar()->addWidget(StatusLine, 1);
    statusBar()->setSizeGripEnabled(false);
    // Once the status bar has laid out its new text.
    connect(static_cast<TrainerStatusLine*>(StatusLine), &TrainerStatusLine::Changed, this,
            [this] { QTimer::singleShot(0, this, &TForm1::FitStatusLine); });

    // Start-up: seed, start values, the first display.
    RandomGenerator.Seed(static_cast<std::uint32_t>(std::time(nullptr)));
    Network = NetworkState{};
    UpdateDisplay();
    // The first control in the keyboard order has the focus when the window opens.
    Forward->setFocus();
}

TForm1::~TForm1() {
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

void TForm1::ConnectHandlers() {
    const auto guard = [this](void (TForm1::*handler)()) {
        return [this, handler] { Guarded([this, handler] { (this->*handler)(); }); };
    };
    connect(Forward, &QPushButton::clicked, this, guard(&TForm1::ForwardClick));
    connect(Back, &QPushButton::clicked, this, guard(&TForm1::BackClick));
    connect(Cycle, &QPushButton::clicked, this, guard(&TForm1::CycleClick));
    connect(DoIt, &QPushButton::clicked, this, guard(&TForm1::DoItClick));
    connect(LoadWeights1, &QAction::triggered, this, guard(&TForm1::LoadWeights1Click));
    connect(SaveWeights1, &QAction::triggered, this, guard(&TForm1::SaveWeights1Click));
    connect(RandomizeWeights1, &QAction::triggered, this, guard(&TForm1::RandomizeWeights1Click));
    connect(Exit1, &QAction::triggered, this, guard(&TForm1::Exit1Click));
    connect(Help1, &QAction::triggered, this, guard(&TForm1::Help1Click));
    for (std::size_t i = 0; i < TrainingSetItems.size(); ++i) {
        connect(TrainingSetItems[i], &QAction::triggered, this,
                [this, i] { Guarded([this, i] { TrainingSetClick(i); }); });
    }
    connect(CustomSet1, &QAction::triggered, this, guard(&TForm1::CustomSet1Click));
    connect(Working1, &QAction::triggered, this, guard(&TForm1::Working1Click));
    connect(Survey1, &QAction::triggered, this, guard(&TForm1::Survey1Click));
    connect(Network1, &QAction::triggered, this, guard(&TForm1::Network1Click));

    connect(StartValues1, &QAction::triggered, this, guard(&TForm1::StartValues1Click));

    // Each field's own leave handler, by its given name.
    const std::pair<FieldEdit * TrainerUi::*, void (TForm1::*)()> leave[] = {
        {&TrainerUi::W13, &TForm1::W13Exit},
        {&TrainerUi::W23, &TForm1::W23Exit},
        {&TrainerUi::W14, &TForm1::W14Exit},
        {&TrainerUi::W24, &TForm1::W24Exit},
        {&TrainerUi::W35, &TForm1::W35Exit},
        {&TrainerUi::W45, &TForm1::W45Exit},
        {&TrainerUi::BW3EB, &TForm1::BW3EBExit},
        {&TrainerUi::BW4EB, &TForm1::BW4EBExit},
        {&TrainerUi::BW5EB, &TForm1::BW5EBExit},
        {&TrainerUi::IN1, &TForm1::IN1Exit},
        {&TrainerUi::IN2, &TForm1::IN2Exit},
        {&TrainerUi::ExpectedOutputEB, &TForm1::ExpectedOutputEBExit},
        {&TrainerUi::LearningRateEB, &TForm1::LearningRateEBExit},
        {&TrainerUi::MomentumEB, &TForm1::MomentumEBExit},
        {&TrainerUi::BiasInputEB, &TForm1::BiasInputEBExit},
    };
    for (const auto& [control, handler] : leave) {
        connect(this->*control, &FieldEdit::Exit, this, guard(handler));
    }
}

void TForm1::UpdateDisplay() {
    for (const FieldRow& row : Fields()) {
        FieldEdit* edit = this->*row.control;
        const float value = Network.*row.value;
        if (row.thresholded) {
            WriteText(edit, ThresholdText(value));
        } else {
            WriteField(edit, value);
        }
        if (row.repaintAfter) {
            RepaintNow();  // the fields written since the last repaint
        }
    }

    // Each assignment redraws the graph's picture; the six pictures reach
    // the screen as one, since the five in between would be replaced within
    // microseconds and every trip to the display server costs time.
    NNGraph1->setUpdatesEnabled(false);
    NNGraph1->SetLine1A(Network.Weight1);
    NNGraph1->SetLine1B(Network.Weight2);
    NNGraph1->SetLine1C(Network.BiasWeight3);
    NNGraph1->SetLine2A(Network.Weight3);
    NNGraph1->SetLine2B(Network.Weight4);
    NNGraph1->SetLine2C(Network.BiasWeight4);
    NNGraph1->setUpdatesEnabled(true);
    RepaintNow();
    emit face_->RecordChanged();
}

void TForm1::RepaintNow() {
    // Paints every control written since the last paint, at once and in one
    // pass, instead of waiting for the event loop: during a training run the
    // loop does not run. A field whose text did not change is not painted.
    QCoreApplication::sendPostedEvents(this, QEvent::UpdateRequest);
}

void TForm1::SetFileChooser(FileChooser chooser) { chooser_.Set(std::move(chooser)); }

void TForm1::CommitField(FieldEdit* TrainerUi::*control) {
    for (const FieldRow& row : Fields()) {
        if (row.control == control) {
            CommitField(row);
            return;
        }
    }
}

void TForm1::CommitField(const FieldRow& row) {
    QString step = QStringLiteral("Edit");
    for (const NetworkField& field : kNetworkFields) {
        if (field.field == row.value) step = QStringLiteral("Edit %1").arg(QLatin1String(field.name));
    }
    // A value typed again, or a text that reverts, is no step.
    steps_->Run(step, StepRecorder::Kind::Change, [this, &row] { StoreField(row); });
}

void TForm1::StoreField(const FieldRow& row) {
    FieldEdit* edit = this->*row.control;
    float& field = Network.*row.value;
    double value = 0.0;
    try {
        value = ParseFieldNumber(edit->text().toStdString());
    } catch (const EConvertError&) {
        WriteField(edit, field);
        return;
    }
    // A value a double holds but a single does not (1e39) is no more a
    // weight than "abc" is: the field reverts and nothing is stored. Values
    // that round down to the largest single are kept.
    const float stored = static_cast<float>(value);
    if (std::isinf(stored)) {
        WriteField(edit, field);
        return;
    }
    field = stored;
    // The field keeps the text as typed, so nothing is shown again; those
    // that show the record hear of the new value all the same.
    emit face_->RecordChanged();
}

void TForm1::W13Exit() { CommitField(&TrainerUi::W13); }
void TForm1::W23Exit() { CommitField(&TrainerUi::W23); }
void TForm1::W14Exit() { CommitField(&TrainerUi::W14); }
void TForm1::W24Exit() { CommitField(&TrainerUi::W24); }
void TForm1::W35Exit() { CommitField(&TrainerUi::W35); }
void TForm1::W45Exit() { CommitField(&TrainerUi::W45); }
void TForm1::BW3EBExit() { CommitField(&TrainerUi::BW3EB); }
void TForm1::BW4EBExit() { CommitField(&TrainerUi::BW4EB); }
void TForm1::BW5EBExit() { CommitField(&TrainerUi::BW5EB); }
void TForm1::IN1Exit() { CommitField(&TrainerUi::IN1); }
void TForm1::IN2Exit() { CommitField(&TrainerUi::IN2); }
void TForm1::ExpectedOutputEBExit() { CommitField(&TrainerUi::ExpectedOutputEB); }
void TForm1::LearningRateEBExit() { CommitField(&TrainerUi::LearningRateEB); }
void TForm1::MomentumEBExit() { CommitField(&TrainerUi::MomentumEB); }
void TForm1::BiasInputEBExit() { CommitField(&TrainerUi::BiasInputEB); }

void TForm1::ForwardClick() { RunStep(NetworkCommand::Forward, std::nullopt); }

void TForm1::BackClick() { RunStep(NetworkCommand::BackProp, std::nullopt); }

void TForm1::CycleClick() { RunStep(NetworkCommand::Cycle, std::nullopt); }

void TForm1::RunStep(NetworkCommand command, const std::optional<XorPattern>& row) {
    const std::string_view title = CommandTitle(command);
    const QString name = QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
    steps_->Run(name, StepRecorder::Kind::Command, [this, command, &row] {
        if (row) {
            Network.Input1 = row->Input1;
            Network.Input2 = row->Input2;
            Network.ExpectedOutput = row->ExpectedOutput;
        }
        RunTraced(command, true, [this, command](Trace& trace) {
            if (command == NetworkCommand::Cycle) {
                korvel::Cycle(
                    Network,
                    [this](int errorPoint) {
                        PerformanceGraph1->DataPoint(kErrorGraphColour, errorPoint);
                        PerformanceGraph1->Update();
                    },
                    trace);
            } else {
                CommandRow(command).run(Network, nullptr, trace);
            }
            UpdateDisplay();
        });
    });
}

void TForm1::DoItClick() {
    const QString step = QStringLiteral("Train %1").arg(QString::fromStdString(CurrentTrainingSet().caption));
    steps_->Run(step, StepRecorder::Kind::Command, [this] {
        // Nobody is looking, so nothing is recorded: the run is the bare one.
        const bool record = tools_ != nullptr && tools_->WorkingShown();
        RunTraced(NetworkCommand::Train, record, [this, record](Trace& trace) {
            run_->Run(Network, RandomGenerator, CurrentTrainingSet(), record ? &trace : nullptr);
        });
    });
}

std::optional<RunVerdict> TForm1::LastRunVerdict() const { return run_->Verdict(Network, CurrentTrainingSet()); }

void TForm1::RunTraced(NetworkCommand command, bool record, const std::function<void(Trace&)>& run) {
    last_.Begin(command, CurrentTrainingSet().caption, record);
    if (!record) emit face_->CommandTraced();
    try {
        run(last_.trace);
    } catch (...) {
        last_.error = CurrentErrorMessage();
        emit face_->CommandTraced();
        throw;
    }
    if (record) emit face_->CommandTraced();
}

void TForm1::Working1Click() {
    if (tools_ != nullptr) tools_->Open(ToolWindow::Working);
}

void TForm1::Network1Click() {
    if (tools_ != nullptr) tools_->Open(ToolWindow::Network);
}

void TForm1::Survey1Click() {
    if (tools_ != nullptr) tools_->Open(ToolWindow::Survey);
}

void TForm1::SetSlowTrainingDuration(std::chrono::steady_clock::duration duration) { run_->SetSlowDuration(duration); }

const TrainingSet& TForm1::CurrentTrainingSet() const { return sets_->Current(); }

void TForm1::ChooseTrainingSet(TrainingSet set) {
    const QString step = QStringLiteral("Training Set %1").arg(QString::fromStdString(set.caption));
    // The set chosen again is no step.
    steps_->Run(step, StepRecorder::Kind::Change, [&] {
        sets_->Choose(std::move(set));
        emit face_->TrainingSetChanged();
    });
}

void TForm1::TrainingSetClick(std::size_t table) { ChooseTrainingSet(TrainingSetChoice::Table(table)); }

void TForm1::UseTrainingSet(const TrainingSet& set) { ChooseTrainingSet(sets_->Recognised(set)); }

const NetworkState& TForm1::Record() const { return Network; }

const Random& TForm1::Generator() const { return RandomGenerator; }

void TForm1::ApplySurveyCell(const NetworkState& record, const Random& generator, const TrainingSet& set) {
    // One step, the set it chooses included.
    steps_->Run(QStringLiteral("Try in trainer"), StepRecorder::Kind::Command, [&] {
        Network = record;
        RandomGenerator = generator;
        UseTrainingSet(set);
        UpdateDisplay();
    });
}

void TForm1::FocusField(float NetworkState::*value) {
    for (const FieldRow& row : Fields()) {
        if (row.value == value && !row.thresholded) {
            activateWindow();
            (this->*row.control)->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void TForm1::CustomSet1Click() {
    const std::optional<std::vector<XorPattern>> rows = rowsEditor_(this, sets_->CustomRows());
    if (!rows) {
        // Cancelled: the set chosen before stays chosen, and its item checked.
        sets_->CheckCurrent();
        return;
    }
    ChooseTrainingSet(sets_->Custom(*rows));
}

void TForm1::SetRowsEditor(RowsEditor editor) { rowsEditor_.Set(std::move(editor)); }

void TForm1::SaveWeights1Click() {
    const QString name = chooser_(this, FileDialogKind::Save);
    if (name.isEmpty()) {
        return;
    }
    SaveConfigurationFile(QFile::encodeName(name).toStdString(), Network);
}

void TForm1::LoadWeights1Click() {
    const QString name = chooser_(this, FileDialogKind::Load);
    if (name.isEmpty()) {
        return;
    }
    // A file that could not be read changed nothing, and is no step; one
    // that failed halfway is, like any command that raised.
    steps_->Run(QStringLiteral("Load Configuration"), StepRecorder::Kind::Command, [this, &name] {
        // The window shows the network afterwards whether the file was read or
        // not; a failure is reported only once the fields are up to date.
        std::exception_ptr failure;
        try {
            LoadConfigurationFile(QFile::encodeName(name).toStdString(), Network);
        } catch (...) {
            failure = std::current_exception();
        }
        UpdateDisplay();
        if (failure) {
            std::rethrow_exception(failure);
        }
    });
}

void TForm1::RandomizeWeights1Click() {
    steps_->Run(QStringLiteral("Randomize Weights"), StepRecorder::Kind::Command, [this] {
        RandomizeWeights(Network, RandomGenerator, std::time(nullptr));
        UpdateDisplay();
    });
}

void TForm1::StartValues1Click() {
    steps_->Run(QStringLiteral("Start Values"), StepRecorder::Kind::Command, [this] {
        Network = NetworkState{};
        UpdateDisplay();
    });
}

TrainerSnapshot TForm1::Snapshot() const {
    return {Network, std::make_shared<const Random>(RandomGenerator), CurrentTrainingSet()};
}

void TForm1::Restore(const TrainerSnapshot& state) {
    Network = state.record;
    RandomGenerator = *state.generator;
    if (!(state.set == CurrentTrainingSet())) UseTrainingSet(state.set);
    UpdateDisplay();
}

void TForm1::Exit1Click() { close(); }

void TForm1::Help1Click() { Form2->setVisible(true); }

std::optional<QSize> ClientSizeForOuterSize(QSize outer, QMargins frame) {
    if (frame.left() < 0 || frame.top() < 0 || frame.right() < 0 || frame.bottom() < 0) {
        return std::nullopt;
    }
    // wide, so that no margin a platform reports can overflow
    const std::int64_t width = std::int64_t(outer.width()) - frame.left() - frame.right();
    const std::int64_t height = std::int64_t(outer.height()) - frame.top() - frame.bottom();
    if (width <= 0 || height <= 0) {
        return std::nullopt;
    }
    return QSize(static_cast<int>(width), static_cast<int>(height));
}

void TForm1::FitOuterSize() {
    // The designed size is the outer one, frame included. The frame is known
    // only once the window manager has framed the window, which may be after
    // the window is shown; until then the client area has the outer size.
    if (outerSizeSet_ || windowHandle() == nullptr || isMaximized() || isFullScreen()) {
        return;
    }
    const QMargins frame = windowHandle()->frameMargins();
    if (frame.isNull()) {
        return;
    }
    outerSizeSet_ = true;
    if (const std::optional<QSize> client =
            ClientSizeForOuterSize(QSize(kTrainerOuterWidth, kTrainerOuterHeight), frame)) {
        resize(*client);
    }
}

void TForm1::FitStatusLine() {
    if (!isVisible() || isMaximized() || isFullScreen()) return;
    // The height the client area has when its controls fit, with the menu
    // bar and the status line as they are now.
    const int status = statusBar()->height() - StatusLine->height() + StatusLine->heightForWidth(StatusLine->width());
    const int needed = menuBar()->height() + ClientArea->minimumHeight() + status;
    const int without = height() - statusGrowth_;
    const int growth = std::max(0, needed - without);
    if (growth == statusGrowth_) return;
    statusGrowth_ = growth;
    resize(width(), without + growth);
}

void TForm1::ApplyZoom() {
    const double factor = Zoom::Program().Factor();
    if (!unzoomedSize_.isValid()) unzoomedSize_ = size();
    ZoomPlacedControls(*this, *ClientArea, factor);
    // Never larger than the screen, and wholly on it: what does not fit scrolls.
    FitToScreen(*this, ZoomedSize(unzoomedSize_, factor));
}

void TForm1::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    FitOuterSize();
}

void TForm1::moveEvent(QMoveEvent* event) {
    QMainWindow::moveEvent(event);
    FitOuterSize();
}

void TForm1::closeEvent(QCloseEvent* event) {
    QMainWindow::closeEvent(event);
    if (event->isAccepted()) {
        emit Closed();
    }
}

}  // namespace korvel
