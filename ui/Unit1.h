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
#include "ui/TrainerFace.h"

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QUndoStack;

namespace korvel {

class FieldEdit;
class ProgressBar;
class NetworkWindow;
class StepRecorder;
class SurveyWindow;
class TNNGraph;
class TPerformanceGraph;
class TShape;
class TWorkingForm;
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
// every value, the four command buttons, the File and Help menus, both bars
// and both graphs. It is the listener of the training run. The tool windows
// see it only through Face().
class TForm1 : public QMainWindow, private TrainingListener {
    Q_OBJECT

public:
    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    // What the tool windows see of the trainer, and what it tells them.
    TrainerFace& Face() { return *face_; }

    // One field of the window: its control, where it stands and what it
    // says, the value of the network it shows, and the handler that commits
    // it on leaving. Building the window, UpdateDisplay and the commit all
    // work from the one table of these.
    struct FieldRow {
        FieldEdit* TForm1::*control;
        const char* name;
        // The value shown; the thresholded output shows ThresholdText of it.
        float NetworkState::*value;
        bool thresholded;
        // Its leave handler; read-only fields have none and are written only.
        void (TForm1::*leave)();
        int left, top, width;
        const char* text;  // before the first UpdateDisplay
        const char* hint;  // nullptr: shows no hint
        const char* accessibleName;
        // UpdateDisplay repaints the fields written so far at once after this
        // one, since it also runs inside a training run, when no event loop does.
        bool repaintAfter;

        bool ReadOnly() const { return leave == nullptr; }
    };
    // Every field, in the order UpdateDisplay writes them.
    static std::span<const FieldRow> Fields();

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
    // View > Working: opens the Working window, created the first time.
    void Working1Click();
    // The Working window, or null until it was first opened.
    TWorkingForm* WorkingForm() const { return working_; }
    // View > Training Set: one of the named tables (by its index in
    // TruthTables()), or rows of one's own.
    void TrainingSetClick(std::size_t table);
    // Chooses a set: a named one checks its item of View > Training Set, any
    // other becomes the rows of one's own (Custom...).
    void UseTrainingSet(const TrainingSet& set);
    void CustomSet1Click();
    // View > Survey...: shows the survey window, made on first use.
    void Survey1Click();
    // View > Network: shows the Network window, made on first use.
    void Network1Click();

    // How long a slow training run's reports are spread over; tests shorten it.
    void SetSlowTrainingDuration(std::chrono::steady_clock::duration duration);

    // Tests replace the custom rows' dialog with this; an empty function restores it.
    void SetRowsEditor(RowsEditor editor);

    // The trainer's record and the generator of its next training run or
    // Randomize Weights; read-only for everyone but the trainer.
    const NetworkState& Record() const;
    const Random& Generator() const;
    // What the training button trains on, and names.
    const TrainingSet& CurrentTrainingSet() const { return trainingSet_; }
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
    void RunStep(std::string_view command, const std::optional<XorPattern>& row);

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

    QMenu* File1 = nullptr;
    QAction* LoadWeights1 = nullptr;
    QAction* SaveWeights1 = nullptr;
    QAction* RandomizeWeights1 = nullptr;
    QAction* Exit1 = nullptr;
    // Edit: Undo and Redo name the step they undo or do again ("Undo Cycle");
    // every command, a committed field edit, a training set chosen and Try in
    // trainer is one step. Shortcuts are the window's, so in a field being
    // edited Ctrl+Z is the field's own undo of the typing.
    QMenu* Edit1 = nullptr;
    QAction* Undo1 = nullptr;
    QAction* Redo1 = nullptr;
    QAction* StartValues1 = nullptr;
    QAction* Help1 = nullptr;
    QMenu* View1 = nullptr;
    QMenu* TrainingSet1 = nullptr;
    std::vector<QAction*> TrainingSetItems;  // one per named table, in TruthTables() order
    QAction* CustomSet1 = nullptr;
    QAction* Working1 = nullptr;
    QAction* SlowTraining1 = nullptr;
    QAction* Survey1 = nullptr;
    SurveyWindow* SurveyWindow1 = nullptr;  // made by Survey1Click, deleted with this window
    QAction* Network1 = nullptr;
    NetworkWindow* NetworkWindow1 = nullptr;  // made by Network1Click, deleted with this window

    // The controls stand on ClientArea at their designed places; ScrollBox
    // scrolls it when the window is made smaller than they need.
    QScrollArea* ScrollBox = nullptr;
    QWidget* ClientArea = nullptr;

    TShape* InputShape1 = nullptr;
    TShape* InputShape2 = nullptr;
    TShape* Hidden1 = nullptr;
    TShape* Hidden2 = nullptr;
    TShape* OutputNode = nullptr;

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* HiddenCaption3 = nullptr;  // the "Hidden" of node 3 never had a name
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;
    QLabel* Label16 = nullptr;
    QLabel* Label17 = nullptr;
    QLabel* Label18 = nullptr;
    QLabel* Label19 = nullptr;
    QLabel* Label20 = nullptr;
    QLabel* Label21 = nullptr;
    QLabel* Label22 = nullptr;
    QLabel* Label23 = nullptr;
    QLabel* Label24 = nullptr;
    QLabel* Label25 = nullptr;
    QLabel* Label26 = nullptr;
    QLabel* Label27 = nullptr;
    QLabel* Label28 = nullptr;
    QLabel* Label29 = nullptr;

    TNNGraph* NNGraph1 = nullptr;
    QPushButton* Forward = nullptr;
    FieldEdit* W13 = nullptr;
    FieldEdit* W23 = nullptr;
    FieldEdit* W14 = nullptr;
    FieldEdit* W24 = nullptr;
    FieldEdit* W35 = nullptr;
    FieldEdit* W45 = nullptr;
    FieldEdit* IN1 = nullptr;
    FieldEdit* IN2 = nullptr;
    FieldEdit* OUT3 = nullptr;
    FieldEdit* OUT4 = nullptr;
    FieldEdit* OUT5 = nullptr;
    QPushButton* Back = nullptr;
    FieldEdit* LearningRateEB = nullptr;
    FieldEdit* ExpectedOutputEB = nullptr;
    QPushButton* Cycle = nullptr;
    QPushButton* DoIt = nullptr;
    ProgressBar* ProgressBar1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    TPerformanceGraph* PerformanceGraph1 = nullptr;
    FieldEdit* MomentumEB = nullptr;
    FieldEdit* ThresOutEB = nullptr;
    FieldEdit* BW3EB = nullptr;
    FieldEdit* BW4EB = nullptr;
    FieldEdit* BW5EB = nullptr;
    FieldEdit* BiasInputEB = nullptr;
    ProgressBar* ProgressBar2 = nullptr;

signals:
    // The window was closed, by Exit or by any other way of closing it.
    void Closed();

protected:
    void showEvent(QShowEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class FaceOfTrainer;

    void BuildMenu();
    void BuildEditMenu();
    TrainerSnapshot Snapshot() const;
    // Sets the record, the generator and the set of a step and shows them.
    void Restore(const TrainerSnapshot& state);
    void BuildTrainingSetMenu();
    void BuildWorkingItems();
    void ChooseTrainingSet(TrainingSet set, QAction* item);
    void ShowTrainingSet(TrainingSet set, QAction* item);
    void ChooseCustomRows(std::vector<XorPattern> rows);
    void BuildControls(QWidget* client);
    void BuildShapes(QWidget* client);
    void BuildLabels(QWidget* client);
    void BuildDecisionGraph(QWidget* client);
    void BuildFields(QWidget* client);
    void BuildButtons(QWidget* client);
    void BuildBarsAndErrorGraph(QWidget* client);
    void SetKeyboardOrder();
    void ConnectHandlers();
    void CommitField(FieldEdit* TForm1::*control);
    void CommitField(const FieldRow& row);
    void StoreField(const FieldRow& row);
    void RepaintNow();
    void FitOuterSize();
    // Runs a command that records its trace, then says that it was traced,
    // also when the command raised.
    void RunTraced(std::string_view command, const std::function<void(Trace&)>& run);
    void PaceSlowTraining();
    // The run is over, run to its end or stopped by an error.
    void EndRun(const QString* error);

    void Report(const TrainingReport& report) override;
    void Finished() override;

    std::unique_ptr<TrainerFace> face_;  // before anything that tells it
    Hook<FileChooser> chooser_;
    Hook<RowsEditor> rowsEditor_;
    TrainingSet trainingSet_ = XorSet();
    QAction* trainingItem_ = nullptr;  // the checked item of View > Training Set
    QString standardTrainingHint_;
    std::vector<XorPattern> customRows_;  // kept while another set is chosen
    bool outerSizeSet_ = false;

    TWorkingForm* working_ = nullptr;  // a child window, deleted first of all
    QUndoStack* undoStack_ = nullptr;  // a child object; its steps call Restore
    std::unique_ptr<StepRecorder> steps_;
    LastCommand last_;

    std::chrono::steady_clock::duration slowDuration_ = std::chrono::seconds(5);
    std::chrono::steady_clock::time_point runStart_;
    int reportsInRun_ = 0;
    // Judges the run from its reports, for the verdict after it.
    RunClassifier runClassifier_;
    struct FinishedRun {
        RunVerdict verdict;
        NetworkState record;  // as the run left it
        TrainingSet set;      // what it trained on
    };
    std::optional<FinishedRun> lastRun_;
};

extern TForm1* Form1;

}  // namespace korvel
