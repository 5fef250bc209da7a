#pragma once

#include <QElapsedTimer>
#include <QImage>
#include <QTimer>
#include <QWidget>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "engine/Network.h"
#include "engine/TruthTables.h"
#include "ui/Hook.h"

class QButtonGroup;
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
class TForm1;

// The map of a survey as a control: the picture the survey library draws,
// a frame around the chosen cell, the pointer's cell reported as it moves,
// and the arrow keys moving the choice.
class SurveyMapView : public QWidget {
    Q_OBJECT

public:
    using Cell = std::pair<std::size_t, std::size_t>;  // (rate, momentum)

    explicit SurveyMapView(QWidget* parent = nullptr);

    // Draws the survey's finished runs; nothing shows an empty map.
    void Show(const Survey* survey);
    std::optional<Cell> Selected() const { return selected_; }
    void Select(std::optional<Cell> cell);
    std::optional<Cell> Hovered() const { return hovered_; }
    // Where a cell stands on the control, for a pointer to move to it.
    QRect CellRect(Cell cell) const;

    QSize sizeHint() const override;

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
    std::optional<Cell> CellAt(QPoint point) const;

    const Survey* survey_ = nullptr;
    QImage image_;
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
    explicit SurveyWindow(TForm1& trainer);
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

    QLineEdit* RateFrom = nullptr;
    QLineEdit* RateTo = nullptr;
    QLineEdit* RateCount = nullptr;
    QLineEdit* MomentumFrom = nullptr;
    QLineEdit* MomentumTo = nullptr;
    QLineEdit* MomentumCount = nullptr;
    QLineEdit* SeedCount = nullptr;
    QLineEdit* FirstSeed = nullptr;
    QLineEdit* ConvergedBelow = nullptr;
    QRadioButton* StartTrainer = nullptr;
    QRadioButton* StartValues = nullptr;
    QRadioButton* StartFile = nullptr;
    QLineEdit* StartFileName = nullptr;
    QPushButton* ChooseFile = nullptr;
    QPushButton* Run = nullptr;
    QPushButton* Cancel = nullptr;
    QPushButton* TryInTrainer = nullptr;
    QPushButton* Export = nullptr;
    QProgressBar* Progress = nullptr;
    SurveyMapView* Map = nullptr;
    QLabel* CellStatus = nullptr;
    QLabel* TrainingSetName = nullptr;  // the trainer's set, which a Run trains on

signals:
    // The survey of the last Run has ended: every run made, or cancelled.
    void SurveyEnded();

protected:
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QGroupBox* BuildGridGroup();
    QGroupBox* BuildStartGroup();
    void BuildCommands(QVBoxLayout* controls);
    QVBoxLayout* BuildMapColumn();
    void ConnectHandlers();
    // Says which set a Run trains on: the trainer's, shown again when it changes.
    void ShowTrainingSet();
    NetworkState ChosenStart() const;
    void Refresh();
    void SurveyFinished();
    void ShowCellText();
    void UpdateButtons();

    TForm1& trainer_;
    QScrollArea* scroller_ = nullptr;  // around the map
    std::unique_ptr<Survey> survey_;
    TrainingSet surveyedSet_;  // the set survey_ trains on, tried with its cells
    Hook<SurveyFileChooser> chooser_;
    QTimer refresh_;
    QElapsedTimer elapsed_;
    std::size_t shownRuns_ = 0;
    int threads_ = 0;
    bool placed_ = false;
};

}  // namespace korvel
