#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/Network.h"
#include "engine/TruthTables.h"
#include "survey/CellSummary.h"
#include "survey/SurveyAxis.h"
#include "survey/SurveyMapData.h"
#include "surveymap/SurveyMapLayout.h"
#include "ui/Hook.h"
#include "ui/SurveyMapView.h"
#include "ui/ToolWindowBase.h"

class QButtonGroup;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QScrollArea;
class QVBoxLayout;

namespace korvel {

class Survey;
class TrainerFace;

enum class SurveyFileKind { Configuration, Export };

// Asks for a file: the .kvl to start from, or the CSV to export (the map is
// written beside it as .png). An empty name means cancelled.
using SurveyFileChooser = std::function<QString(QWidget* parent, SurveyFileKind kind)>;

// View > Survey...: trains the network once for every learning rate,
// momentum and seed of a grid, on every core, and shows which cells learn
// while the runs come in. A tool window (see ToolWindowBase) that does not
// stay above the trainer. Closing it hides it (a running survey is
// cancelled), so its fields, its map and its place stay for the next time.
class SurveyWindow : public ToolWindowBase {
    Q_OBJECT

public:
    explicit SurveyWindow(TrainerFace& trainer);
    QSize StartSize() const override;
    QSize ReadableSize() override;
    ~SurveyWindow() override;  // cancels a running survey and waits for it

    void RunClick();
    void CancelClick();
    void ChooseFileClick();
    void TryInTrainerClick();
    void ExportClick();

    // Tests replace the file dialogs with this; an empty function restores them.
    void SetFileChooser(SurveyFileChooser chooser);
    // Threads for the next Run; 0 is one per core.
    void SetThreads(int threads) { threads_ = threads; }

    const Survey* CurrentSurvey() const { return survey_.get(); }
    bool IsRunning() const;

    // The two axes: what each varies, and its FROM, TO and COUNT.
    QComboBox* YAxis = nullptr;
    QLineEdit* YFrom = nullptr;
    QLineEdit* YTo = nullptr;
    QLineEdit* YCount = nullptr;
    QComboBox* XAxis = nullptr;
    QLineEdit* XFrom = nullptr;
    QLineEdit* XTo = nullptr;
    QLineEdit* XCount = nullptr;
    QLineEdit* RateField = nullptr;      // where no axis varies the rate
    QLineEdit* MomentumField = nullptr;  // nor the momentum
    QLineEdit* Trainings = nullptr;
    QLineEdit* SeedCount = nullptr;
    QLineEdit* FirstSeed = nullptr;
    QLineEdit* ConvergedBelow = nullptr;
    QRadioButton* StartRandom = nullptr;
    QRadioButton* StartValues = nullptr;
    QRadioButton* StartTrainer = nullptr;
    QRadioButton* StartFile = nullptr;
    QLineEdit* StartFileName = nullptr;
    QPushButton* ChooseFile = nullptr;
    QPushButton* Run = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* TryInTrainer = nullptr;
    QPushButton* Export = nullptr;
    QProgressBar* Progress = nullptr;
    QComboBox* MapKindChoice = nullptr;  // converged, speed, outcomes
    SurveyMapView* Map = nullptr;
    QLabel* CellStatus = nullptr;
    QLabel* TrainingSetName = nullptr;  // the trainer's set, which a Run trains on

signals:
    // The survey of the last Run has ended: every run made, or cancelled.
    void SurveyEnded();

public:
    // The whole window's, cut to its screen: it never opens larger than that.
    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* BuildGridGroup();
    QGroupBox* BuildStartGroup();
    void BuildCommands(QVBoxLayout* controls);
    QVBoxLayout* BuildMapColumn();
    QComboBox* BuildMapKindChoice();
    void ConnectHandlers();
    // Says which set a Run trains on: the trainer's, shown again when it changes.
    void ShowTrainingSet();
    NetworkState ChosenStart() const;
    static SurveyVariable AxisVariable(const QComboBox* chooser);
    void AxisChosen(bool up);
    void ShowFixedFields();
    void Refresh();
    // Shows the runs finished since the last look: the cells they belong to
    // are summed up again and drawn, the others are left alone.
    void ShowFinishedRuns();
    SurveyMapData EmptyMapData() const;
    std::string MapTitle(MapKind kind) const;
    MapKind ChosenKind() const;
    // Rings the trainer's own setting on the map: its values of the axes.
    void ShowMark();
    void SurveyFinished();
    void ShowCellText();
    void UpdateButtons();

    QScrollArea* outer_ = nullptr;  // the whole window, below its least size
    QWidget* content_ = nullptr;
    QWidget* controls_ = nullptr;      // the settings, which scroll, and the buttons under them
    QScrollArea* scroller_ = nullptr;  // around the map, below the map's least scale
    std::unique_ptr<Survey> survey_;
    TrainingSet surveyedSet_;  // the set survey_ trains on, tried with its cells
    Hook<SurveyFileChooser> chooser_;
    QTimer refresh_;
    QElapsedTimer elapsed_;
    std::size_t scanned_ = 0;  // every run before it is finished and on the map
    int yVariable_ = 0;        // the choosers' variables before a choice, for a swap
    int xVariable_ = 0;
    int threads_ = 0;
};

}  // namespace korvel
