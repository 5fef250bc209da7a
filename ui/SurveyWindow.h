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
#include "survey/SurveyMapLayout.h"
#include "ui/Hook.h"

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

// The map of a survey as a control: the picture the survey library draws,
// shrunk to the room it has (down to a least scale, below which the window
// scrolls), a frame around the chosen cell, the trainer's setting ringed,
// the pointer's cell reported as it moves, and the arrow keys moving the
// choice. While the runs come in, only the cells that changed are drawn
// again.
class SurveyMapView : public QWidget {
    Q_OBJECT

public:
    using Cell = std::pair<std::size_t, std::size_t>;  // (up, across): (rate, momentum) on the default axes

    // The least scale the map is drawn at before the window scrolls instead.
    static constexpr double kLeastScale = 0.6;

    explicit SurveyMapView(QWidget* parent = nullptr);

    // A new map: laid out and drawn whole. Clear() shows none.
    void Show(SurveyMapData data);
    void Clear();
    bool HasMap() const { return !image_.isNull(); }
    const SurveyMapData& Data() const { return data_; }
    // New summaries for some cells: only those are drawn again, unless the
    // legend changes with them (the first raised run, the last cell run).
    void UpdateCells(std::span<const std::pair<Cell, CellSummary>> changed);
    void SetKind(MapKind kind, std::string title);
    // The point to ring, (across, up); drawn where it falls inside the grid.
    void SetMark(std::optional<std::pair<double, double>> mark);

    std::optional<Cell> Selected() const { return selected_; }
    void Select(std::optional<Cell> cell);
    std::optional<Cell> Hovered() const { return hovered_; }
    // Where a cell, the legend, the ring stand on the control.
    QRect CellRect(Cell cell) const;
    QRect LegendRect() const;
    std::optional<QPoint> MarkCentre() const;
    double Scale() const;
    // The picture as drawn, without the ring and the choice's frame.
    const QImage& Picture() const { return image_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void SelectionChanged();
    void HoverChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What the legend shows beyond its scale; when it changes the map is laid out anew.
    struct LegendMarks {
        bool raised = false;
        bool notRun = false;
        bool ring = false;
        bool operator==(const LegendMarks&) const = default;
    };
    LegendMarks Marks() const;
    void LayOut();  // a new layout and the whole picture
    QPointF Offset() const;
    QRect ToControl(const QRect& inImage) const;
    std::optional<Cell> CellAt(QPoint point) const;

    SurveyMapData data_;
    std::unique_ptr<SurveyMapLayout> layout_;
    QImage image_;
    LegendMarks marks_;
    std::size_t raisedCells_ = 0;  // cells with a raised run
    std::size_t notRunCells_ = 0;  // cells with no finished run
    std::optional<Cell> selected_;
    std::optional<Cell> hovered_;
};

enum class SurveyFileKind { Configuration, Export };

// Asks for a file: the .kvl to start from, or the CSV to export (the map is
// written beside it as .png). An empty name means cancelled.
using SurveyFileChooser = std::function<QString(QWidget* parent, SurveyFileKind kind)>;

// View > Survey...: trains the network once for every learning rate,
// momentum and seed of a grid, on every core, and shows which cells learn
// while the runs come in. A tool window like the help window: it neither
// stays above the trainer nor keeps the program running, and the trainer
// deletes it. Closing it hides it (a running survey is cancelled), so its
// fields, its map and its place stay for the next time.
class SurveyWindow : public QWidget {
    Q_OBJECT

public:
    explicit SurveyWindow(TrainerFace& trainer);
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

    TrainerFace& trainer_;
    QScrollArea* outer_ = nullptr;  // the whole window, below its least size
    QWidget* content_ = nullptr;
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
    bool placed_ = false;
};

}  // namespace korvel
