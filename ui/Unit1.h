#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include <QMainWindow>
#include <QMargins>
#include <QSize>
#include <QString>

#include "engine/Network.h"
#include "engine/RunOutcome.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"
#include "ui/Hook.h"
#include "ui/LastCommand.h"
#include "ui/ToolWindowHost.h"
#include "ui/TrainerFace.h"
#include "ui/TrainerLayout.h"
#include "ui/TrainerUi.h"

class QTimer;
class QUndoStack;

namespace korvel {

class StepRecorder;
class TrainingRunView;
class TrainingSetChoice;
struct TrainerSnapshot;

// "0" below 0.2, "1" above 0.8, "--" between; the single is compared with the
// double constants, and a NaN reads as "0".
QString ThresholdText(float value);

enum class FileDialogKind { Save, Load };

// Asks for the file of a save or a load; an empty name means cancelled.
using FileChooser = std::function<QString(QWidget* parent, FileDialogKind kind)>;

// Edits a training set of one's own; nothing means cancelled.
using RowsEditor =
    std::function<std::optional<std::vector<XorPattern>>(QWidget* parent, const std::vector<XorPattern>& rows)>;

// The size to give a window's client so that, with the frame the window
// manager reports, the whole window has the outer size. Nothing when the
// frame is no real one (a margin below zero, or margins that leave no client),
// as a broken scale factor reports; the window then keeps the size it has.
std::optional<QSize> ClientSizeForOuterSize(QSize outer, QMargins frame);

// The trainer window: the network drawn as five circles with a field beside
// every value, the four command buttons, the menus, both bars and both
// graphs (its TrainerUi, made by TrainerLayout and TrainerMenus). This class
// is its logic: the commands, the fields' commits, undo and the file
// dialogs. A training run is shown by its TrainingRunView. The tool windows
// see it only through Face(), and are made and kept by a ToolWindowHost.
class TForm1 : public QMainWindow, public TrainerUi {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // What the tool windows see of the trainer, and what it tells them.
    TrainerFace& Face() { return *face_; }

    // Every field, in the order UpdateDisplay writes them.
    using FieldRow = TrainerField;
    static std::span<const FieldRow> Fields() { return TrainerFields(); }

    // Writes the whole network into the window; the fields that change during
    // a training run are repainted at once, since no event loop runs then.
    void UpdateDisplay();

    // Tests replace the file dialogs with this; an empty function restores them.
    void SetFileChooser(FileChooser chooser);

    void ForwardClick();
    void BackClick();
    void CycleClick();
    void DoItClick();
    void LoadWeights1Click();
    void SaveWeights1Click();
    void RandomizeWeights1Click();
    void Exit1Click();
    void Help1Click();
    // Edit > Start Values: the record's start values, previous changes
    // included; the generator and the training set stay as they are.
    void StartValues1Click();
    // View > Working, Network and Survey...: the tool windows, opened by
    // the host given here (nothing opens without one). It must outlive the
    // trainer or be taken away first.
    void SetToolWindows(ToolWindowHost* host) { tools_ = host; }
    void Working1Click();
    // View > Training Set: one of the named tables (by its index in
    // TruthTables()), or rows of one's own.
    void TrainingSetClick(std::size_t table);
    // Chooses a set: a named one checks its item of View > Training Set, any
    // other becomes the rows of one's own (Custom...).
    void UseTrainingSet(const TrainingSet& set);
    void CustomSet1Click();
    void Survey1Click();
    void Network1Click();

    // Step > Next Row: the training set's next row, in its order, into the
    // inputs and the expected output, then a Cycle: the first row at first,
    // then the row after the one Next Row put in, or after the row the
    // inputs and expected output hold when they were typed or put back.
    void NextRow1Click();
    // Step > One Epoch: a Cycle on every row of the set, from the first.
    void OneEpoch1Click();
    // Step > Run / Pause: trains sample by sample at the speed the Step
    // menu's slider sets, with the rows the training run would choose, until
    // Pause, another command, or the run's 25,000th sample. From Run to
    // Pause is one step of Undo.
    void RunPause1Click();
    bool Running() const;
    // The speed of a Run, in samples a second: 1 up to the screen's refresh.
    void SetRunSpeed(int samplesPerSecond);
    int RunSpeed() const;
    int FastestRunSpeed() const;
    // Tests run a Run faster than anyone could follow it: `samples` samples
    // every `milliseconds`, whatever the slider says.
    void SetRunPace(int milliseconds, int samples);
    // The error sums of the reports of the last run, or of the one under way.
    const std::vector<float>& RunErrorSums() const;

    // How long a slow training run's reports are spread over; tests shorten it.
    void SetSlowTrainingDuration(std::chrono::steady_clock::duration duration);

    // Tests replace the custom rows' dialog with this; an empty function restores it.
    void SetRowsEditor(RowsEditor editor);

    // The trainer's record and the generator of its next training run or
    // Randomize Weights; read-only for everyone but the trainer.
    const NetworkState& Record() const;
    const Random& Generator() const;
    // What the training button trains on, and names.
    const TrainingSet& CurrentTrainingSet() const;
    // The last command run with a trace (see LastCommand).
    const LastCommand& LastTraced() const { return last_; }

    // Sets the record (its rate and momentum already in it), the generator
    // (a copy, which goes on exactly where the one given stands) and the
    // training set, then shows them: Try in trainer of a survey's cell.
    void ApplySurveyCell(const NetworkState& record, const Random& generator, const TrainingSet& set);

    // What the last training run did, judged from its reports; nothing
    // during a run, before the first, and once any weight or the bias input
    // is no longer what the run left, or another training set is chosen. Set
    // before the run's last RecordChanged().
    std::optional<RunVerdict> LastRunVerdict() const;

    // Puts the focus in the field that shows this value of the record; a
    // value no field shows changes nothing.
    void FocusField(float NetworkState::*value);
    // Forward, BackProp or Cycle as its button runs it, with a row put in first when given.
    void RunStep(NetworkCommand command, const std::optional<XorPattern>& row);

    void W13Exit();
    void W23Exit();
    void W14Exit();
    void W24Exit();
    void W35Exit();
    void W45Exit();
    void BW3EBExit();
    void BW4EBExit();
    void BW5EBExit();
    void IN1Exit();
    void IN2Exit();
    void ExpectedOutputEBExit();
    void LearningRateEBExit();
    void MomentumEBExit();
    void BiasInputEBExit();

signals:
    // The window was closed, by Exit or by any other way of closing it.
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class FaceOfTrainer;

    TrainerSnapshot Snapshot() const;
    // Sets the record, the generator and the set of a step and shows them.
    void Restore(const TrainerSnapshot& state);
    void ConnectHandlers();
    void ConnectStepMenu();
    // The trainer at the program's zoom: its controls' places and fonts, and
    // its size within the screen, from its size at 100 %.
    void ApplyZoom();
    // A status line of two lines (a run's advice) would take its room from
    // the client area and make it scroll: the window grows by what it needs
    // instead, and gives it back when the line is short again.
    void FitStatusLine();
    void RunOneTick();
    void PauseRun();
    void ShowRunSpeed();
    void ChooseTrainingSet(TrainingSet set);
    void CommitField(FieldEdit* TrainerUi::*control);
    void CommitField(const FieldRow& row);
    void StoreField(const FieldRow& row);
    void RepaintNow();
    void FitOuterSize();
    // Runs a command, then says that it was traced, also when it raised. A
    // command run without a record says so before it starts.
    void RunTraced(NetworkCommand command, bool record, const std::function<void(Trace&)>& run);

    std::unique_ptr<TrainerFace> face_;  // before anything that tells it
    Hook<FileChooser> chooser_;
    Hook<RowsEditor> rowsEditor_;
    QUndoStack* undoStack_ = nullptr;  // a child object; its steps call Restore
    std::unique_ptr<StepRecorder> steps_;
    std::unique_ptr<TrainingSetChoice> sets_;
    std::unique_ptr<TrainingRunView> run_;
    LastCommand last_;
    ToolWindowHost* tools_ = nullptr;
    bool outerSizeSet_ = false;
    // Step: the row Next Row put in last (none before the first), and the
    // timer of a Run.
    std::optional<std::size_t> rowPut_;
    QTimer* runTimer_ = nullptr;
    int samplesPerTick_ = 1;
    QSize unzoomedSize_;
    int statusGrowth_ = 0;  // what FitStatusLine added to the window's height
};

extern TForm1* Form1;

}  // namespace korvel
