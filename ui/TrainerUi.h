#pragma once

#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QSlider;
class QWidget;

namespace korvel {

class FieldEdit;
class ProgressBar;
class TNNGraph;
class TPerformanceGraph;
class TShape;

// Every control and menu item of the trainer window, by its given name.
// TrainerLayout and TrainerMenus make them, the window (TForm1) is their
// parent and runs their commands; nothing here is logic.
struct TrainerUi {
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
    QAction* Network1 = nullptr;
    // View: the zoom of the trainer and its tool windows (Zoom).
    QAction* ZoomIn1 = nullptr;
    QAction* ZoomOut1 = nullptr;
    QAction* ActualSize1 = nullptr;
    // Step: walking the training set, and a training run made sample by sample.
    QMenu* Step1 = nullptr;
    QAction* NextRow1 = nullptr;
    QAction* OneEpoch1 = nullptr;
    QAction* RunPause1 = nullptr;
    QLabel* RunSpeedLabel = nullptr;  // in the Step menu, over its slider
    QSlider* RunSpeed1 = nullptr;

    // The controls stand on ClientArea at their designed places; ScrollBox
    // scrolls it when the window is made smaller than they need.
    QScrollArea* ScrollBox = nullptr;
    QWidget* ClientArea = nullptr;
    // Under the client area: the verdict after every command (TrainerStatusLine).
    QLabel* StatusLine = nullptr;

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
};

}  // namespace korvel
