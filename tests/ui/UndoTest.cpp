// Edit > Undo, Redo and Start Values, driven as a person does: every kind of
// step is taken, undone and done again, and the record, the generator and the
// training set are read back bit for bit.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "config/Configuration.h"
#include "engine/Network.h"
#include "engine/NetworkFields.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"
#include "tests/ui/WindowDriver.h"
#include "text/FieldNumber.h"
#include "ui/FieldEdit.h"
#include "ui/TrainerRecord.h"
#include "ui/Unit1.h"
#include "widgets/PerformanceGraph.h"

namespace korvel {
namespace {

using testing::Click;
using testing::ErrorCapture;
using testing::PressKey;
using testing::Text;
using testing::TypeInto;

// What a step may change, read through the trainer's public face.
struct State {
    NetworkState record;
    std::array<std::uint32_t, 4> next;  // the generator's next numbers, drawn from a copy
    TrainingSet set;
};

State Read(const TForm1& form) {
    Random copy = form.Generator();
    State state{form.Record(), {}, form.CurrentTrainingSet()};
    for (std::uint32_t& n : state.next) n = copy.Next31();
    return state;
}

// The first value whose bits differ, or nothing.
std::optional<std::string> FirstDifference(const NetworkState& a, const NetworkState& b) {
    for (const NetworkField& field : kNetworkFields) {
        if (std::memcmp(&(a.*field.field), &(b.*field.field), sizeof(float)) != 0) {
            return std::string(field.name) + ": " + FormatFieldNumber(a.*field.field) + " vs " +
                   FormatFieldNumber(b.*field.field);
        }
    }
    return std::nullopt;
}

bool SameState(const State& a, const State& b) {
    return !FirstDifference(a.record, b.record) && a.next == b.next && a.set == b.set;
}

std::vector<XorPattern> MyRows() { return {{1.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 1.0f}, {0.5f, 0.5f, 1.0f}}; }

class UndoFixture : public testing::ShownTrainer {
protected:
    void SetUp() override {
        testing::ShownTrainer::SetUp();
        // A record well away from the start values, with previous changes in
        // it, and a generator already on its way.
        Network.Input1 = 1.0f;
        Network.ExpectedOutput = 1.0f;
        Network.LearningRate = 0.5f;
        Cycle(Network, [](int) {});
        RandomGenerator.Seed(5);
        RandomGenerator.Next31();
        form->UpdateDisplay();
        ASSERT_NE(Network.OldDelta1, 0.0f);
    }

    // The window shows the state: every field, and the set on the training button.
    void ExpectShown(const State& state, const char* when) {
        ExpectSame(Read(*form), state, when);
        for (const TForm1::FieldRow& row : TForm1::Fields()) {
            const float value = state.record.*row.value;
            EXPECT_EQ(Text(form.get()->*row.control),
                      row.thresholded ? ThresholdText(value).toStdString() : FormatFieldNumber(value))
                << row.name << ", " << when;
        }
        EXPECT_EQ(form->DoIt->text().toStdString(), "Train " + state.set.caption + " - 25K ") << when;
    }

    static void ExpectSame(const State& seen, const State& expected, const char* when) {
        EXPECT_EQ(FirstDifference(seen.record, expected.record), std::nullopt) << when;
        EXPECT_EQ(seen.next, expected.next) << when << ": the generator goes on from elsewhere";
        EXPECT_EQ(seen.set, expected.set) << when;
    }

    // As the menu reads, without the mnemonic's marker.
    std::string UndoText() const { return form->Undo1->text().remove(u'&').toStdString(); }
    std::string RedoText() const { return form->Redo1->text().remove(u'&').toStdString(); }

    ErrorCapture capture;
    QTemporaryDir dir;
};

struct StepCase {
    const char* name;
    const char* text;  // the step as the Edit menu names it
    // Sets up what the step needs; it may itself take steps.
    std::function<void(TForm1&, const QTemporaryDir&)> arrange;
    std::function<void(TForm1&, const QTemporaryDir&)> take;
    bool raises;
};

void PrintTo(const StepCase& c, std::ostream* out) { *out << c.name; }

const StepCase kSteps[] = {
    {"Forward", "Forward", nullptr, [](TForm1& f, const QTemporaryDir&) { Click(f.Forward); }, false},
    {"BackProp", "BackProp", nullptr, [](TForm1& f, const QTemporaryDir&) { Click(f.Back); }, false},
    {"Cycle", "Cycle", nullptr, [](TForm1& f, const QTemporaryDir&) { Click(f.Cycle); }, false},
    {"CycleThatOverflowed", "Cycle",
     [](TForm1& f, const QTemporaryDir&) {
         // The first stores are made before the back-propagation overflows.
         TypeInto(f.LearningRateEB, QStringLiteral("1e30"));
         PressKey(&f, Qt::Key_Tab);
     },
     [](TForm1& f, const QTemporaryDir&) { Click(f.Cycle); }, true},
    {"TrainXor", "Train XOR", nullptr, [](TForm1& f, const QTemporaryDir&) { Click(f.DoIt); }, false},
    {"TrainCustomRows", "Train Custom",
     [](TForm1& f, const QTemporaryDir&) {
         f.SetRowsEditor([](QWidget*, const std::vector<XorPattern>&) { return std::optional{MyRows()}; });
         f.CustomSet1->trigger();
     },
     [](TForm1& f, const QTemporaryDir&) { Click(f.DoIt); }, false},
    {"RandomizeWeights", "Randomize Weights", nullptr,
     [](TForm1& f, const QTemporaryDir&) { PressKey(&f, Qt::Key_R, Qt::ControlModifier); }, false},
    {"LoadConfiguration", "Load Configuration",
     [](TForm1& f, const QTemporaryDir& dir) {
         NetworkState saved;
         saved.Weight1 = -2.5f;
         saved.Momentum = 0.9f;
         const QString path = dir.filePath(QStringLiteral("saved.kvl"));
         SaveConfigurationFile(QFile::encodeName(path).toStdString(), saved);
         f.SetFileChooser([path](QWidget*, FileDialogKind) { return path; });
     },
     [](TForm1& f, const QTemporaryDir&) { PressKey(&f, Qt::Key_L, Qt::ControlModifier); }, false},
    {"EditWeight1", "Edit Weight1", nullptr,
     [](TForm1& f, const QTemporaryDir&) {
         TypeInto(f.W13, QStringLiteral("-0.25"));
         Click(f.W23);
     },
     false},
    // A field's text shows 7 digits; leaving it stores what the text says,
    // which is a change of the record like any edit, and undone like one.
    {"LeavingAFieldThatShowsARoundedValue", "Edit Weight6", nullptr,
     [](TForm1& f, const QTemporaryDir&) {
         Click(f.W45);
         PressKey(&f, Qt::Key_Tab);
     },
     false},
    {"EditMomentum", "Edit Momentum", nullptr,
     [](TForm1& f, const QTemporaryDir&) {
         TypeInto(f.MomentumEB, QStringLiteral("0.75"));
         PressKey(&f, Qt::Key_Tab);
     },
     false},
    {"TrainingSetAnd", "Training Set AND", nullptr,
     [](TForm1& f, const QTemporaryDir&) { f.TrainingSetItems[1]->trigger(); }, false},
    {"TrainingSetCustom", "Training Set Custom",
     [](TForm1& f, const QTemporaryDir&) {
         f.SetRowsEditor([](QWidget*, const std::vector<XorPattern>&) { return std::optional{MyRows()}; });
     },
     [](TForm1& f, const QTemporaryDir&) { f.CustomSet1->trigger(); }, false},
    {"TryInTrainer", "Try in trainer", nullptr,
     [](TForm1& f, const QTemporaryDir&) {
         NetworkState record;
         record.LearningRate = 2.0f;
         record.Momentum = 0.6f;
         Random generator;
         generator.Seed(99);
         f.ApplySurveyCell(record, generator, SetOf(TruthTables()[2]));
     },
     false},
    {"StartValues", "Start Values", nullptr, [](TForm1& f, const QTemporaryDir&) { f.StartValues1->trigger(); }, false},
};

class EveryStep : public UndoFixture, public ::testing::WithParamInterface<StepCase> {};

TEST_P(EveryStep, UndoPutsBackWhatWasBeforeAndRedoWhatTheStepLeft) {
    const StepCase& c = GetParam();
    if (c.arrange) c.arrange(*form, dir);
    const State before = Read(*form);
    c.take(*form, dir);
    EXPECT_EQ(capture.errors.empty(), !c.raises);
    capture.errors.clear();
    const State after = Read(*form);
    ASSERT_FALSE(SameState(before, after)) << "the step changed nothing, so its undo would show nothing";
    EXPECT_TRUE(form->Undo1->isEnabled());
    EXPECT_EQ(UndoText(), std::string("Undo ") + c.text);
    EXPECT_FALSE(form->Redo1->isEnabled());

    // The error graph is the history of what was done; undo leaves it alone.
    const QImage graph = form->PerformanceGraph1->Image();
    form->Undo1->trigger();
    ExpectShown(before, "after undo");
    EXPECT_EQ(RedoText(), std::string("Redo ") + c.text);
    EXPECT_EQ(form->PerformanceGraph1->Image(), graph);

    form->Redo1->trigger();
    ExpectSame(Read(*form), after, "after redo");
    EXPECT_EQ(UndoText(), std::string("Undo ") + c.text);
    EXPECT_EQ(form->PerformanceGraph1->Image(), graph) << "redo sets the state again; it does not run the step";

    // And back once more: a step undone after its redo is the same step.
    form->Undo1->trigger();
    ExpectShown(before, "after the second undo");
    EXPECT_TRUE(capture.errors.empty());
}

INSTANTIATE_TEST_SUITE_P(Undo, EveryStep, ::testing::ValuesIn(kSteps),
                         [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

using Undo = UndoFixture;

TEST_F(Undo, TheEditMenuStartsWithNothingToUndoOrRedo) {
    const QList<QAction*> items = form->Edit1->actions();
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[0], form->Undo1);
    EXPECT_EQ(items[1], form->Redo1);
    EXPECT_TRUE(items[2]->isSeparator());
    EXPECT_EQ(items[3], form->StartValues1);
    EXPECT_EQ(form->Undo1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    EXPECT_EQ(form->Redo1->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));

    EXPECT_FALSE(form->Undo1->isEnabled());
    EXPECT_FALSE(form->Redo1->isEnabled());
    EXPECT_EQ(UndoText(), "Undo");
    EXPECT_EQ(RedoText(), "Redo");
    const State now = Read(*form);
    PressKey(form.get(), Qt::Key_Z, Qt::ControlModifier);
    PressKey(form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ExpectShown(now, "after Ctrl+Z and Ctrl+Shift+Z with nothing to undo");

    // Undoing the one step there is leaves nothing to undo again.
    Click(form->Forward);
    form->Undo1->trigger();
    EXPECT_FALSE(form->Undo1->isEnabled());
    EXPECT_EQ(UndoText(), "Undo");
    EXPECT_TRUE(capture.errors.empty());
}

TEST_F(Undo, StartValuesPutsBackEveryStartValueAndLeavesTheGeneratorAndTheSet) {
    form->TrainingSetItems[3]->trigger();
    const State before = Read(*form);
    form->StartValues1->trigger();
    State expected = before;
    expected.record = NetworkState{};  // the previous changes included
    ExpectShown(expected, "after Start Values");
    EXPECT_EQ(Text(form->W13), "0.6038");
    form->Undo1->trigger();
    ExpectShown(before, "after its undo");
    EXPECT_EQ(UndoText(), "Undo Training Set NAND");
}

// Steps are undone newest first and done again oldest first, each named.
TEST_F(Undo, StepsAreUndoneInTurnAndDoneAgainInTurn) {
    std::vector<State> states{Read(*form)};
    Click(form->Forward);
    states.push_back(Read(*form));
    TypeInto(form->W35, QStringLiteral("1.5"));
    Click(form->Cycle);  // leaving the field is a step of its own, before the Cycle
    states.push_back(states.back());
    states.back().record.Weight5 = 1.5f;
    states.push_back(Read(*form));

    const char* const names[] = {"Forward", "Edit Weight5", "Cycle"};
    for (int i = 2; i >= 0; --i) {
        EXPECT_EQ(UndoText(), std::string("Undo ") + names[i]);
        form->Undo1->trigger();
        ExpectShown(states[i], names[i]);
    }
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(RedoText(), std::string("Redo ") + names[i]);
        form->Redo1->trigger();
        ExpectShown(states[i + 1], names[i]);
    }
}

// What changes nothing adds no step: Undo still names the one before.
TEST_F(Undo, WhatChangesNothingIsNoStep) {
    Click(form->Forward);
    const struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"a field left with the value it had",
         [&] {
             TypeInto(form->IN1, QStringLiteral("1.00"));
             PressKey(form.get(), Qt::Key_Tab);
         }},
        {"a field left with a text that is no number",
         [&] {
             TypeInto(form->W13, QStringLiteral("abc"));
             PressKey(form.get(), Qt::Key_Tab);
         }},
        {"the set chosen again", [&] { form->TrainingSetItems[0]->trigger(); }},
        {"Custom... cancelled",
         [&] {
             form->SetRowsEditor([](QWidget*, const std::vector<XorPattern>&) { return std::nullopt; });
             form->CustomSet1->trigger();
         }},
        {"Load Configuration cancelled",
         [&] {
             form->SetFileChooser([](QWidget*, FileDialogKind) { return QString(); });
             PressKey(form.get(), Qt::Key_L, Qt::ControlModifier);
         }},
        {"a file that is not there",
         [&] {
             const QString path = dir.filePath(QStringLiteral("missing.kvl"));
             form->SetFileChooser([path](QWidget*, FileDialogKind) { return path; });
             PressKey(form.get(), Qt::Key_L, Qt::ControlModifier);
             ASSERT_EQ(capture.errors.size(), 1u);
             capture.errors.clear();
         }},
    };
    for (const auto& c : cases) {
        c.act();
        EXPECT_EQ(UndoText(), "Undo Forward") << c.name;
        EXPECT_FALSE(form->Redo1->isEnabled()) << c.name;
    }
    EXPECT_TRUE(capture.errors.empty());
}

// In a field being edited, Ctrl+Z is the field's: it takes back the typing
// and leaves the record and the steps alone. Elsewhere it undoes a step.
TEST_F(Undo, CtrlZInAFieldUndoesTheTypingAndElsewhereTheStep) {
    const State before = Read(*form);
    Click(form->Forward);
    const State afterForward = Read(*form);
    // Input 1 is 1, which its text gives back exactly: leaving the field
    // with its old text stores the same bits.
    ASSERT_EQ(Text(form->IN1), "1");

    TypeInto(form->IN1, QStringLiteral("7"));
    PressKey(form.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(Text(form->IN1), "1") << "the typing is taken back";
    EXPECT_EQ(QApplication::focusWidget(), form->IN1);
    ExpectSame(Read(*form), afterForward, "after Ctrl+Z in the field");
    EXPECT_EQ(UndoText(), "Undo Forward");

    // A field with nothing left to undo keeps the key all the same: a person
    // typing does not expect Ctrl+Z to reach past the field.
    PressKey(form.get(), Qt::Key_Z, Qt::ControlModifier);
    ExpectSame(Read(*form), afterForward, "after a second Ctrl+Z in the field");
    EXPECT_EQ(UndoText(), "Undo Forward");
    PressKey(form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Text(form->IN1), "7") << "Ctrl+Shift+Z is the field's redo";
    EXPECT_EQ(RedoText(), "Redo");
    PressKey(form.get(), Qt::Key_Z, Qt::ControlModifier);
    Click(form->IN2);
    EXPECT_EQ(UndoText(), "Undo Forward") << "leaving the field with its old text was no step";
    ASSERT_FALSE(form->IN2->isUndoAvailable());
    PressKey(form.get(), Qt::Key_Z, Qt::ControlModifier);
    ExpectSame(Read(*form), afterForward, "after Ctrl+Z in a field with no typing");
    EXPECT_EQ(UndoText(), "Undo Forward");

    // A read-only field is not being edited: there Ctrl+Z undoes the step.
    Click(form->OUT5);
    ASSERT_EQ(QApplication::focusWidget(), form->OUT5);
    PressKey(form.get(), Qt::Key_Z, Qt::ControlModifier);
    ExpectShown(before, "after Ctrl+Z in a read-only field");

    // On a button, both keys are the window's.
    Click(form->Forward);
    form->Undo1->trigger();
    form->Forward->setFocus();
    PressKey(form.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    ExpectShown(afterForward, "after Ctrl+Shift+Z on a button");
    PressKey(form.get(), Qt::Key_Z, Qt::ControlModifier);
    ExpectShown(before, "after Ctrl+Z on a button");
    EXPECT_TRUE(capture.errors.empty());
}

}  // namespace
}  // namespace korvel
