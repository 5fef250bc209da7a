#include "ui/Unit1.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cmath>
#include <ctime>
#include <exception>
#include <thread>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QUndoStack>
#include <QWindow>

#include "config/Configuration.h"
#include "engine/Checked.h"
#include "engine/Errors.h"
#include "engine/NetworkFields.h"
#include "engine/RowCheck.h"
#include "engine/TruthTables.h"
#include "help/about.h"
#include "ui/FieldEdit.h"
#include "ui/NetworkWindow.h"
#include "text/FieldNumber.h"
#include "text/Verdict.h"
#include "ui/ProgressBar.h"
#include "ui/SurveyWindow.h"
#include "ui/FileDialogs.h"
#include "ui/Frame.h"
#include "ui/TrainerRecord.h"
#include "ui/TrainingSetDialog.h"
#include "ui/UndoSteps.h"
#include "ui/Working.h"
#include "widgets/Nngraph.h"
#include "widgets/PerformanceGraph.h"
#include "widgets/Shape.h"

namespace korvel {

TForm1* Form1 = nullptr;

namespace {

constexpr int kOuterWidth = 733;
constexpr int kOuterHeight = 514;
constexpr int kHintDisplayMs = 2500;

const QColor clAqua(0, 255, 255);
// The read-only fields' grey of the standard scheme.
const QColor clInactiveBorder(212, 208, 200);

QFont WindowFont() {
    static const bool substituted = [] {
        // The layout was drawn for this face; Liberation Sans is the nearest
        // installed one, where DejaVu Sans would be too wide for the fields.
        QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
        return true;
    }();
    (void)substituted;
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setPixelSize(11);  // 8 points at 96 dpi
    return font;
}

void SetHint(QWidget* widget, const char* hint) {
    widget->setToolTip(QString::fromUtf8(hint));
    widget->setToolTipDuration(kHintDisplayMs);
}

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
    QFileDialog dialog(parent, QString(), QString(),
                       save ? QStringLiteral("Korvel (*.kvl)") : QStringLiteral("Korvel (*.kvl);;All Files (*)"));
    dialog.setObjectName(save ? QStringLiteral("SaveDialog1") : QStringLiteral("OpenDialog1"));
    ReadNoFileContents(dialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // A missing file may be named for a load too; reading it then fails.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("kvl"));
    // Saving replaces the file without asking.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().front();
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

namespace {

using Row = TForm1::FieldRow;
using N = NetworkState;

// In the order UpdateDisplay writes them; a repaint at once ends each group.
constexpr Row kFields[] = {
    {&TForm1::W13, "W13", &N::Weight1, false, &TForm1::W13Exit, 224, 72, 73, "0", "Weight on link from Input 1",
     "Weight W1 (input 1 to hidden node 3)", false},
    {&TForm1::W23, "W23", &N::Weight2, false, &TForm1::W23Exit, 224, 96, 73, "0", "Weight on link from Input 2",
     "Weight W2 (input 2 to hidden node 3)", false},
    {&TForm1::W14, "W14", &N::Weight3, false, &TForm1::W14Exit, 208, 320, 81, "0", "Weight on link from Input 1",
     "Weight W3 (input 1 to hidden node 4)", false},
    {&TForm1::W24, "W24", &N::Weight4, false, &TForm1::W24Exit, 208, 344, 81, "0", "Weight on link from Input 2",
     "Weight W4 (input 2 to hidden node 4)", false},
    {&TForm1::W35, "W35", &N::Weight5, false, &TForm1::W35Exit, 424, 168, 81, "0", "Weight on link from Hidden Node 3",
     "Weight W5 (hidden node 3 to output node 5)", false},
    {&TForm1::W45, "W45", &N::Weight6, false, &TForm1::W45Exit, 424, 192, 81, "0", "Weight on link from Hidden Node 4",
     "Weight W6 (hidden node 4 to output node 5)", false},
    {&TForm1::IN1, "IN1", &N::Input1, false, &TForm1::IN1Exit, 96, 96, 65, "0", nullptr, "Input 1", false},
    {&TForm1::IN2, "IN2", &N::Input2, false, &TForm1::IN2Exit, 104, 344, 65, "0", nullptr, "Input 2", false},
    {&TForm1::OUT3, "OUT3", &N::Output3, false, nullptr, 392, 104, 73, "0", nullptr, "Output of hidden node 3", false},
    {&TForm1::OUT4, "OUT4", &N::Output4, false, nullptr, 384, 344, 73, "0", nullptr, "Output of hidden node 4", false},
    {&TForm1::OUT5, "OUT5", &N::Output5, false, nullptr, 600, 208, 73, "0",
     "This is the actual output produced by feeding the inputs through the ANN.", "Actual output", true},
    {&TForm1::BW3EB, "BW3EB", &N::BiasWeight3, false, &TForm1::BW3EBExit, 224, 128, 73, "0",
     "Weight on link from Bias Input", "Bias weight BW3 (bias input to hidden node 3)", false},
    {&TForm1::BW4EB, "BW4EB", &N::BiasWeight4, false, &TForm1::BW4EBExit, 208, 376, 81, "0",
     "Weight on link from Bias Input", "Bias weight BW4 (bias input to hidden node 4)", false},
    {&TForm1::BW5EB, "BW5EB", &N::BiasWeight5, false, &TForm1::BW5EBExit, 424, 232, 81, "0",
     "Weight on link from Bias Input", "Bias weight BW5 (bias input to output node 5)", true},
    {&TForm1::LearningRateEB, "LearningRateEB", &N::LearningRate, false, &TForm1::LearningRateEBExit, 344, 4, 33, "0.1",
     "Determines how much the weights are adjusted each cycle, larger values usually mean faster "
     "training times, but if the value is too large problems can result.",
     "Learning rate", false},
    {&TForm1::ExpectedOutputEB, "ExpectedOutputEB", &N::ExpectedOutput, false, &TForm1::ExpectedOutputEBExit, 600, 88,
     73, "", "The output you would like as a result of the two inputs.", "Expected output", true},
    {&TForm1::MomentumEB, "MomentumEB", &N::Momentum, false, &TForm1::MomentumEBExit, 345, 29, 32, "0.3",
     "How much of the weight deltas from the last cycle are included in this cycle.", "Momentum", false},
    {&TForm1::BiasInputEB, "BiasInputEB", &N::BiasInput, false, &TForm1::BiasInputEBExit, 456, 8, 33, "1.0",
     "The input value introduced to all nodes through their respective Bias Weights.", "Bias input", false},
    {&TForm1::ThresOutEB, "ThresOutEB", &N::Output5, true, nullptr, 648, 152, 25, " ", nullptr, "Thresholded output",
     true},
};

}  // namespace

std::span<const TForm1::FieldRow> TForm1::Fields() { return kFields; }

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
    void ApplySurveyCell(const NetworkState& record, const Random& generator, const TrainingSet& set) override {
        trainer_.ApplySurveyCell(record, generator, set);
    }
    void FocusField(float NetworkState::*value) override { trainer_.FocusField(value); }
    void RunStep(std::string_view command, const std::optional<XorPattern>& row) override {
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
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Korvel"));
    setFont(WindowFont());
    move(218, 120);
    resize(kOuterWidth, kOuterHeight);

    BuildMenu();
    // A window made smaller than its controls scrolls them, as every form of
    // the platform does; at the designed size the scroll area shows nothing
    // of its own: no frame, and no bars while the controls fit.
    ScrollBox = new QScrollArea(this);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setFocusPolicy(Qt::NoFocus);  // the keyboard walks the controls, not the area
    ClientArea = new QWidget;
    ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ScrollBox->setWidget(ClientArea);
    setCentralWidget(ScrollBox);
    BuildControls(ClientArea);
    // The client grows with the window and shrinks down to its controls, with
    // the margin at the right and bottom that they have at the left and top.
    const QRect controls = ClientArea->childrenRect();
    ClientArea->setMinimumSize(controls.right() + 1 + controls.left(), controls.bottom() + 1 + controls.top());
    ConnectHandlers();

    // Start-up: seed, start values, the graph's hint, the first display.
    RandomGenerator.Seed(static_cast<std::uint32_t>(std::time(nullptr)));
    Network = NetworkState{};
    SetHint(NNGraph1, "Displays a visual representation of the two hidden node's decision weights.");
    UpdateDisplay();
    // The first control in the keyboard order has the focus when the window opens.
    Forward->setFocus();
}

TForm1::~TForm1() {
    // Stops a running survey before anything it reports to is gone.
    delete SurveyWindow1;
    SurveyWindow1 = nullptr;
    delete NetworkWindow1;
    NetworkWindow1 = nullptr;
    // Before anything of this window goes: the Working window is its child.
    delete working_;
    working_ = nullptr;
    if (Form1 == this) {
        Form1 = nullptr;
    }
}

void TForm1::BuildMenu() {
    File1 = menuBar()->addMenu(QStringLiteral("File"));
    File1->setObjectName(QStringLiteral("File1"));
    LoadWeights1 = File1->addAction(QStringLiteral("Load Configuration"));
    LoadWeights1->setObjectName(QStringLiteral("LoadWeights1"));
    LoadWeights1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    SaveWeights1 = File1->addAction(QStringLiteral("Save Configuration"));
    SaveWeights1->setObjectName(QStringLiteral("SaveWeights1"));
    SaveWeights1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    RandomizeWeights1 = File1->addAction(QStringLiteral("Randomize Weights"));
    RandomizeWeights1->setObjectName(QStringLiteral("RandomizeWeights1"));
    RandomizeWeights1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    Exit1 = File1->addAction(QStringLiteral("Exit"));
    Exit1->setObjectName(QStringLiteral("Exit1"));
    BuildEditMenu();
    // Everything beyond the trainer's own commands lives here, so that the
    // rest of the window stays as it always was.
    View1 = menuBar()->addMenu(QStringLiteral("View"));
    View1->setObjectName(QStringLiteral("View1"));
    BuildTrainingSetMenu();
    BuildWorkingItems();
    Network1 = new QAction(QStringLiteral("Network"), this);
    Network1->setObjectName(QStringLiteral("Network1"));
    View1->insertAction(Working1, Network1);
    Survey1 = new QAction(QStringLiteral("Survey..."), this);
    Survey1->setObjectName(QStringLiteral("Survey1"));
    View1->insertAction(TrainingSet1->menuAction(), Survey1);
    View1->insertSeparator(TrainingSet1->menuAction());
    // Help is a command of its own on the bar, with no submenu.
    Help1 = menuBar()->addAction(QStringLiteral("Help"));
    Help1->setObjectName(QStringLiteral("Help1"));
}

void TForm1::BuildTrainingSetMenu() {
    TrainingSet1 = View1->addMenu(QStringLiteral("Training Set"));
    TrainingSet1->setObjectName(QStringLiteral("TrainingSet1"));
    auto* group = new QActionGroup(this);
    group->setExclusive(true);
    for (const TruthTable& table : TruthTables()) {
        QAction* item = TrainingSet1->addAction(QString::fromUtf8(table.caption.data(), table.caption.size()));
        item->setObjectName(QStringLiteral("TrainingSet") + item->text());
        item->setCheckable(true);
        group->addAction(item);
        TrainingSetItems.push_back(item);
    }
    TrainingSet1->addSeparator();
    CustomSet1 = TrainingSet1->addAction(QStringLiteral("Custom..."));
    CustomSet1->setObjectName(QStringLiteral("CustomSet1"));
    CustomSet1->setCheckable(true);
    group->addAction(CustomSet1);

    // XOR, as the training button says from the start.
    customRows_ = trainingSet_.rows;
    trainingItem_ = TrainingSetItems.front();
    trainingItem_->setChecked(true);
}

void TForm1::BuildWorkingItems() {
    QAction* const below = TrainingSet1->menuAction();
    Working1 = new QAction(QStringLiteral("Working"), this);
    Working1->setObjectName(QStringLiteral("Working1"));
    // Clashes with neither the File menu's keys nor any standard key.
    Working1->setShortcut(QKeySequence(Qt::Key_F9));
    View1->insertAction(below, Working1);
    // Off at every start; it is not part of the configuration.
    SlowTraining1 = new QAction(QStringLiteral("Slow Training"), this);
    SlowTraining1->setObjectName(QStringLiteral("SlowTraining1"));
    SlowTraining1->setCheckable(true);
    SlowTraining1->setChecked(false);
    View1->insertAction(below, SlowTraining1);
}

namespace {

struct ShapePlace {
    TShape* TForm1::*member;
    const char* name;
    int left, top, width, height;
};
const ShapePlace kShapes[] = {
        {&TForm1::InputShape1, "InputShape1", 16, 72, 81, 73},  {&TForm1::InputShape2, "InputShape2", 24, 315, 73, 73},
        {&TForm1::Hidden1, "Hidden1", 288, 80, 105, 73},        {&TForm1::Hidden2, "Hidden2", 288, 312, 97, 81},
        {&TForm1::OutputNode, "OutputNode", 496, 176, 113, 81},
};

struct LabelPlace {
    QLabel* TForm1::*member;
    const char* name;
    int left, top, width;
    const char* caption;
    bool onCircle;  // black on the circle's white, and above it
};
const LabelPlace kLabels[] = {
        {&TForm1::Label1, "Label1", 272, 8, 67, "Learning Rate", false},
        {&TForm1::Label2, "Label2", 605, 70, 80, "Expected Output", false},
        {&TForm1::Label3, "Label3", 600, 184, 65, "Actual Output", false},
        {&TForm1::Label4, "Label4", 96, 80, 33, "Input 1", false},
        {&TForm1::Label5, "Label5", 104, 328, 33, "Input 2", false},
        {&TForm1::Label6, "Label6", 43, 93, 24, "Input", true},
        {&TForm1::Label7, "Label7", 45, 337, 24, "Input", true},
        {&TForm1::HiddenCaption3, "HiddenCaption3", 320, 96, 34, "Hidden", true},
        {&TForm1::Label8, "Label8", 334, 114, 6, "3", true},
        {&TForm1::Label9, "Label9", 317, 333, 34, "Hidden", true},
        {&TForm1::Label10, "Label10", 330, 352, 6, "4", true},
        {&TForm1::Label11, "Label11", 52, 112, 6, "1", true},
        {&TForm1::Label12, "Label12", 54, 356, 6, "2", true},
        {&TForm1::Label13, "Label13", 536, 192, 32, "Output", true},
        {&TForm1::Label14, "Label14", 547, 210, 6, "5", true},
        {&TForm1::Label15, "Label15", 286, 32, 52, "Momentum", false},
        {&TForm1::Label16, "Label16", 200, 77, 17, "W1", false},
        {&TForm1::Label17, "Label17", 202, 100, 17, "W2", false},
        {&TForm1::Label18, "Label18", 184, 325, 17, "W3", false},
        {&TForm1::Label19, "Label19", 187, 348, 17, "W4", false},
        {&TForm1::Label20, "Label20", 403, 172, 17, "W5", false},
        {&TForm1::Label21, "Label21", 401, 196, 17, "W6", false},
        {&TForm1::Label22, "Label22", 392, 88, 78, "Hidden Output 3", false},
        {&TForm1::Label23, "Label23", 384, 328, 78, "Hidden Output 4", false},
        {&TForm1::Label24, "Label24", 584, 144, 59, "Thresholded", false},
        {&TForm1::Label25, "Label25", 586, 160, 32, "Output", false},
        {&TForm1::Label26, "Label26", 194, 133, 24, "BW3", false},
        {&TForm1::Label27, "Label27", 181, 381, 24, "BW4", false},
        {&TForm1::Label28, "Label28", 395, 237, 24, "BW5", false},
        {&TForm1::Label29, "Label29", 400, 8, 47, "Bias Input", false},
};

}  // namespace

void TForm1::BuildControls(QWidget* client) {
    // In this order: a control built later lies above those built before.
    BuildShapes(client);
    BuildLabels(client);
    BuildDecisionGraph(client);
    BuildFields(client);
    BuildButtons(client);
    BuildBarsAndErrorGraph(client);
    // The circles' captions stay above the circles whatever was built later.
    for (const LabelPlace& l : kLabels) {
        if (l.onCircle) (this->*l.member)->raise();
    }
    SetKeyboardOrder();
}

void TForm1::BuildShapes(QWidget* client) {
    for (const ShapePlace& s : kShapes) {
        auto* shape = new TShape(ShapeKind::Circle, client);
        shape->setObjectName(QString::fromLatin1(s.name));
        shape->setGeometry(s.left, s.top, s.width, s.height);
        this->*s.member = shape;
    }
}

void TForm1::BuildLabels(QWidget* client) {
    QPalette onWhite = client->palette();
    onWhite.setColor(QPalette::WindowText, Qt::black);
    for (const LabelPlace& l : kLabels) {
        auto* label = new QLabel(QString::fromUtf8(l.caption), client);
        label->setObjectName(QString::fromLatin1(l.name));
        // A label sizes itself to its caption in the font actually used.
        const int width = std::max(l.width, label->fontMetrics().horizontalAdvance(label->text()));
        label->setGeometry(l.left, l.top, width, 13);
        // Clicks pass through to what lies below, as if the label were painted on.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (l.onCircle) label->setPalette(onWhite);
        this->*l.member = label;
    }
}

void TForm1::BuildDecisionGraph(QWidget* client) {
    NNGraph1 = new TNNGraph(client);
    NNGraph1->setObjectName(QStringLiteral("NNGraph1"));
    NNGraph1->setGeometry(488, 288, 185, 113);
    NNGraph1->setAccessibleName(QStringLiteral("Decision lines of the hidden nodes"));
    NNGraph1->SetYAxisLabel(QStringLiteral("Y"));
    NNGraph1->SetXAxisLabel(QStringLiteral("X"));
}

void TForm1::BuildFields(QWidget* client) {
    QPalette grey = client->palette();
    grey.setColor(QPalette::Base, clInactiveBorder);
    for (const FieldRow& row : Fields()) {
        auto* edit = new FieldEdit(client);
        edit->setObjectName(QString::fromLatin1(row.name));
        edit->setGeometry(row.left, row.top, row.width, 21);
        edit->setText(QString::fromUtf8(row.text));
        edit->setCursorPosition(0);
        edit->setAccessibleName(QString::fromUtf8(row.accessibleName));
        if (row.hint != nullptr) {
            SetHint(edit, row.hint);
        }
        if (row.ReadOnly()) {
            edit->setReadOnly(true);
            edit->setPalette(grey);
        }
        this->*row.control = edit;
    }
}

void TForm1::BuildButtons(QWidget* client) {
    const auto button = [client](const char* name, int left, int top, int width, const char* caption,
                                 const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(caption), client);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, top, width, 33);
        SetHint(b, hint);
        return b;
    };
    Forward = button("Forward", 8, 8, 73, "Forward", "Feed the inputs through the network to produce an output.");
    Back = button("Back", 88, 8, 73, "BackProp",
                  "Calculates how much each weight should be changed to move the actual output towards "
                  "the expected output, and applies these changes.");
    Cycle = button("Cycle", 176, 8, 73, "Cycle", "Runs a single Feed Forward/BackPropagation cycle.");
    DoIt = button("DoIt", 568, 8, 113, "Train XOR - 25K ",
                  "Trains the ANN with the standard XOR problem, using 25,000 cycles.");
}

void TForm1::BuildBarsAndErrorGraph(QWidget* client) {
    ProgressBar1 = new ProgressBar(client);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(24, 424, 673, 9);
    ProgressBar1->setRange(0, kSamplesPerRun);
    ProgressBar1->setValue(0);
    ProgressBar1->setAccessibleName(QStringLiteral("Training progress"));

    GroupBox1 = new QGroupBox(QStringLiteral("Error Graph"), client);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    GroupBox1->setGeometry(32, 153, 353, 155);
    PerformanceGraph1 = new TPerformanceGraph(GroupBox1);
    PerformanceGraph1->setObjectName(QStringLiteral("PerformanceGraph1"));
    PerformanceGraph1->setGeometry(3, 14, 346, 136);
    PerformanceGraph1->SetGradient(100);
    PerformanceGraph1->setAccessibleName(QStringLiteral("Error graph"));
    SetHint(PerformanceGraph1, "Displays a graph of the error between the Expected Outputs and the Actual Outputs.");

    ProgressBar2 = new ProgressBar(client);
    ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    ProgressBar2->setGeometry(24, 56, 673, 9);
    ProgressBar2->setRange(0, 100);
    ProgressBar2->setValue(0);
    ProgressBar2->setAccessibleName(QStringLiteral("Error level"));
}

void TForm1::SetKeyboardOrder() {
    // The bars and the group box take no focus.
    QWidget* const tabOrder[] = {Forward, Back,       LearningRateEB, IN1,        IN2,        W13,   W23,
                                 W14,     W24,        OUT3,           OUT4,       W35,        W45,   ExpectedOutputEB,
                                 OUT5,    Cycle,      DoIt,           MomentumEB, ThresOutEB, BW3EB, BW4EB,
                                 BW5EB,   BiasInputEB};
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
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

    for (const FieldRow& row : Fields()) {
        if (!row.ReadOnly()) {
            connect(this->*row.control, &FieldEdit::Exit, this, guard(row.leave));
        }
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

void TForm1::CommitField(FieldEdit* TForm1::*control) {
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

void TForm1::W13Exit() { CommitField(&TForm1::W13); }
void TForm1::W23Exit() { CommitField(&TForm1::W23); }
void TForm1::W14Exit() { CommitField(&TForm1::W14); }
void TForm1::W24Exit() { CommitField(&TForm1::W24); }
void TForm1::W35Exit() { CommitField(&TForm1::W35); }
void TForm1::W45Exit() { CommitField(&TForm1::W45); }
void TForm1::BW3EBExit() { CommitField(&TForm1::BW3EB); }
void TForm1::BW4EBExit() { CommitField(&TForm1::BW4EB); }
void TForm1::BW5EBExit() { CommitField(&TForm1::BW5EB); }
void TForm1::IN1Exit() { CommitField(&TForm1::IN1); }
void TForm1::IN2Exit() { CommitField(&TForm1::IN2); }
void TForm1::ExpectedOutputEBExit() { CommitField(&TForm1::ExpectedOutputEB); }
void TForm1::LearningRateEBExit() { CommitField(&TForm1::LearningRateEB); }
void TForm1::MomentumEBExit() { CommitField(&TForm1::MomentumEB); }
void TForm1::BiasInputEBExit() { CommitField(&TForm1::BiasInputEB); }

void TForm1::ForwardClick() { RunStep("forward", std::nullopt); }

void TForm1::BackClick() { RunStep("backprop", std::nullopt); }

void TForm1::CycleClick() { RunStep("cycle", std::nullopt); }

void TForm1::RunStep(std::string_view asked, const std::optional<XorPattern>& row) {
    // The last command keeps the name as a view: one of the literals, never the caller's text.
    const std::string_view command = asked == "forward" ? "forward" : asked == "backprop" ? "backprop" : "cycle";
    const QString name = command == "forward"    ? QStringLiteral("Forward")
                         : command == "backprop" ? QStringLiteral("BackProp")
                                                 : QStringLiteral("Cycle");
    steps_->Run(name, StepRecorder::Kind::Command, [this, command, &row] {
        if (row) {
            Network.Input1 = row->Input1;
            Network.Input2 = row->Input2;
            Network.ExpectedOutput = row->ExpectedOutput;
        }
        RunTraced(command, [this, command](Trace& trace) {
            if (command == "forward") {
                FeedForward(Network, trace);
            } else if (command == "backprop") {
                BackProp(Network, trace);
            } else {
                korvel::Cycle(
                    Network,
                    [this](int errorPoint) {
                        PerformanceGraph1->DataPoint(clAqua, errorPoint);
                        PerformanceGraph1->Update();
                    },
                    trace);
            }
            UpdateDisplay();
        });
    });
}

void TForm1::DoItClick() {
    const QString step = QStringLiteral("Train %1").arg(QString::fromStdString(trainingSet_.caption));
    steps_->Run(step, StepRecorder::Kind::Command, [this] {
        runStart_ = std::chrono::steady_clock::now();
        reportsInRun_ = 0;
        runClassifier_ = RunClassifier();
        lastRun_.reset();
        const auto train = [this](auto&&... trace) {
            try {
                TrainRows(Network, RandomGenerator, *this, trainingSet_.rows, trace...);
            } catch (const std::exception& error) {
                const QString message = ErrorMessage(error);
                EndRun(&message);
                throw;
            } catch (...) {
                const QString message = QStringLiteral("External exception");
                EndRun(&message);
                throw;
            }
            EndRun(nullptr);
        };
        if (working_ != nullptr && working_->isVisible()) {
            RunTraced("train", [&train](Trace& trace) { train(trace); });
            return;
        }
        // Nobody is looking, so nothing is recorded: the run is the bare one.
        last_.Begin("train", trainingSet_.caption, false);
        emit face_->CommandTraced();
        train();
    });
}

void TForm1::EndRun(const QString* error) {
    if (error != nullptr) {
        runClassifier_.Stop(error->toStdString());
        lastRun_ = FinishedRun{runClassifier_.Verdict(), Network, trainingSet_};
        // A run that fails leaves the fields as they were, as every command
        // does; the verdict is told as the end of a command. A traced run is
        // told so by RunTraced.
        if (!last_.recorded) {
            last_.error = *error;
            emit face_->CommandTraced();
        }
        return;
    }
    lastRun_ = FinishedRun{runClassifier_.Verdict(), Network, trainingSet_};
    // The last report comes 53 samples before the end; without this the
    // fields and the decision lines would go on showing weights the network
    // no longer has. The error graph and the error-level bar keep the last
    // report, and the progress bar has emptied already.
    UpdateDisplay();
}

std::optional<RunVerdict> TForm1::LastRunVerdict() const {
    if (!lastRun_) return std::nullopt;
    // What the run did says nothing of the rows of another set.
    if (!(lastRun_->set == trainingSet_)) return std::nullopt;
    const NetworkState& left = lastRun_->record;
    // Bits, not values: a weight edited to the same number keeps the verdict, any other change ends it.
    const auto same = [&](float NetworkState::*value) {
        return std::memcmp(&(left.*value), &(Network.*value), sizeof(float)) == 0;
    };
    for (const TrainableWeight& weight : kTrainableWeights) {
        if (!same(weight.weight.field)) return std::nullopt;
    }
    if (!same(&NetworkState::BiasInput)) return std::nullopt;
    return lastRun_->verdict;
}

void TForm1::RunTraced(std::string_view command, const std::function<void(Trace&)>& run) {
    last_.Begin(command, trainingSet_.caption, true);
    try {
        run(last_.trace);
    } catch (const std::exception& error) {
        last_.error = ErrorMessage(error);
        emit face_->CommandTraced();
        throw;
    } catch (...) {
        last_.error = QStringLiteral("External exception");
        emit face_->CommandTraced();
        throw;
    }
    emit face_->CommandTraced();
}

void TForm1::Working1Click() {
    if (working_ == nullptr) {
        working_ = new TWorkingForm(*face_);
    }
    working_->Open();
}

void TForm1::SetSlowTrainingDuration(std::chrono::steady_clock::duration duration) { slowDuration_ = duration; }

void TForm1::PaceSlowTraining() {
    // Against the run's start, not the last report, so the reports stay
    // evenly spread however long each one took to draw. Sleeping, not
    // running the event loop: input waits as in a normal run.
    ++reportsInRun_;
    std::this_thread::sleep_until(runStart_ + slowDuration_ * reportsInRun_ / kReportsPerRun);
}

void TForm1::ChooseTrainingSet(TrainingSet set, QAction* item) {
    const QString step = QStringLiteral("Training Set %1").arg(QString::fromStdString(set.caption));
    // The set chosen again is no step.
    steps_->Run(step, StepRecorder::Kind::Change, [&] { ShowTrainingSet(std::move(set), item); });
}

void TForm1::ShowTrainingSet(TrainingSet set, QAction* item) {
    trainingSet_ = std::move(set);
    trainingItem_ = item;
    item->setChecked(true);
    const QString caption = QString::fromStdString(trainingSet_.caption);
    // The trailing space is the button's own, kept for every set.
    DoIt->setText(QStringLiteral("Train %1 - 25K ").arg(caption));
    if (standardTrainingHint_.isEmpty()) standardTrainingHint_ = DoIt->toolTip();
    DoIt->setToolTip(
        item == TrainingSetItems.front()
            ? standardTrainingHint_
            : QStringLiteral("Trains the ANN with the %1 rows of View > Training Set, using 25,000 cycles.")
                  .arg(caption));
    emit face_->TrainingSetChanged();
}

void TForm1::ChooseCustomRows(std::vector<XorPattern> rows) {
    customRows_ = rows;
    ChooseTrainingSet({std::string(kCustomSetName), "Custom", std::move(rows)}, CustomSet1);
}

void TForm1::TrainingSetClick(std::size_t table) { ChooseTrainingSet(SetOf(TruthTables()[table]), TrainingSetItems[table]); }

void TForm1::UseTrainingSet(const TrainingSet& set) {
    const std::span<const TruthTable> tables = TruthTables();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].name == set.name) {
            TrainingSetClick(i);
            return;
        }
    }
    ChooseCustomRows(set.rows);
}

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
    const std::optional<std::vector<XorPattern>> rows = rowsEditor_(this, customRows_);
    if (!rows) {
        // Cancelled: the set chosen before stays chosen, and its item checked.
        trainingItem_->setChecked(true);
        return;
    }
    ChooseCustomRows(*rows);
}

void TForm1::Network1Click() {
    // Made on first use, as the survey window is.
    if (NetworkWindow1 == nullptr) NetworkWindow1 = new NetworkWindow(*face_);
    NetworkWindow1->Open();
}

void TForm1::Survey1Click() {
    // Made on first use: most sessions never open it, and start-up stays as fast.
    if (SurveyWindow1 == nullptr) SurveyWindow1 = new SurveyWindow(*face_);
    SurveyWindow1->show();
    SurveyWindow1->raise();
    SurveyWindow1->activateWindow();
}

void TForm1::SetRowsEditor(RowsEditor editor) { rowsEditor_.Set(std::move(editor)); }

void TForm1::Report(const TrainingReport& report) {
    runClassifier_.Report(report.SampleIndex, report.ErrorSum);
    ProgressBar1->SetPosition(report.SampleIndex);

    // Truncated first, then scaled: the points are 0, 4, 8, ... The graph
    // takes 32-bit values; a point beyond them is refused like any other
    // conversion out of range, never wrapped into a wrong one.
    const std::int64_t truncated = TruncToInt64(report.ErrorSum);
    if (truncated > INT32_MAX / 4 || truncated < INT32_MIN / 4) {
        throw EInvalidOp();
    }
    PerformanceGraph1->DataPoint(clAqua, static_cast<std::int32_t>(4 * truncated));
    PerformanceGraph1->Update();

    // The bar shows a level above its maximum as full.
    const std::int64_t level = TruncToInt64(static_cast<long double>(5) * report.ErrorSum);
    ProgressBar2->SetPosition(static_cast<int>(std::clamp<std::int64_t>(level, 0, 100)));

    UpdateDisplay();
    if (SlowTraining1->isChecked()) {
        PaceSlowTraining();
    }
}

void TForm1::Finished() { ProgressBar1->SetPosition(0); }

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

void TForm1::BuildEditMenu() {
    undoStack_ = new QUndoStack(this);
    steps_ = std::make_unique<StepRecorder>(
        *undoStack_, [this] { return Snapshot(); },
        [this](const TrainerSnapshot& state) { Guarded([&] { Restore(state); }); });
    Edit1 = menuBar()->addMenu(QStringLiteral("Edit"));
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // Both name the step they would undo or do again, and are disabled when
    // there is none.
    Undo1 = undoStack_->createUndoAction(this);
    Undo1->setObjectName(QStringLiteral("Undo1"));
    Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    Edit1->addAction(Undo1);
    Redo1 = undoStack_->createRedoAction(this);
    Redo1->setObjectName(QStringLiteral("Redo1"));
    Redo1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    Edit1->addAction(Redo1);
    Edit1->addSeparator();
    StartValues1 = Edit1->addAction(QStringLiteral("Start Values"));
    StartValues1->setObjectName(QStringLiteral("StartValues1"));
    connect(StartValues1, &QAction::triggered, this, [this] { Guarded([this] { StartValues1Click(); }); });
}

TrainerSnapshot TForm1::Snapshot() const {
    return {Network, std::make_shared<const Random>(RandomGenerator), trainingSet_};
}

void TForm1::Restore(const TrainerSnapshot& state) {
    Network = state.record;
    RandomGenerator = *state.generator;
    if (!(state.set == trainingSet_)) UseTrainingSet(state.set);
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
    if (const std::optional<QSize> client = ClientSizeForOuterSize(QSize(kOuterWidth, kOuterHeight), frame)) {
        resize(*client);
    }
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
