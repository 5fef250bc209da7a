// The Step menu as a student uses it, by its keys: Next Row walks the
// training set in its order, One Epoch cycles every row, Run trains sample
// by sample until Pause, and each of them is one step of Undo.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QLabel>
#include <QMenu>
#include <QSlider>
#include <QUndoStack>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Network.h"
#include "engine/SetSteps.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"
#include "tests/engine/Reference.h"
#include "tests/ui/WindowDriver.h"
#include "ui/FieldEdit.h"
#include "ui/ProgressBar.h"
#include "ui/TrainerRecord.h"
#include "ui/Unit1.h"

namespace korvel {
namespace {

using reference::FirstMismatch;
using testing::PressKey;
using testing::ShowAndActivate;
using testing::Text;

class StepMenuTest : public testing::ShownTrainer {};

class Ignore final : public TrainingListener {
public:
    void Report(const TrainingReport&) override {}
    void Finished() override {}
};

TEST_F(StepMenuTest, NextRowWalksTheSetInOrderAndEachIsOneUndoStep) {
    // The fields show each row as it is put in: XOR's rows 0, 1, 2, 3, then 0 again.
    const char* expected[][3] = {{"0", "0", "0"}, {"1", "0", "1"}, {"0", "1", "1"}, {"1", "1", "0"}, {"0", "0", "0"}};
    NetworkState engine;
    std::size_t row = 0;
    for (const auto& e : expected) {
        PressKey(form.get(), Qt::Key_N, Qt::ControlModifier);
        row = NextRow(engine, XorPatterns, row, [](int) {});
        EXPECT_EQ(Text(form->IN1), e[0]);
        EXPECT_EQ(Text(form->IN2), e[1]);
        EXPECT_EQ(Text(form->ExpectedOutputEB), e[2]);
    }
    EXPECT_EQ(FirstMismatch(Network, engine), "") << "five Cycles, each on its row";
    EXPECT_EQ(form->Undo1->text().remove(u'&').toStdString(), "Undo Next Row");

    // Undo puts row 0 back; Next Row then takes row 1 again, the row after the one shown.
    form->Undo1->trigger();
    EXPECT_EQ(Text(form->IN1), "1");
    EXPECT_EQ(Text(form->IN2), "1");
    form->Undo1->trigger();
    PressKey(form.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Text(form->IN1), "1");
    EXPECT_EQ(Text(form->IN2), "1") << "after row 2 comes row 3";
}

TEST_F(StepMenuTest, OneEpochCyclesEveryRowOfTheChosenSetAsOneStep) {
    form->TrainingSetClick(1);  // AND
    const NetworkState before = Network;
    PressKey(form.get(), Qt::Key_E, Qt::ControlModifier);
    NetworkState engine = before;
    OneEpoch(engine, FindTruthTable("and")->rows, [](int) {});
    EXPECT_EQ(FirstMismatch(Network, engine), "");
    EXPECT_EQ(form->Undo1->text().remove(u'&').toStdString(), "Undo One Epoch");
    form->Undo1->trigger();
    EXPECT_EQ(FirstMismatch(Network, before), "");
    // The next row after an epoch is the first.
    PressKey(form.get(), Qt::Key_E, Qt::ControlModifier);
    PressKey(form.get(), Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(Text(form->IN1), "0");
    EXPECT_EQ(Text(form->IN2), "0");
}

TEST_F(StepMenuTest, ARunPausedAndResumedEndsWhereTheTrainingRunEnds) {
    form->SetRunPace(0, 250);
    RandomGenerator.Seed(7);
    NetworkState expected;
    Random random;
    random.Seed(7);
    Ignore ignore;
    TrainXor(expected, random, ignore);

    PressKey(form.get(), Qt::Key_F5);
    ASSERT_TRUE(form->Running());
    EXPECT_FALSE(form->Undo1->isEnabled()) << "the run becomes a step at its Pause";
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ProgressBar1->value() > 9000; }, 60000));
    PressKey(form.get(), Qt::Key_F5);
    EXPECT_FALSE(form->Running());
    EXPECT_EQ(form->RunPause1->text().toStdString(), "&Run");
    EXPECT_EQ(form->Undo1->text().remove(u'&').toStdString(), "Undo Run XOR");
    const NetworkState paused = Network;
    QTest::qWait(20);
    EXPECT_EQ(FirstMismatch(Network, paused), "") << "nothing trains while paused";

    PressKey(form.get(), Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->Running(); }, 60000));
    EXPECT_EQ(FirstMismatch(Network, expected), "");
    Random after = random;
    EXPECT_EQ(RandomGenerator.Next31(), after.Next31()) << "one draw a sample, no more";
    EXPECT_TRUE(form->StatusLine->text().startsWith(QStringLiteral("Learned")));

    // Two steps: Run to Pause, and Run to the end.
    form->Undo1->trigger();
    EXPECT_EQ(FirstMismatch(Network, paused), "");
    form->Undo1->trigger();
    EXPECT_EQ(FirstMismatch(Network, NetworkState{}), "");
}

TEST_F(StepMenuTest, AnotherCommandPausesTheRunFirst) {
    form->SetRunPace(0, 250);
    PressKey(form.get(), Qt::Key_F5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->ProgressBar1->value() > 200; }, 60000));
    testing::Click(form->Cycle);
    EXPECT_FALSE(form->Running());
    EXPECT_EQ(form->Undo1->text().remove(u'&').toStdString(), "Undo Cycle");
    form->Undo1->trigger();
    EXPECT_EQ(form->Undo1->text().remove(u'&').toStdString(), "Undo Run XOR") << "the run so far is a step of its own";
}

TEST_F(StepMenuTest, TheSpeedGoesFromOneASecondToTheScreensRefresh) {
    form->SetRunSpeed(1);
    EXPECT_EQ(form->RunSpeed(), 1);
    EXPECT_EQ(form->RunSpeedLabel->text().toStdString(), "Run &speed: 1 sample a second");
    form->SetRunSpeed(100000);
    EXPECT_EQ(form->RunSpeed(), form->FastestRunSpeed());
    form->RunSpeed1->setValue(form->RunSpeed1->minimum());
    EXPECT_EQ(form->RunSpeed(), 1);
    // No key the buttons or fields use: Space presses a button, Enter commits.
    for (QAction* action : {form->NextRow1, form->OneEpoch1, form->RunPause1}) {
        EXPECT_FALSE(action->shortcut().isEmpty());
        EXPECT_NE(action->shortcut(), QKeySequence(Qt::Key_Space));
        EXPECT_NE(action->shortcut(), QKeySequence(Qt::Key_Return));
    }
}

}  // namespace
}  // namespace korvel
