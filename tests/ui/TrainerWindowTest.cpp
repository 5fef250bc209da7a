// The trainer window driven as a person does: clicks, typing, Tab and the
// menu shortcuts, then reading what the fields, bars and graphs show.
#include <QStatusBar>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>

#include <array>
#include <cfloat>
#include <climits>
#include <cstring>
#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>

#include "engine/Network.h"
#include "engine/Training.h"
#include "ui/FieldEdit.h"
#include "text/FieldNumber.h"
#include "ui/ProgressBar.h"
#include "ui/Unit1.h"
#include "widgets/Nngraph.h"
#include "widgets/PerformanceGraph.h"
#include "widgets/Shape.h"
#include "tests/ui/WindowDriver.h"

namespace korvel {
namespace {

using testing::Click;
using testing::ErrorCapture;
using testing::PressKey;
using testing::Text;
using testing::TypeInto;

// Expected texts pass through the field formatter here, so a test that compares them checks which
// value a field shows and not how a number is written. The texts spelled out by hand, such as
// "0.6038", pin the formatting itself.
std::string Format(float value) { return FormatFieldNumber(value); }

// Fixture for one shown trainer window. The base class supplies form; the members here are built
// after that base and destroyed before it, so each test gets a fresh error list and a fresh
// folder. Tests read the global Network directly to tell what was stored from what is merely
// displayed.
class TrainerWindow : public testing::ShownTrainer {
protected:
    // Every field's text, by field name, to compare the whole window at once.
    std::map<std::string, std::string> FieldTexts() const {
        // Keyed by object name, so two fields that shared a name would collapse into one entry and
        // the comparison with a full expected map would fail. A field added to the window also has
        // to be added to those maps.
        std::map<std::string, std::string> texts;
        for (const FieldEdit* field : form->findChildren<FieldEdit*>()) {
            texts[field->objectName().toStdString()] = Text(field);
        }
        return texts;
    }

    // Builds a path inside the temporary folder without creating anything, which is why a test can
    // use it for a file that must be missing.
    QString TempPath(const char* name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Answers both the save and the load question with the same path, since the dialog kind is
    // ignored. The path is captured by value because the chooser outlives this call.
    void ChooseFile(const QString& path) {
        form->SetFileChooser([path](QWidget*, FileDialogKind) { return path; });
    }

    // A file that cannot be opened gives an empty string and no failure of its own, so callers
    // have to compare the contents with something that is not empty.
    static std::string ReadFile(const QString& path) {
        std::ifstream in(QFile::encodeName(path).toStdString());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // Collects the errors the window raises, in order. A test that provokes one on purpose clears
    // the list before checking that a later step raises none.
    ErrorCapture capture;
    // The folder and its files are removed when the fixture goes, so tests may reuse file names
    // without meeting each other's files.
    QTemporaryDir dir;
};

TEST_F(TrainerWindow, StartsWithTheStartValuesAndTheFocusOnForward) {
    // The whole window is compared as one map, so a missing, extra or renamed field fails here as
    // well as a wrong start value. ThresOutEB reads "0" because the start output 0 lies below the
    // lower threshold.
    const std::map<std::string, std::string> expected = {
        {"W13", "0.6038"},
        {"W23", "0.312"},
        {"W14", "0.21423"},
        {"W24", "0.852"},
        {"W35", "0.333"},
        {"W45", "0.9872"},
        {"BW3EB", "0.23"},
        {"BW4EB", "0.9832"},
        {"BW5EB", "0.132"},
        {"IN1", "0"},
        {"IN2", "0"},
        {"OUT3", "0"},
        {"OUT4", "0"},
        {"OUT5", "0"},
        {"ExpectedOutputEB", "0"},
        {"LearningRateEB", "0.1"},
        {"MomentumEB", "0.3"},
        {"BiasInputEB", "1"},
        {"ThresOutEB", "0"},
    };
    EXPECT_EQ(FieldTexts(), expected);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Korvel"));
    EXPECT_EQ(QApplication::focusWidget(), form->Forward);
    // The global form pointer has to name the window the fixture shows.
    EXPECT_EQ(Form1, form.get());

    // Gathered as a set and compared whole, so the check fails both when an output becomes
    // editable and when an input becomes read-only.
    std::set<std::string> readOnly;
    for (const FieldEdit* field : form->findChildren<FieldEdit*>()) {
        if (field->isReadOnly()) {
            readOnly.insert(field->objectName().toStdString());
        }
    }
    EXPECT_EQ(readOnly, (std::set<std::string>{"OUT3", "OUT4", "OUT5", "ThresOutEB"}));
}

TEST_F(TrainerWindow, EveryFieldHasItsOwnAccessibleName) {
    // The set drops duplicates, so its size equals the number of fields only if no two fields
    // share a name. With 19 fields and one name used twice it would hold 18.
    std::set<QString> names;
    for (const FieldEdit* field : form->findChildren<FieldEdit*>()) {
        EXPECT_FALSE(field->accessibleName().isEmpty()) << field->objectName().toStdString();
        names.insert(field->accessibleName());
    }
    EXPECT_EQ(names.size(), form->findChildren<FieldEdit*>().size());
}

// The names a screen reader reads for the weights and the nodes are made
// from the network's table of links and nodes: each says which link or node.
TEST_F(TrainerWindow, WeightAndNodeFieldsAreNamedByTheirLinkOrNode) {
    // Each row points at a member of the window's base class and is resolved on the live form
    // below. The weights are numbered by the node they lead to: W13 and W23 enter node 3 and are
    // W1 and W2, so W14, which enters node 4, is W3 and not W2.
    const struct {
        FieldEdit* TrainerUi::*field;
        const char* name;
    } cases[] = {
        {&TrainerUi::W13, "Weight W1 (input 1 to hidden node 3)"},
        {&TrainerUi::W23, "Weight W2 (input 2 to hidden node 3)"},
        {&TrainerUi::W14, "Weight W3 (input 1 to hidden node 4)"},
        {&TrainerUi::W24, "Weight W4 (input 2 to hidden node 4)"},
        {&TrainerUi::W35, "Weight W5 (hidden node 3 to output node 5)"},
        {&TrainerUi::W45, "Weight W6 (hidden node 4 to output node 5)"},
        {&TrainerUi::BW3EB, "Bias weight BW3 (bias input to hidden node 3)"},
        {&TrainerUi::BW4EB, "Bias weight BW4 (bias input to hidden node 4)"},
        {&TrainerUi::BW5EB, "Bias weight BW5 (bias input to output node 5)"},
        {&TrainerUi::IN1, "Input 1"},
        {&TrainerUi::IN2, "Input 2"},
        {&TrainerUi::OUT3, "Output of hidden node 3"},
        {&TrainerUi::OUT4, "Output of hidden node 4"},
        {&TrainerUi::OUT5, "Actual output"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ((form.get()->*c.field)->accessibleName().toStdString(), c.name);
    }
}

TEST_F(TrainerWindow, OnlyTheControlsThatShowHintsHaveTooltips) {
    // Compared as a whole set, so a hint that appears on a further control fails just as a lost
    // one does.
    const std::set<std::string> expected = {
        "NNGraph1",
        "Forward",
        "W13",
        "W23",
        "W14",
        "W24",
        "W35",
        "W45",
        "OUT5",
        "Back",
        "LearningRateEB",
        "ExpectedOutputEB",
        "Cycle",
        "DoIt",
        "PerformanceGraph1",
        "MomentumEB",
        "BW3EB",
        "BW4EB",
        "BW5EB",
        "BiasInputEB",
    };
    std::set<std::string> hinted;
    for (const QWidget* widget : form->findChildren<QWidget*>()) {
        // The status line under the client area is no control of the form's
        // design; its tooltip says what its numbers sum.
        if (form->statusBar()->isAncestorOf(widget)) continue;
        if (!widget->toolTip().isEmpty()) {
            hinted.insert(widget->objectName().toStdString());
            // A tooltip duration is in milliseconds, so each hint stays for two and a half
            // seconds.
            EXPECT_EQ(widget->toolTipDuration(), 2500) << widget->objectName().toStdString();
        }
    }
    EXPECT_EQ(hinted, expected);
    EXPECT_TRUE(form->StatusLine->toolTip().contains(QStringLiteral("summed over 101 samples")));
    EXPECT_EQ(form->NNGraph1->toolTip(),
              QStringLiteral("Displays a visual representation of the two hidden node's decision weights."));
    EXPECT_EQ(form->DoIt->text(), QStringLiteral("Train XOR - 25K "));
}

// The node captions must be readable: inside their circle, above it, in
// black, and no caption or start text cut off by its control.
TEST_F(TrainerWindow, CaptionsAreReadableAndFitTheirControls) {
    const QWidget* client = form->ClientArea;
    // Siblings are painted in child order, so a higher index means nearer to the viewer. The
    // caption check below relies on this to tell whether a circle would cover its label.
    const QObjectList stacking = client->children();  // bottom first
    for (const QLabel* label : client->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
        const std::string name = label->objectName().toStdString();
        EXPECT_FALSE(label->text().trimmed().isEmpty()) << name << " says nothing";
        // Compares the width the text needs in the label's own font with the width the label has.
        // The height check allows one pixel less than the font's full line height.
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text())) << name;
        EXPECT_GE(label->height(), label->fontMetrics().height() - 1) << name;
        for (const TShape* circle :
             {form->InputShape1, form->InputShape2, form->Hidden1, form->Hidden2, form->OutputNode}) {
            // Only a label lying wholly within a circle's bounding rectangle counts as a node
            // caption. For the others the stacking and colour rules do not apply.
            if (circle->geometry().contains(label->geometry())) {
                EXPECT_GT(stacking.indexOf(label), stacking.indexOf(circle)) << name << " lies under its circle";
                EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor(Qt::black)) << name;
                EXPECT_FALSE(label->autoFillBackground()) << name;
            }
        }
    }
    for (const QPushButton* button : client->findChildren<QPushButton*>()) {
        // Eight pixels of the width are kept back from the text, so a button 80 wide may hold a
        // caption of at most 72. The fields below follow the same rule with their start texts.
        EXPECT_LE(button->fontMetrics().horizontalAdvance(button->text()), button->width() - 8)
            << button->objectName().toStdString();
    }
    for (const FieldEdit* field : client->findChildren<FieldEdit*>()) {
        EXPECT_LE(field->fontMetrics().horizontalAdvance(field->text()), field->width() - 8)
            << field->objectName().toStdString();
    }
    EXPECT_EQ(form->font().pixelSize(), 11);
    // QFontInfo reports the font really in use, where font() gives the one asked for. The check
    // therefore fails on a machine that substitutes another family, and the pixel measurements
    // above would not hold there either.
    EXPECT_EQ(QFontInfo(form->font()).family(), QStringLiteral("Liberation Sans"));
}

TEST_F(TrainerWindow, TabWalksTheControlsInTheirKeyboardOrder) {
    // The list has 24 names for 23 stops: Forward stands at both ends, so the last step also
    // proves that the order closes into a ring. Read-only fields such as OUT3 are stops too.
    const std::vector<std::string> expected = {
        "Forward", "Back",        "LearningRateEB", "IN1",        "IN2",        "W13",   "W23",
        "W14",     "W24",         "OUT3",           "OUT4",       "W35",        "W45",   "ExpectedOutputEB",
        "OUT5",    "Cycle",       "DoIt",           "MomentumEB", "ThresOutEB", "BW3EB", "BW4EB",
        "BW5EB",   "BiasInputEB", "Forward",
    };
    // The walk starts from wherever the focus is at start-up, so this also needs Forward to be
    // focused without any help from the test.
    std::vector<std::string> visited = {QApplication::focusWidget()->objectName().toStdString()};
    for (std::size_t i = 1; i < expected.size(); ++i) {
        PressKey(form.get(), Qt::Key_Tab);
        visited.push_back(QApplication::focusWidget()->objectName().toStdString());
    }
    EXPECT_EQ(visited, expected);
}

TEST_F(TrainerWindow, ForwardAfterStartUpShowsTheOutputs) {
    Click(form->Forward);
    // Both inputs are 0, so the hidden nodes see only their bias. OUT3 is 1 / (1 + e^-0.23) =
    // 0.5572, OUT4 uses 0.9832 and gives 0.7277, and OUT5 takes 0.132 + 0.333 * 0.5572 + 0.9872 *
    // 0.7277 = 1.036, which gives 0.7381. That lies between the two thresholds, hence "--".
    EXPECT_EQ(Text(form->OUT3), "0.5572479");
    EXPECT_EQ(Text(form->OUT4), "0.7277427");
    EXPECT_EQ(Text(form->OUT5), "0.7380757");
    EXPECT_EQ(Text(form->ThresOutEB), "--");
    EXPECT_TRUE(capture.errors.empty());
}

TEST_F(TrainerWindow, TextThatIsNoNumberRevertsAndTheOldWeightIsUsed) {
    // Moving on to W13 commits this 1. With input 1 on, Weight1 takes part in OUT3, so a wrong
    // weight would show in the output; with the input at 0 it would not.
    TypeInto(form->IN1, QStringLiteral("1"));
    TypeInto(form->W13, QStringLiteral("abc"));
    Click(form->Forward);

    // A default record holds the start values, so this copy differs from the window's network only
    // in Input1, and a pass over it gives the outputs the window must show.
    NetworkState reference;
    reference.Input1 = 1;
    FeedForward(reference);
    EXPECT_EQ(Text(form->W13), "0.6038");
    EXPECT_EQ(Network.Weight1, 0.6038f);
    EXPECT_EQ(Text(form->OUT3), Format(reference.Output3));
    EXPECT_EQ(Text(form->OUT5), Format(reference.Output5));
    EXPECT_TRUE(capture.errors.empty());
}

// Which ways of taking the focus from a field commit what was typed there.
TEST_F(TrainerWindow, OnlyMovingToAnotherControlCommitsTheField) {
    // Each case is one way of moving the focus, and commits says whether the typed text must reach
    // the network. Every case ends with the trainer window able to take the next one.
    struct Case {
        const char* name;
        std::function<void(TForm1&)> takeFocus;
        bool commits;
    };
    const Case cases[] = {
        {"Tab", [](TForm1& f) { PressKey(&f, Qt::Key_Tab); }, true},
        {"Shift+Tab", [](TForm1& f) { PressKey(&f, Qt::Key_Backtab, Qt::ShiftModifier); }, true},
        {"click on another field", [](TForm1& f) { Click(f.W35); }, true},
        {"click on a button", [](TForm1& f) { Click(f.Back); }, true},
        {"focus set from code", [](TForm1& f) { f.IN2->setFocus(); }, true},
        {"a popup menu opens",
         [](TForm1&) {
             // The menu is really opened and closed, with events processed after each step, so
             // that the focus changes it causes have been delivered before the weight is checked.
             QMenu menu;
             menu.addAction(QStringLiteral("item"));
             menu.popup(QPoint(10, 10));
             QApplication::processEvents();
             menu.close();
             QApplication::processEvents();
         },
         false},
        {"the menu bar takes the focus", [](TForm1& f) { f.menuBar()->setFocus(Qt::MenuBarFocusReason); }, false},
        {"another window is activated",
         [](TForm1& f) {
             QWidget other;
             testing::ShowAndActivate(&other);
             other.close();
             testing::ShowAndActivate(&f);
         },
         false},
        {"Ctrl+S, saving is cancelled", [](TForm1& f) { PressKey(&f, Qt::Key_S, Qt::ControlModifier); }, false},
    };
    // An empty path means the dialog was cancelled. Without this chooser the Ctrl+S case would
    // open a real dialog and wait for an answer.
    form->SetFileChooser([](QWidget*, FileDialogKind) { return QString(); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Set again for each case, because a committing case leaves 0.5 behind. Starting from 0.25
        // keeps the two outcomes distinct: 0.5 means committed, 0.25 means not.
        Network.Weight6 = 0.25f;
        Network.LearningRate = 0;  // so the BackProp click changes no weight
        TypeInto(form->W45, QStringLiteral("0.50"));
        c.takeFocus(*form);
        if (c.commits) {
            EXPECT_EQ(Network.Weight6, 0.5f);
        } else {
            EXPECT_EQ(Network.Weight6, 0.25f);
            // A text that was not committed also has to survive untouched, so the person can carry
            // on typing after the menu or the other window.
            EXPECT_EQ(Text(form->W45), "0.50");
        }
        EXPECT_TRUE(capture.errors.empty());
        // Leaves the field for the next case. For a case that did not commit, this move itself
        // stores 0.5, which the reset at the top of the loop then undoes.
        form->Forward->setFocus();
    }
}

TEST_F(TrainerWindow, ASuccessfulLeaveKeepsTheTextAsTypedAndRecomputesNothing) {
    Click(form->Forward);
    TypeInto(form->W13, QStringLiteral("0.50"));
    PressKey(form.get(), Qt::Key_Tab);
    // The value is stored although the text is not rewritten: "0.50" stays as typed, where a
    // refresh would have turned it into "0.5".
    EXPECT_EQ(Network.Weight1, 0.5f);
    EXPECT_EQ(Text(form->W13), "0.50");
    EXPECT_EQ(QApplication::focusWidget(), form->W23);
    EXPECT_EQ(Text(form->OUT3), "0.5572479");
    // The graph still holds the weight from the Forward click, which shows that leaving a field
    // changes the network but redraws nothing. A command has to run before the new weight is
    // drawn.
    EXPECT_EQ(form->NNGraph1->Line1A(), 0.6038f);
}

// What each field is bound to, as the window is described, written out here
// on its own so that a binding mixed up in the window's table shows.
struct Binding {
    // One row says which value of the record a field shows and whether a person may change it.
    // valueName serves the failure messages, and the member pointer lets a test read or write that
    // value in any NetworkState.
    const char* field;
    const char* valueName;
    float NetworkState::*value;
    bool editable;
};

// Fifteen of these rows are editable and the three node outputs are not. ThresOutEB has no row,
// because it shows a reading of Output5 and no value of its own. The nine weights have to stay
// first: the test of Ctrl+R takes them as the first nine rows.
const Binding kBindings[] = {
    {"W13", "Weight1", &NetworkState::Weight1, true},
    {"W23", "Weight2", &NetworkState::Weight2, true},
    {"W14", "Weight3", &NetworkState::Weight3, true},
    {"W24", "Weight4", &NetworkState::Weight4, true},
    {"W35", "Weight5", &NetworkState::Weight5, true},
    {"W45", "Weight6", &NetworkState::Weight6, true},
    {"BW3EB", "BiasWeight3", &NetworkState::BiasWeight3, true},
    {"BW4EB", "BiasWeight4", &NetworkState::BiasWeight4, true},
    {"BW5EB", "BiasWeight5", &NetworkState::BiasWeight5, true},
    {"IN1", "Input1", &NetworkState::Input1, true},
    {"IN2", "Input2", &NetworkState::Input2, true},
    {"OUT3", "Output3", &NetworkState::Output3, false},
    {"OUT4", "Output4", &NetworkState::Output4, false},
    {"OUT5", "Output5", &NetworkState::Output5, false},
    {"ExpectedOutputEB", "ExpectedOutput", &NetworkState::ExpectedOutput, true},
    {"LearningRateEB", "LearningRate", &NetworkState::LearningRate, true},
    {"MomentumEB", "Momentum", &NetworkState::Momentum, true},
    {"BiasInputEB", "BiasInput", &NetworkState::BiasInput, true},
};

// Throws for a field without a row, so a field missing from the table fails the test instead of
// passing unchecked. ThresOutEB is such a field, so callers skip it before asking.
const Binding& BindingOf(const std::string& field) {
    for (const Binding& b : kBindings) {
        if (field == b.field) {
            return b;
        }
    }
    throw std::out_of_range("no binding for " + field);
}

// Counts the record as plain floats laid end to end. This holds while NetworkState has nothing but
// float members; a member of another type would break both this count and the copies below.
constexpr std::size_t kRecordValues = sizeof(NetworkState) / sizeof(float);

// Turns the record into an array so that a test can compare all its values by place, including
// those that no field is bound to.
std::array<float, kRecordValues> Values(const NetworkState& net) {
    std::array<float, kRecordValues> values;
    std::memcpy(values.data(), &net, sizeof(NetworkState));
    return values;
}

// The name of a value of the record, by its place; the unbound ones by number.
std::string ValueName(std::size_t index) {
    // Only the addresses inside this record matter, not its values. The binding sought is the one
    // whose member lies index floats from the start, so index 0 matches whichever bound member
    // comes first.
    const NetworkState probe;
    for (const Binding& b : kBindings) {
        if (reinterpret_cast<const float*>(&probe) + index == &(probe.*b.value)) {
            return b.valueName;
        }
    }
    return "value #" + std::to_string(index);
}

TEST_F(TrainerWindow, TheFieldTableHoldsEveryFieldOnce) {
    std::set<std::string> names;
    for (const TForm1::FieldRow& row : TForm1::Fields()) {
        SCOPED_TRACE(row.name);
        // insert reports false when the name is already in the set, which is how a row listed
        // twice is caught.
        EXPECT_TRUE(names.insert(row.name).second) << "listed twice";
        // Looks the control up by its name and compares it with the one the row points at, so a
        // row that pairs one field's name with another's control fails.
        EXPECT_EQ(form->findChild<FieldEdit*>(QString::fromLatin1(row.name)), form.get()->*row.control);
        if (row.thresholded) {
            EXPECT_STREQ(row.name, "ThresOutEB");
            // The thresholded row has to be left before BindingOf, which would throw for it.
            continue;
        }
        EXPECT_EQ(row.ReadOnly(), !BindingOf(row.name).editable);
    }
    // Eighteen bindings and the thresholded output make 19. The next check compares the same
    // number with the fields really in the window, so neither table can fall behind it.
    EXPECT_EQ(names.size(), std::size(kBindings) + 1);  // and the thresholded output
    EXPECT_EQ(names.size(), form->findChildren<FieldEdit*>().size());
}

// Typing into a field, as a person does, and leaving it with Tab changes the
// one value the field is bound to, and nothing else of the network.
TEST_F(TrainerWindow, TypingIntoEachFieldChangesItsOwnValueAndNoOther) {
    float typed = 1.125f;  // exact in a single and unlike every start value
    for (const TForm1::FieldRow& row : TForm1::Fields()) {
        if (row.ReadOnly()) {
            continue;
        }
        SCOPED_TRACE(row.name);
        const Binding& binding = BindingOf(row.name);
        // The focus moves before the network is copied. The last Tab left it in some field, and
        // leaving a field stores the text it shows, so any change from that has to fall before the
        // copy.
        form->Forward->setFocus();
        NetworkState expected = Network;
        expected.*binding.value = typed;
        // QString::number writes up to six significant digits. The values run from 1.125 to 15.125
        // and need five at most, so the text reads back as exactly the same float.
        TypeInto(form.get()->*row.control, QString::number(typed));
        PressKey(form.get(), Qt::Key_Tab);

        const auto want = Values(expected);
        const auto got = Values(Network);
        // Walks the whole record and not just the bound values, so a field that also disturbs a
        // delta or another hidden value is caught and named by its place.
        for (std::size_t i = 0; i < kRecordValues; ++i) {
            EXPECT_EQ(got[i], want[i]) << "typing " << typed << " into " << row.name << " left " << ValueName(i)
                                       << " at " << got[i] << ", expected " << want[i] << " (" << binding.valueName
                                       << " is the field's own)";
        }
        // Each field gets a different number, so a value that landed in the wrong place cannot
        // match by chance. Fifteen steps of 1 from 1.125 end at the 16.125 checked below.
        typed += 1.0f;
    }
    EXPECT_EQ(typed, 16.125f);  // all fifteen were typed into
    EXPECT_TRUE(capture.errors.empty());
}

// UpdateDisplay writes each value into its own field, read-only ones included.
TEST_F(TrainerWindow, EachFieldShowsItsOwnValue) {
    float value = 0.5f;
    for (const Binding& b : kBindings) {
        // Gives each value its own number, from 0.5 for Weight1 up to 17.5 for BiasInput, so two
        // fields with their bindings swapped would both show a wrong text. Output5 gets 13.5.
        Network.*b.value = value;
        value += 1.0f;
    }
    form->UpdateDisplay();
    for (const Binding& b : kBindings) {
        EXPECT_EQ(Text(form->findChild<FieldEdit*>(QString::fromLatin1(b.field))), Format(Network.*b.value))
            << b.field << " should show " << b.valueName;
    }
    EXPECT_EQ(Text(form->ThresOutEB), "1");  // Output5 is far above 0.8
}

TEST_F(TrainerWindow, PassingThroughAFieldStoresTheValueItShows) {
    // The next float above 0.1 differs in a digit the field does not show, so the text is "0.1".
    // Merely entering and leaving the field reads that text back and stores 0.1f, and the hidden
    // digits are lost.
    Network.Weight1 = std::nextafter(0.1f, 1.0f);
    form->UpdateDisplay();
    ASSERT_EQ(Text(form->W13), "0.1");
    Click(form->W13);
    PressKey(form.get(), Qt::Key_Tab);
    EXPECT_EQ(Network.Weight1, 0.1f);
}

TEST_F(TrainerWindow, FieldsReadAndWriteTheCurrentDecimalSeparator) {
    // The separator is a setting shared beyond this window, so the test puts the point back at its
    // end. The checks in between are EXPECTs, which do not return early, so a failed one still
    // reaches that line.
    SetDecimalSeparator(U',');
    form->UpdateDisplay();
    EXPECT_EQ(Text(form->W13), "0,6038");
    TypeInto(form->W13, QStringLiteral("0,5"));
    PressKey(form.get(), Qt::Key_Tab);
    EXPECT_EQ(Network.Weight1, 0.5f);
    // A point is no separator now: the field reverts, in the new separator.
    TypeInto(form->W13, QStringLiteral("0.25"));
    PressKey(form.get(), Qt::Key_Tab);
    EXPECT_EQ(Network.Weight1, 0.5f);
    EXPECT_EQ(Text(form->W13), "0,5");
    SetDecimalSeparator(U'.');
}

TEST_F(TrainerWindow, FieldTextsBeyondTheSingleAndDoubleRanges) {
    // errors lists the messages leaving the field must raise, shownAfter the text it then holds,
    // and stored the weight that results. Together they separate a silent revert from an error
    // that keeps the text.
    struct Case {
        const char* name;
        const char* text;
        std::vector<QString> errors;
        std::string shownAfter;
        float stored;
    };
    // The largest float is about 3.4028235e38. So 1e39 is a valid double that no float can hold
    // and is treated like a wrong text, while 1e500 exceeds even a double (about 1.8e308) and
    // raises the error. That row has to stay last, because the caption check after the loop reads
    // the last error captured.
    const Case cases[] = {
        {"fits a double, not a single: reverts like an invalid text", "1e39", {}, "0.6038", 0.6038f},
        {"negative beyond the single range", "-1e39", {}, "0.6038", 0.6038f},
        {"rounds to the largest single: stored", "3.4028235e38", {}, "3.4028235e38", FLT_MAX},
        {"beyond the double range: overflow error, text kept",
         "1e500",
         {QStringLiteral("Floating point overflow.")},
         "1e500",
         0.6038f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Written straight into the network, because an earlier row may have stored FLT_MAX, and
        // the reverting rows need 0.6038 to revert to.
        Network.Weight1 = 0.6038f;
        capture.errors.clear();
        TypeInto(form->W13, QString::fromLatin1(c.text));
        PressKey(form.get(), Qt::Key_Tab);
        EXPECT_EQ(capture.Texts(), c.errors);
        EXPECT_EQ(Text(form->W13), c.shownAfter);
        EXPECT_EQ(Network.Weight1, c.stored);
    }
    ASSERT_FALSE(capture.errors.empty());
    EXPECT_EQ(capture.errors.back().caption, QStringLiteral("korvel"));
}

// The click that leaves the field is what the error ends: the button's
// command does not run and the button is not left pressed.
TEST_F(TrainerWindow, AnOverflowingFieldLeftByAClickStopsTheClick) {
    TypeInto(form->W13, QStringLiteral("1e500"));
    Click(form->Forward);
    EXPECT_EQ(capture.Texts(), std::vector<QString>{QStringLiteral("Floating point overflow.")});
    EXPECT_EQ(Text(form->W13), "1e500");
    // Still the start value: had the Forward command run, the field would show 0.5572479.
    EXPECT_EQ(Text(form->OUT3), "0");
    EXPECT_FALSE(form->Forward->isDown());

    // The next click is an ordinary one again.
    capture.errors.clear();
    TypeInto(form->W13, QStringLiteral("0.6038"));
    Click(form->Forward);
    EXPECT_TRUE(capture.errors.empty());
    EXPECT_EQ(Text(form->OUT3), "0.5572479");
}

TEST_F(TrainerWindow, CtrlSWhileEditingSavesTheOldWeight) {
    const QString path = TempPath("edited.kvl");
    ChooseFile(path);
    // The shortcut leaves the focus in the field, so the 0.9 is not committed. The file gets the
    // old weight, while the text and the focus stay as they were for the person to go on typing.
    TypeInto(form->W13, QStringLiteral("0.9"));
    PressKey(form.get(), Qt::Key_S, Qt::ControlModifier);

    EXPECT_NE(ReadFile(path).find("Weight1=0.603800\n"), std::string::npos) << ReadFile(path);
    EXPECT_EQ(Network.Weight1, 0.6038f);
    EXPECT_EQ(Text(form->W13), "0.9");
    EXPECT_EQ(QApplication::focusWidget(), form->W13);
    EXPECT_TRUE(capture.errors.empty());
}

TEST_F(TrainerWindow, SaveThenLoadBringsTheWeightsBack) {
    const QString path = TempPath("start.kvl");
    ChooseFile(path);
    PressKey(form.get(), Qt::Key_S, Qt::ControlModifier);
    // The file holds one name=value line for each of the twelve settings, with six decimals, in
    // this order. Inputs, outputs and the expected output are not saved.
    EXPECT_EQ(ReadFile(path),
              "LearningRate=0.100000\nMomentum=0.300000\nBiasInput=1.000000\nWeight1=0.603800\n"
              "Weight2=0.312000\nWeight3=0.214230\nWeight4=0.852000\nWeight5=0.333000\n"
              "Weight6=0.987200\nBias3=0.230000\nBias4=0.983200\nBias5=0.132000\n");

    TypeInto(form->W13, QStringLiteral("2"));
    // Moving here commits the 2 in W13, and the click on W23 then commits this 0.9. Both have to
    // be stored, or the load would have nothing to bring back.
    TypeInto(form->MomentumEB, QStringLiteral("0.9"));
    Click(form->W23);
    // An ASSERT, because if the weight had not changed the checks after the load would pass
    // without proving anything.
    ASSERT_EQ(Network.Weight1, 2.0f);
    PressKey(form.get(), Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(Network.Weight1, 0.6038f);
    EXPECT_EQ(Network.Momentum, 0.3f);
    EXPECT_EQ(Text(form->W13), "0.6038");
    EXPECT_EQ(Text(form->MomentumEB), "0.3");
    EXPECT_TRUE(capture.errors.empty());
}

// The chooser returns a path that was never created, so the read fails after the person has made a
// choice. This differs from a cancelled dialog, after which no refresh runs.
TEST_F(TrainerWindow, AFailedLoadStillRefreshesTheWindowThenShowsTheError) {
    const QString missing = TempPath("missing.kvl");
    ChooseFile(missing);
    TypeInto(form->IN1, QStringLiteral("abc"));  // not committed: the refresh overwrites it
    PressKey(form.get(), Qt::Key_L, Qt::ControlModifier);

    EXPECT_EQ(Text(form->IN1), "0");
    ASSERT_EQ(capture.errors.size(), 1u);
    EXPECT_TRUE(capture.errors[0].text.contains(QStringLiteral("missing.kvl"))) << capture.errors[0].text.toStdString();
    EXPECT_EQ(capture.errors[0].caption, QStringLiteral("korvel"));
}

TEST_F(TrainerWindow, AFailedSaveIsReported) {
    // The parent folder does not exist, so the file cannot be created whatever rights the test
    // runs with.
    ChooseFile(TempPath("no-such-folder/file.kvl"));
    PressKey(form.get(), Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(capture.errors.size(), 1u);
    EXPECT_TRUE(capture.errors[0].text.contains(QStringLiteral("file.kvl"))) << capture.errors[0].text.toStdString();
}

TEST_F(TrainerWindow, CancellingEitherDialogDoesNothing) {
    form->SetFileChooser([](QWidget*, FileDialogKind) { return QString(); });
    // The uncommitted "abc" serves as a marker: a refresh would overwrite it with the stored
    // weight, so finding it afterwards shows that the cancelled load touched nothing.
    TypeInto(form->W13, QStringLiteral("abc"));
    PressKey(form.get(), Qt::Key_L, Qt::ControlModifier);
    PressKey(form.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(Text(form->W13), "abc");  // no refresh ran
    EXPECT_TRUE(capture.errors.empty());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

// The real dialogs: their filters, and the suffix a bare name gets.
TEST_F(TrainerWindow, TheFileDialogsOfferKvlFilesAndSaveAddsTheSuffix) {
    // This test sets no chooser, so the menu items open the window's own dialogs.
    QStringList saveFilters;
    QStringList loadFilters;
    QString typed = dir.filePath(QStringLiteral("plain"));
    // Has to be called before the menu item is triggered. The trigger blocks inside the dialog's
    // own event loop, and the timer queued here fires in that loop, where the dialog is the active
    // modal widget.
    const auto answer = [&](QStringList* filters) {
        // filters is captured by value because the parameter is gone when the timer fires. The
        // rest is taken by reference and belongs to the test body, which is still waiting in
        // trigger at that time.
        QTimer::singleShot(0, [&, filters] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            *filters = dialog->nameFilters();
            dialog->selectFile(typed);
            // accept is a protected slot of QFileDialog, so it is invoked by name and not called
            // directly.
            QMetaObject::invokeMethod(dialog, "accept");
        });
    };
    answer(&saveFilters);
    form->SaveWeights1->trigger();
    EXPECT_EQ(saveFilters, QStringList{QStringLiteral("Korvel (*.kvl)")});
    // The name was typed without a suffix. The file must exist as plain.kvl, and nothing may be
    // left under the bare name.
    EXPECT_TRUE(QFile::exists(typed + QStringLiteral(".kvl")));
    EXPECT_FALSE(QFile::exists(typed));

    // Changed after the save, so that the 0.3 found at the end can only have come from the file.
    Network.Momentum = 0.75f;
    answer(&loadFilters);
    form->LoadWeights1->trigger();
    EXPECT_EQ(loadFilters, (QStringList{QStringLiteral("Korvel (*.kvl)"), QStringLiteral("All Files (*)")}));
    EXPECT_EQ(Network.Momentum, 0.3f);
    EXPECT_TRUE(capture.errors.empty());
}

TEST_F(TrainerWindow, CtrlRDrawsNewWeightsAndShowsThem) {
    PressKey(form.get(), Qt::Key_R, Qt::ControlModifier);
    // The nine weights lead the list of bindings.
    for (const Binding& b : std::span(kBindings).first(9)) {
        EXPECT_EQ(Text(form->findChild<FieldEdit*>(QString::fromLatin1(b.field))), Format(Network.*b.value)) << b.field;
        // Bounds the size of a drawn weight on both sides of zero. The weights themselves depend
        // on the generator's state, so the test checks the range and that the fields agree with
        // the network.
        EXPECT_LE(std::fabs(Network.*b.value), 0.9982f) << b.valueName;
    }
    // The graph must be redrawn with the fields: the last term of its second line is the new bias
    // weight of hidden node 4.
    EXPECT_EQ(form->NNGraph1->Line2C(), Network.BiasWeight4);
}

// Looks for one pixel of exactly opaque aqua. A blended or slightly different shade does not
// count, and an image without pixels gives false.
bool HasAqua(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == qRgb(0, 255, 255)) {
                return true;
            }
        }
    }
    return false;
}

TEST_F(TrainerWindow, CycleAddsItsErrorPointToTheErrorGraph) {
    // The graph must hold no aqua beforehand, or finding some after the click would not prove that
    // a point was drawn.
    ASSERT_FALSE(HasAqua(form->PerformanceGraph1->Image()));
    Click(form->Cycle);
    EXPECT_TRUE(HasAqua(form->PerformanceGraph1->Image()));
    // The point is that of the forward pass before the weights changed.
    EXPECT_EQ(form->PerformanceGraph1->Scale(), 200);
    // The output is the one Forward gives with the start weights, while W35 below has already
    // moved. So the cycle shows the output from before its weight change next to the weights from
    // after it.
    EXPECT_EQ(Text(form->OUT5), "0.7380757");
    EXPECT_NE(Text(form->W35), "0.333");
}

// Counts the paints a widget gets; a repaint during the run is one, a queued
// update is not (no event loop runs then).
class PaintCounter : public QObject {
public:
    // Watches the widget from construction on, so a counter has to be created before the action it
    // measures.
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        // Returning false passes the event on, so the widget still paints itself while it is
        // counted.
        return false;
    }
};

// Keeps the last report of a run and a copy of the network as it stood at that moment. net has to
// be set to the network being trained before the run starts, because Report reads through it.
class LastReport : public TrainingListener {
public:
    void Report(const TrainingReport& report) override {
        ++reports;
        last = report;
        // Copied while the run is paused in this call. The training goes on changing *net
        // afterwards, so keeping the pointer alone would give the final weights instead.
        state = *net;
    }
    void Finished() override { finished = true; }

    const NetworkState* net = nullptr;
    int reports = 0;
    bool finished = false;
    TrainingReport last{};
    NetworkState state;
};

TEST_F(TrainerWindow, ATrainingRunShowsEveryReportAndEndsWithAnEmptyProgressBar) {
    // The same run on a copy, to know what the last report must show.
    RandomGenerator.Seed(2024);
    // Seeded like the global generator, which the window's run draws from. Both runs then take the
    // same samples, so this run on a copy predicts the window's exactly, provided the copy is made
    // before the click.
    Random referenceRandom;
    referenceRandom.Seed(2024);
    NetworkState reference = Network;
    LastReport expected;
    expected.net = &reference;
    TrainXor(reference, referenceRandom, expected);
    // The reports come 101 samples apart, at 100, 201 and so on up to 24946: 100 + 246 * 101 =
    // 24946, which makes 247.
    ASSERT_EQ(expected.reports, 247);

    // The spy and the counters must be in place before the click, since the whole run takes place
    // inside it.
    QSignalSpy progress(form->ProgressBar1, &QProgressBar::valueChanged);
    PaintCounter barPaints(form->ProgressBar1);
    PaintCounter fieldPaints(form->W13);
    PaintCounter graphPaints(form->PerformanceGraph1);
    PaintCounter levelPaints(form->ProgressBar2);
    PaintCounter linePaints(form->NNGraph1);
    Click(form->DoIt);

    // One change for each of the 247 reports, then the reset to 0 at the end. valueChanged is sent
    // only when the value differs, so every report has to move the bar.
    ASSERT_EQ(progress.count(), 248);
    EXPECT_EQ(progress.at(0).at(0).toInt(), 100);
    EXPECT_EQ(progress.at(246).at(0).toInt(), 24946);
    EXPECT_EQ(progress.at(247).at(0).toInt(), 0);
    EXPECT_EQ(form->ProgressBar1->value(), 0);
    // Lower bounds, because the window system may ask for further paints. Each report has to
    // repaint at once: updates merely queued would be merged and come after the run.
    EXPECT_GE(barPaints.paints, 247);
    EXPECT_GE(fieldPaints.paints, 247);
    EXPECT_GE(graphPaints.paints, 247);
    // The level bar need not repaint for every report, since its value can stay the same from one
    // to the next, for instance while it is full.
    EXPECT_GE(levelPaints.paints, 1);
    EXPECT_GE(linePaints.paints, 247);

    // The end of the run is shown: the weights the network has after its
    // last sample, not those of the last report 53 samples before it.
    const NetworkState& s = reference;
    // Makes sure the final weights really differ from those of the last report. If they were
    // equal, the map below could not tell which of the two states the window shows.
    ASSERT_NE(expected.state.Weight1, reference.Weight1);
    // Taken from the reference run, not from Network, so the window's run and its display are both
    // checked. The three settings that training leaves alone are written out as their start texts.
    const std::map<std::string, std::string> shown = {
        {"W13", Format(s.Weight1)},
        {"W23", Format(s.Weight2)},
        {"W14", Format(s.Weight3)},
        {"W24", Format(s.Weight4)},
        {"W35", Format(s.Weight5)},
        {"W45", Format(s.Weight6)},
        {"BW3EB", Format(s.BiasWeight3)},
        {"BW4EB", Format(s.BiasWeight4)},
        {"BW5EB", Format(s.BiasWeight5)},
        {"IN1", Format(s.Input1)},
        {"IN2", Format(s.Input2)},
        {"OUT3", Format(s.Output3)},
        {"OUT4", Format(s.Output4)},
        {"OUT5", Format(s.Output5)},
        {"ExpectedOutputEB", Format(s.ExpectedOutput)},
        {"LearningRateEB", "0.1"},
        {"MomentumEB", "0.3"},
        {"BiasInputEB", "1"},
        {"ThresOutEB", ThresholdText(s.Output5).toStdString()},
    };
    EXPECT_EQ(FieldTexts(), shown);
    // The level is five times the error sum of the last report, cut to a whole number and held at
    // 100. A sum of 12.5 gives 62, and 20 or more gives a full bar.
    EXPECT_EQ(form->ProgressBar2->value(),
              std::min<long long>(100, static_cast<long long>(5.0L * expected.last.ErrorSum)));
    EXPECT_EQ(form->NNGraph1->Line1A(), s.Weight1);
    EXPECT_EQ(Network.Weight1, reference.Weight1);
    EXPECT_TRUE(capture.errors.empty());

    // So a Forward right after the run no longer seems to move the weights.
    const std::string w13 = Text(form->W13);
    Click(form->Forward);
    EXPECT_EQ(Text(form->W13), w13);
}

// Untrained, the error of 101 samples is far above 20, so the error level
// lies above the bar's maximum of 100 and the bar shows full.
TEST_F(TrainerWindow, AnErrorLevelAboveTheMaximumShowsAFullBar) {
    // With both rates at 0 the run goes through its samples without moving a weight, so the error
    // stays at its untrained height.
    TypeInto(form->LearningRateEB, QStringLiteral("0"));
    TypeInto(form->MomentumEB, QStringLiteral("0"));
    Click(form->DoIt);
    EXPECT_TRUE(capture.errors.empty());
    EXPECT_EQ(Network.Weight1, 0.6038f);  // nothing learnt
    EXPECT_EQ(form->ProgressBar2->value(), 100);

    // The value alone does not show what is painted, so two pixels are sampled at mid-height, one
    // near each end. Both carry the highlight colour only if the filling reaches across the bar.
    const QImage bar = form->ProgressBar2->grab().toImage();
    const QRgb highlight = form->ProgressBar2->palette().color(QPalette::Highlight).rgb();
    EXPECT_EQ(bar.pixel(3, bar.height() / 2), highlight);
    EXPECT_EQ(bar.pixel(bar.width() - 3, bar.height() / 2), highlight);
    // The progress bar is back at 0 after the run and serves as the contrast: the same spot must
    // not be highlighted there, or the colour test would prove nothing.
    const QImage empty = form->ProgressBar1->grab().toImage();
    EXPECT_NE(empty.pixel(3, empty.height() / 2), highlight);
}

TEST_F(TrainerWindow, AnOverflowInCycleIsShownAndTheFieldsStayAsTheyWere) {
    TypeInto(form->LearningRateEB, QStringLiteral("1e30"));
    Click(form->Cycle);  // the click commits 1e30, then the back-propagation overflows
    ASSERT_EQ(capture.Texts(), std::vector<QString>{QStringLiteral("Floating point overflow.")});
    EXPECT_EQ(capture.errors[0].caption, QStringLiteral("korvel"));

    // Read before anything else is typed, so these are the texts the error left behind. The map is
    // not const because operator[] needs to be able to insert.
    std::map<std::string, std::string> before = FieldTexts();
    EXPECT_EQ(before["OUT5"], "0");  // no refresh after the error
    EXPECT_EQ(before["W35"], "0.333");
    EXPECT_FALSE(form->Cycle->isDown());

    // The window goes on taking input.
    TypeInto(form->LearningRateEB, QStringLiteral("0.1"));
    // The click commits the 0.1 first and then runs the pass, so an error count still at one
    // covers both steps.
    Click(form->Forward);
    EXPECT_EQ(capture.errors.size(), 1u);
    EXPECT_EQ(Network.LearningRate, 0.1f);
    // Compared with the network's present weight and not with 0.333, so the check holds whatever
    // the broken-off cycle left in Weight5.
    EXPECT_EQ(Text(form->W35), Format(Network.Weight5));
    // With both inputs at 0 this output rests on the bias of node 3 alone, so the start-up figure
    // shows that the overflow did not change that weight.
    EXPECT_EQ(Text(form->OUT3), "0.5572479");
}

// A paste longer than the toolkit's default field limit is read whole: cut
// at 32,767 characters, these leading zeros would read as 0.
TEST_F(TrainerWindow, AFieldReadsAPasteLongerThanTheToolkitsLimit) {
    // 39,998 zeros and ".5" make 40,000 characters. The digit that matters stands at the very end,
    // so any cut would lose it.
    const QString text = QString(39998, QLatin1Char('0')) + QStringLiteral(".5");
    ASSERT_EQ(text.size(), 40000);
    QApplication::clipboard()->setText(text);
    // Puts the focus in the field and leaves it empty, so the paste is the whole text.
    TypeInto(form->W13, QString());
    PressKey(form.get(), Qt::Key_V, Qt::ControlModifier);
    // Checked before the field is left, so a paste cut short is told apart from a long text read
    // wrongly.
    ASSERT_EQ(form->W13->text().size(), 40000);
    PressKey(form.get(), Qt::Key_Tab);
    EXPECT_EQ(Network.Weight1, 0.5f);
    EXPECT_TRUE(capture.errors.empty());
}

// At its designed size the window shows its controls exactly as they stood
// on the window itself, before they could scroll: no bars, no frame, no shift.
TEST_F(TrainerWindow, AtFullSizeNothingScrollsAndThePixelsAreThoseOfTheBareClient) {
    ASSERT_EQ(form->frameGeometry().size(), QSize(733, 514));
    EXPECT_FALSE(form->ScrollBox->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(form->ScrollBox->verticalScrollBar()->isVisible());
    // The client fills the viewport from its origin with nothing left over, so no control is
    // shifted. The next check does the same for the scroll area within the window.
    EXPECT_EQ(form->ClientArea->geometry(), form->ScrollBox->viewport()->rect());
    EXPECT_EQ(form->ScrollBox->geometry(), form->centralWidget()->geometry());

    // The same window with its client put straight on it, as it was built
    // before it scrolled.
    TForm1 bare;
    // takeWidget ends the scroll area's ownership of the client. This has to come before
    // setCentralWidget, which replaces the old central widget and hands the client to the window.
    QWidget* client = bare.ScrollBox->takeWidget();
    ASSERT_NE(client, nullptr);
    // A scroll area turns this property on for the widget it is given. Turning it off again
    // restores the client to what it was before it was put in one.
    client->setAutoFillBackground(false);
    bare.setCentralWidget(client);
    testing::ShowAndActivate(&bare);
    bare.Forward->setFocus();  // taken out, the client lost the window's focus
    ASSERT_EQ(bare.size(), form->size());
    const QImage expected = bare.grab().toImage();
    // The fixture's window is activated again before its picture is taken, so both are captured as
    // the active window with the focus on Forward. Otherwise a focus mark alone could make the
    // images differ.
    bare.close();
    testing::ShowAndActivate(form.get());
    const QImage shown = form->grab().toImage();
    ASSERT_EQ(shown.size(), expected.size());
    EXPECT_EQ(shown, expected);
    // bare is destroyed at the end of this scope, so the global is left pointing at the fixture's
    // window.
    Form1 = form.get();
}

// Whether a control can be seen in the scroll area: all of it when it fits,
// a part when it does not, and for a field the text cursor, which is where
// the area scrolls to for a field.
bool InView(const QScrollArea* area, const QWidget* control) {
    const QRect view = area->viewport()->rect();
    if (const auto* field = qobject_cast<const QLineEdit*>(control)) {
        // The cursor's rectangle is in the field's own coordinates. Mapping its corner is enough,
        // because scrolling moves the rectangle without resizing it.
        const QRect cursor = field->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        return view.contains(QRect(field->mapTo(area->viewport(), cursor.topLeft()), cursor.size()));
    }
    // Mapped into the viewport, whose visible part starts at 0,0. A control at x = 650 in the
    // client stands at 150 once the area has scrolled 500 across, and at a negative place once
    // scrolled past.
    const QRect place(control->mapTo(area->viewport(), QPoint(0, 0)), control->size());
    if (place.width() <= view.width() && place.height() <= view.height()) {
        return view.contains(place);
    }
    return view.intersects(place);
}

// Made smaller than its controls, the window scrolls them: the far corner
// comes into view, every control can be brought into view, and Tab brings
// each one it reaches.
TEST_F(TrainerWindow, ASmallWindowScrollsToEveryControl) {
    form->resize(300, 200);
    // The scroll bars appear and get their ranges while the resize is processed, so their maximum
    // may not be read before this.
    QApplication::processEvents();
    QScrollBar* across = form->ScrollBox->horizontalScrollBar();
    QScrollBar* down = form->ScrollBox->verticalScrollBar();
    ASSERT_TRUE(across->isVisible());
    ASSERT_TRUE(down->isVisible());

    across->setValue(across->maximum());
    down->setValue(down->maximum());
    QApplication::processEvents();
    // ProgressBar1 is the last control down; its right end is the last across.
    const QWidget* last = form->ProgressBar1;
    // The last pixel lies at width - 1 and height - 1. A point at the full width and height would
    // already be outside the control.
    const QPoint corner = last->mapTo(form->ScrollBox->viewport(), QPoint(last->width() - 1, last->height() - 1));
    EXPECT_TRUE(form->ScrollBox->viewport()->rect().contains(corner)) << corner.x() << "," << corner.y();
    EXPECT_FALSE(last->visibleRegion().isEmpty());

    // Direct children only: widgets nested inside a control are shown along with it and need no
    // scrolling of their own.
    for (QWidget* control : form->ClientArea->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Margins of 0 ask for no more than the control itself, so a control just inside the edge
        // counts as shown.
        form->ScrollBox->ensureWidgetVisible(control, 0, 0);
        QApplication::processEvents();
        EXPECT_TRUE(InView(form->ScrollBox, control)) << control->objectName().toStdString();
    }

    // Back to the top left, so that controls further out can only come into view through the Tab
    // presses that follow.
    across->setValue(0);
    down->setValue(0);
    form->Forward->setFocus();
    // Twenty-three presses make one full round of the Tab order, back to Forward, so the window
    // also has to scroll back at the end.
    for (int i = 0; i < 23; ++i) {
        PressKey(form.get(), Qt::Key_Tab);
        const QWidget* focus = QApplication::focusWidget();
        EXPECT_TRUE(InView(form->ScrollBox, focus)) << focus->objectName().toStdString();
    }
}

TEST(ClientSizeForOuterSize, SubtractsARealFrameAndRefusesAnAbsurdOne) {
    struct Case {
        const char* name;
        QMargins frame;
        // Empty when the frame cannot be believed or leaves no room for a client.
        std::optional<QSize> client;
    };
    // The client is the outer size less the margins on both sides: 733 - 4 - 4 = 725 across and
    // 514 - 30 - 4 = 480 down. One pixel is still a size and zero is not. The last two rows use
    // margins whose sum does not fit an int, so they have to be refused without relying on that
    // sum.
    const Case cases[] = {
        {"a usual frame", QMargins(4, 30, 4, 4), QSize(725, 480)},
        {"no frame", QMargins(0, 0, 0, 0), QSize(733, 514)},
        {"a frame that leaves one pixel", QMargins(0, 513, 732, 0), QSize(1, 1)},
        {"a frame that leaves nothing", QMargins(0, 514, 0, 0), std::nullopt},
        {"a negative margin", QMargins(-1, 0, 0, 0), std::nullopt},
        {"a broken scale factor's margins", QMargins(INT_MIN, INT_MIN, INT_MIN, INT_MIN), std::nullopt},
        {"margins far beyond the window", QMargins(INT_MAX, INT_MAX, INT_MAX, INT_MAX), std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ClientSizeForOuterSize(QSize(733, 514), c.frame), c.client) << c.name;
    }
}

TEST(ThresholdText, ComparesTheSingleWithTheDoubleConstants) {
    struct Case {
        const char* name;
        float value;
        const char* text;
    };
    // A value above 0.8 reads "1", one above 0.2 reads "--" and the rest read "0". The constants
    // are doubles, and 0.2f is really about 0.200000003 and 0.8f about 0.800000012, so both count
    // as above their threshold. Comparing in single precision would change those two rows. NaN is
    // above nothing and falls through to "0".
    const Case cases[] = {
        {"start output", 0.0f, "0"},
        {"just below the single nearest 0.2", std::nextafter(0.2f, 0.0f), "0"},
        {"single nearest 0.2 lies above it", 0.2f, "--"},
        {"middle", 0.5f, "--"},
        {"just below the single nearest 0.8", std::nextafter(0.8f, 0.0f), "--"},
        {"single nearest 0.8 lies above it", 0.8f, "1"},
        {"one", 1.0f, "1"},
        {"negative", -3.0f, "0"},
        {"NaN reads as 0", std::numeric_limits<float>::quiet_NaN(), "0"},
        {"infinity", std::numeric_limits<float>::infinity(), "1"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ThresholdText(c.value).toStdString(), c.text) << c.name;
    }
}

}  // namespace
}  // namespace korvel
