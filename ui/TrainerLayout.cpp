/*
 * Builds the trainer's window out of constant tables of fields, circles and labels, whose rows
 * hold a place and a pointer to the TrainerUi member that receives the control. BuildTrainerLayout
 * sets the window's font, puts a scrolling client area in it, has BuildControls fill that area,
 * and then measures the result for the smallest client size. The steps depend on each other:
 * controls take their font from the window, stacking follows the order of building, and the
 * keyboard order needs the controls it links to exist. Qt's parents own the widgets; TrainerUi
 * only points at them.
 */
#include "ui/TrainerLayout.h"

#include <algorithm>

#include <QGroupBox>
#include <QLabel>
#include <QMainWindow>
#include <QPalette>
#include <QPushButton>
#include <QScrollArea>

#include "engine/Topology.h"
#include "engine/Training.h"
#include "ui/FieldEdit.h"
#include "ui/ProgressBar.h"
#include "widgets/DesignedFont.h"
#include "widgets/Nngraph.h"
#include "widgets/PerformanceGraph.h"
#include "widgets/Shape.h"

namespace korvel {

namespace {

constexpr int kHintDisplayMs = 2500;

// The read-only fields' grey of the standard scheme.
const QColor clInactiveBorder(212, 208, 200);

using N = NetworkState;

// How a screen reader names a node: "input 1", "bias input", "hidden node 3".
QString NodeWords(const TopologyNode& node) {
    switch (node.id) {
        case Node::Bias:
            return QStringLiteral("bias input");
        case Node::Input1:
        case Node::Input2:
            return QStringLiteral("input %1").arg(node.number);
        case Node::Hidden3:
        case Node::Hidden4:
            return QStringLiteral("hidden node %1").arg(node.number);
        case Node::Output5:
            return QStringLiteral("output node %1").arg(node.number);
    }
    return QString();
}

QString Words(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// In the order UpdateDisplay writes them; a repaint at once ends each group.
constexpr TrainerField kFields[] = {
    {&TrainerUi::W13, "W13", &N::Weight1, false, true, 224, 72, 73, "0", "Weight on link from Input 1", nullptr, false},
    {&TrainerUi::W23, "W23", &N::Weight2, false, true, 224, 96, 73, "0", "Weight on link from Input 2", nullptr, false},
    {&TrainerUi::W14, "W14", &N::Weight3, false, true, 208, 320, 81, "0", "Weight on link from Input 1", nullptr,
     false},
    {&TrainerUi::W24, "W24", &N::Weight4, false, true, 208, 344, 81, "0", "Weight on link from Input 2", nullptr,
     false},
    {&TrainerUi::W35, "W35", &N::Weight5, false, true, 424, 168, 81, "0", "Weight on link from Hidden Node 3", nullptr,
     false},
    {&TrainerUi::W45, "W45", &N::Weight6, false, true, 424, 192, 81, "0", "Weight on link from Hidden Node 4", nullptr,
     false},
    {&TrainerUi::IN1, "IN1", &N::Input1, false, true, 96, 96, 65, "0", nullptr, nullptr, false},
    {&TrainerUi::IN2, "IN2", &N::Input2, false, true, 104, 344, 65, "0", nullptr, nullptr, false},
    {&TrainerUi::OUT3, "OUT3", &N::Output3, false, false, 392, 104, 73, "0", nullptr, nullptr, false},
    {&TrainerUi::OUT4, "OUT4", &N::Output4, false, false, 384, 344, 73, "0", nullptr, nullptr, false},
    {&TrainerUi::OUT5, "OUT5", &N::Output5, false, false, 600, 208, 73, "0",
     "This is the actual output produced by feeding the inputs through the ANN.", "Actual output", true},
    {&TrainerUi::BW3EB, "BW3EB", &N::BiasWeight3, false, true, 224, 128, 73, "0", "Weight on link from Bias Input",
     nullptr, false},
    {&TrainerUi::BW4EB, "BW4EB", &N::BiasWeight4, false, true, 208, 376, 81, "0", "Weight on link from Bias Input",
     nullptr, false},
    {&TrainerUi::BW5EB, "BW5EB", &N::BiasWeight5, false, true, 424, 232, 81, "0", "Weight on link from Bias Input",
     nullptr, true},
    {&TrainerUi::LearningRateEB, "LearningRateEB", &N::LearningRate, false, true, 344, 4, 33, "0.1",
     "Determines how much the weights are adjusted each cycle, larger values usually mean faster "
     "training times, but if the value is too large problems can result.",
     "Learning rate", false},
    {&TrainerUi::ExpectedOutputEB, "ExpectedOutputEB", &N::ExpectedOutput, false, true, 600, 88, 73, "",
     "The output you would like as a result of the two inputs.", "Expected output", true},
    {&TrainerUi::MomentumEB, "MomentumEB", &N::Momentum, false, true, 345, 29, 32, "0.3",
     "How much of the weight deltas from the last cycle are included in this cycle.", "Momentum", false},
    {&TrainerUi::BiasInputEB, "BiasInputEB", &N::BiasInput, false, true, 456, 8, 33, "1.0",
     "The input value introduced to all nodes through their respective Bias Weights.", "Bias input", false},
    {&TrainerUi::ThresOutEB, "ThresOutEB", &N::Output5, true, false, 648, 152, 25, " ", nullptr, "Thresholded output",
     true},
};

struct ShapePlace {
    TShape* TrainerUi::*member;
    const char* name;
    int left, top, width, height;
};
const ShapePlace kShapes[] = {
    {&TrainerUi::InputShape1, "InputShape1", 16, 72, 81, 73},
    {&TrainerUi::InputShape2, "InputShape2", 24, 315, 73, 73},
    {&TrainerUi::Hidden1, "Hidden1", 288, 80, 105, 73},
    {&TrainerUi::Hidden2, "Hidden2", 288, 312, 97, 81},
    {&TrainerUi::OutputNode, "OutputNode", 496, 176, 113, 81},
};

// The width is a least width, and the height is 13 for all. A caption marked onCircle is placed by
// hand inside a circle of kShapes: Label6 spans 43 to 67 across and 93 to 106 down, within
// InputShape1's 16 to 97 and 72 to 145. Moving a circle therefore means moving its captions too.
struct LabelPlace {
    QLabel* TrainerUi::*member;
    const char* name;
    int left, top, width;
    const char* caption;
    bool onCircle;  // black on the circle's white, and above it
};
const LabelPlace kLabels[] = {
    {&TrainerUi::Label1, "Label1", 272, 8, 67, "Learning Rate", false},
    {&TrainerUi::Label2, "Label2", 605, 70, 80, "Expected Output", false},
    {&TrainerUi::Label3, "Label3", 600, 184, 65, "Actual Output", false},
    {&TrainerUi::Label4, "Label4", 96, 80, 33, "Input 1", false},
    {&TrainerUi::Label5, "Label5", 104, 328, 33, "Input 2", false},
    {&TrainerUi::Label6, "Label6", 43, 93, 24, "Input", true},
    {&TrainerUi::Label7, "Label7", 45, 337, 24, "Input", true},
    {&TrainerUi::HiddenCaption3, "HiddenCaption3", 320, 96, 34, "Hidden", true},
    {&TrainerUi::Label8, "Label8", 334, 114, 6, "3", true},
    {&TrainerUi::Label9, "Label9", 317, 333, 34, "Hidden", true},
    {&TrainerUi::Label10, "Label10", 330, 352, 6, "4", true},
    {&TrainerUi::Label11, "Label11", 52, 112, 6, "1", true},
    {&TrainerUi::Label12, "Label12", 54, 356, 6, "2", true},
    {&TrainerUi::Label13, "Label13", 536, 192, 32, "Output", true},
    {&TrainerUi::Label14, "Label14", 547, 210, 6, "5", true},
    {&TrainerUi::Label15, "Label15", 286, 32, 52, "Momentum", false},
    {&TrainerUi::Label16, "Label16", 200, 77, 17, "W1", false},
    {&TrainerUi::Label17, "Label17", 202, 100, 17, "W2", false},
    {&TrainerUi::Label18, "Label18", 184, 325, 17, "W3", false},
    {&TrainerUi::Label19, "Label19", 187, 348, 17, "W4", false},
    {&TrainerUi::Label20, "Label20", 403, 172, 17, "W5", false},
    {&TrainerUi::Label21, "Label21", 401, 196, 17, "W6", false},
    {&TrainerUi::Label22, "Label22", 392, 88, 78, "Hidden Output 3", false},
    {&TrainerUi::Label23, "Label23", 384, 328, 78, "Hidden Output 4", false},
    {&TrainerUi::Label24, "Label24", 584, 144, 59, "Thresholded", false},
    {&TrainerUi::Label25, "Label25", 586, 160, 32, "Output", false},
    {&TrainerUi::Label26, "Label26", 194, 133, 24, "BW3", false},
    {&TrainerUi::Label27, "Label27", 181, 381, 24, "BW4", false},
    {&TrainerUi::Label28, "Label28", 395, 237, 24, "BW5", false},
    {&TrainerUi::Label29, "Label29", 400, 8, 47, "Bias Input", false},
};

}  // namespace

// The span refers to an array with static lifetime, so callers may keep it. Its order matters to
// them: a row's repaintAfter covers the rows written before it.
std::span<const TrainerField> TrainerFields() { return kFields; }

namespace {

void BuildShapes(TrainerUi& ui, QWidget* client) {
    for (const ShapePlace& s : kShapes) {
        auto* shape = new TShape(ShapeKind::Circle, client);
        shape->setObjectName(QString::fromLatin1(s.name));
        shape->setGeometry(s.left, s.top, s.width, s.height);
        ui.*s.member = shape;
    }
}

void BuildLabels(TrainerUi& ui, QWidget* client) {
    QPalette onWhite = client->palette();
    onWhite.setColor(QPalette::WindowText, Qt::black);
    for (const LabelPlace& l : kLabels) {
        auto* label = new QLabel(QString::fromUtf8(l.caption), client);
        label->setObjectName(QString::fromLatin1(l.name));
        // A label sizes itself to its caption in the font actually used.
        const int width = std::max(l.width, label->fontMetrics().horizontalAdvance(label->text()));
        // The height stays 13 whatever the font; only the width adapts. A caption 40 pixels wide
        // in the font used gets 40 in Label4's place of 33, while one 30 wide keeps the 33.
        label->setGeometry(l.left, l.top, width, 13);
        // Clicks pass through to what lies below, as if the label were painted on.
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (l.onCircle) label->setPalette(onWhite);
        ui.*l.member = label;
    }
}

void BuildDecisionGraph(TrainerUi& ui, QWidget* client) {
    ui.NNGraph1 = new TNNGraph(client);
    ui.NNGraph1->setObjectName(QStringLiteral("NNGraph1"));
    ui.NNGraph1->setGeometry(488, 288, 185, 113);
    ui.NNGraph1->setAccessibleName(QStringLiteral("Decision lines of the hidden nodes"));
    ui.NNGraph1->SetYAxisLabel(QStringLiteral("Y"));
    ui.NNGraph1->SetXAxisLabel(QStringLiteral("X"));
}

void BuildFields(TrainerUi& ui, QWidget* client) {
    QPalette grey = client->palette();
    grey.setColor(QPalette::Base, clInactiveBorder);
    for (const TrainerField& row : kFields) {
        auto* edit = new FieldEdit(client);
        edit->setObjectName(QString::fromLatin1(row.name));
        edit->setGeometry(row.left, row.top, row.width, 21);
        edit->setText(QString::fromUtf8(row.text));
        // setText leaves the cursor at the end, which would scroll a text wider than the field so
        // that its first digits are hidden.
        edit->setCursorPosition(0);
        edit->setAccessibleName(FieldAccessibleName(row));
        if (row.hint != nullptr) {
            SetHint(edit, row.hint);
        }
        if (row.ReadOnly()) {
            // Read-only, not disabled: the user can still tab to OUT3, OUT4, OUT5 and ThresOutEB
            // and copy their text. The grey tells them from the fields that take typing.
            edit->setReadOnly(true);
            edit->setPalette(grey);
        }
        ui.*row.control = edit;
    }
}

void BuildButtons(TrainerUi& ui, QWidget* client) {
    const auto button = [client](const char* name, int left, int top, int width, const char* caption,
                                 const char* hint) {
        auto* b = new QPushButton(QString::fromUtf8(caption), client);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(left, top, width, 33);
        SetHint(b, hint);
        return b;
    };
    ui.Forward = button("Forward", 8, 8, 73, "Forward", "Feed the inputs through the network to produce an output.");
    ui.Back = button("Back", 88, 8, 73, "BackProp",
                     "Calculates how much each weight should be changed to move the actual output towards "
                     "the expected output, and applies these changes.");
    ui.Cycle = button("Cycle", 176, 8, 73, "Cycle", "Runs a single Feed Forward/BackPropagation cycle.");
    // Caption and hint are those of the first training set. TrainingSetChoice::Choose rebuilds the
    // caption in this same form, and on its first call reads this hint back to restore it later,
    // so a change to either text here needs a look there.
    ui.DoIt = button("DoIt", 568, 8, 113, "Train XOR - 25K ",
                     "Trains the ANN with the standard XOR problem, using 25,000 cycles.");
}

void BuildBarsAndErrorGraph(TrainerUi& ui, QWidget* client) {
    ui.ProgressBar1 = new ProgressBar(client);
    ui.ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ui.ProgressBar1->setGeometry(24, 424, 673, 9);
    ui.ProgressBar1->setRange(0, kSamplesPerRun);
    ui.ProgressBar1->setValue(0);
    ui.ProgressBar1->setAccessibleName(QStringLiteral("Training progress"));

    ui.GroupBox1 = new QGroupBox(QStringLiteral("Error Graph"), client);
    ui.GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    // The box fills the gap between the hidden nodes: Hidden1 ends at 80 + 73 = 153, where the box
    // begins, and the box ends at 153 + 155 = 308, four pixels above Hidden2. Growing it up or
    // further down would cover them, as it is built after the circles.
    ui.GroupBox1->setGeometry(32, 153, 353, 155);
    ui.PerformanceGraph1 = new TPerformanceGraph(ui.GroupBox1);
    ui.PerformanceGraph1->setObjectName(QStringLiteral("PerformanceGraph1"));
    // Relative to the group box, not the client: in the client the graph starts at 32 + 3 = 35
    // across and 153 + 14 = 167 down. The 14 pixels at the top leave room for the box's title.
    ui.PerformanceGraph1->setGeometry(3, 14, 346, 136);
    ui.PerformanceGraph1->SetGradient(100);
    ui.PerformanceGraph1->setAccessibleName(QStringLiteral("Error graph"));
    SetHint(ui.PerformanceGraph1, "Displays a graph of the error between the Expected Outputs and the Actual Outputs.");

    ui.ProgressBar2 = new ProgressBar(client);
    ui.ProgressBar2->setObjectName(QStringLiteral("ProgressBar2"));
    ui.ProgressBar2->setGeometry(24, 56, 673, 9);
    ui.ProgressBar2->setRange(0, 100);
    ui.ProgressBar2->setValue(0);
    ui.ProgressBar2->setAccessibleName(QStringLiteral("Error level"));
}

void SetKeyboardOrder(TrainerUi& ui) {
    // The bars and the group box take no focus.
    QWidget* const tabOrder[] = {
        ui.Forward, ui.Back,       ui.LearningRateEB, ui.IN1,        ui.IN2,        ui.W13,   ui.W23,
        ui.W14,     ui.W24,        ui.OUT3,           ui.OUT4,       ui.W35,        ui.W45,   ui.ExpectedOutputEB,
        ui.OUT5,    ui.Cycle,      ui.DoIt,           ui.MomentumEB, ui.ThresOutEB, ui.BW3EB, ui.BW4EB,
        ui.BW5EB,   ui.BiasInputEB};
    // setTabOrder puts its second widget right after its first, so the chain is linked from front
    // to back; the 23 controls take 22 calls. Without it Tab would follow the order of building,
    // the fields before the buttons. A field added to kFields, or a new button, has to be entered
    // in the list too, or it gets no deliberate place in the sequence.
    for (std::size_t i = 1; i < std::size(tabOrder); ++i) {
        QWidget::setTabOrder(tabOrder[i - 1], tabOrder[i]);
    }
}

void BuildControls(TrainerUi& ui, QWidget* client) {
    // In this order: a control built later lies above those built before.
    BuildShapes(ui, client);
    BuildLabels(ui, client);
    BuildDecisionGraph(ui, client);
    BuildFields(ui, client);
    BuildButtons(ui, client);
    BuildBarsAndErrorGraph(ui, client);
    // The circles' captions stay above the circles whatever was built later.
    for (const LabelPlace& l : kLabels) {
        // raise() lifts a label above all its siblings, fields and buttons included. That costs no
        // clicks, because BuildLabels made the labels transparent to the mouse.
        if (l.onCircle) (ui.*l.member)->raise();
    }
    SetKeyboardOrder(ui);
}

}  // namespace

// Tries three sources in turn: the table's own name, then the link whose weight the field shows,
// then the node whose output it shows. OUT5 and ThresOutEB both show Output5, so the node would
// give them one name; their own names keep them apart. A new field whose value is neither a weight
// nor a node's output needs a name in kFields, or the screen reader gets an empty one.
QString FieldAccessibleName(const TrainerField& field) {
    if (field.accessibleName != nullptr) return QString::fromUtf8(field.accessibleName);
    for (const TopologyLink& link : kLinks) {
        // Compares pointers to members, that is, which value of the network is meant, not the
        // numbers stored in it.
        if (link.weight != field.value) continue;
        const bool bias = link.from == Node::Bias;
        // One arg call with four texts replaces the markers in a single pass, so a percent sign
        // inside a name is not taken for another marker. For BW3EB the link starts at the bias
        // node, which gives a name beginning "Bias weight" and ending "(bias input to hidden node
        // 3)".
        return QStringLiteral("%1 %2 (%3 to %4)")
            .arg(bias ? QStringLiteral("Bias weight") : QStringLiteral("Weight"), Words(link.shortName),
                 NodeWords(NodeOf(link.from)), NodeWords(NodeOf(link.to)));
    }
    for (const TopologyNode& node : kNodes) {
        if (node.output != field.value) continue;
        if (node.errorTerm.empty()) return Words(node.name);  // an input
        return QStringLiteral("Output of %1").arg(NodeWords(node));
    }
    return QString();
}

void SetHint(QWidget* widget, const char* hint) {
    widget->setToolTip(QString::fromUtf8(hint));
    widget->setToolTipDuration(kHintDisplayMs);
}

// 8 points at 96 dpi are 8 * 96 / 72 = 10.67 pixels, rounded to the 11 given here.
QFont TrainerFont() {
    // The layout was drawn for this face at 8 points, 96 dpi.
    return DesignedFont(QStringLiteral("MS Sans Serif"), 11);
}

void BuildTrainerLayout(QMainWindow& window, TrainerUi& ui) {
    window.setObjectName(QStringLiteral("Form1"));
    window.setWindowTitle(QStringLiteral("Korvel"));
    // Set before any control is made: labels measure their captions while being built, and need
    // the font they will be shown in.
    window.setFont(TrainerFont());
    window.move(218, 120);
    window.resize(kTrainerOuterWidth, kTrainerOuterHeight);

    // A window made smaller than its controls scrolls them, as every form of
    // the platform does; at the designed size the scroll area shows nothing
    // of its own: no frame, and no bars while the controls fit.
    ui.ScrollBox = new QScrollArea(&window);
    ui.ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ui.ScrollBox->setFrameShape(QFrame::NoFrame);
    // The area then sizes the client itself, stretching it to the view but not below the client's
    // minimum size; that minimum, set at the end, is what makes the bars appear.
    ui.ScrollBox->setWidgetResizable(true);
    ui.ScrollBox->setFocusPolicy(Qt::NoFocus);  // the keyboard walks the controls, not the area
    ui.ClientArea = new QWidget;
    ui.ClientArea->setObjectName(QStringLiteral("ClientArea"));
    ui.ScrollBox->setWidget(ui.ClientArea);
    window.setCentralWidget(ui.ScrollBox);
    // The client already stands inside the window here, so the controls inherit the window's font
    // as they are made.
    BuildControls(ui, ui.ClientArea);
    // The client grows with the window and shrinks down to its controls, with
    // the margin at the right and bottom that they have at the left and top.
    const QRect controls = ui.ClientArea->childrenRect();
    // QRect's right() and bottom() name the last pixel inside, hence the + 1. By the tables
    // ProgressBar1 reaches furthest, to 696 and 432, while Forward starts at 8 across and
    // LearningRateEB at 4 down. That gives 696 + 1 + 8 = 705 by 432 + 1 + 4 = 437; a label widened
    // beyond the bar's right end makes it wider.
    ui.ClientArea->setMinimumSize(controls.right() + 1 + controls.left(), controls.bottom() + 1 + controls.top());
    SetHint(ui.NNGraph1, "Displays a visual representation of the two hidden node's decision weights.");
}

}  // namespace korvel
