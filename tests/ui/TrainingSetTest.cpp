// View > Training Set in the trainer window: the button says which set it
// trains on, and the run trains on exactly those rows.
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"
#include "text/FieldNumber.h"
#include "ui/Frame.h"
#include "ui/Unit1.h"
#include "tests/ui/WindowDriver.h"

namespace korvel {
namespace {

using testing::SilentListener;

class TrainingSet : public testing::ShownTrainer {
protected:
    std::string Caption() const { return form->DoIt->text().toStdString(); }

    testing::ErrorCapture capture;
};

TEST_F(TrainingSet, TheEditAndViewMenusStandBetweenFileAndHelpAndStartOnXor) {
    const QList<QAction*> bar = form->menuBar()->actions();
    ASSERT_EQ(bar.size(), 5);
    // Each with its mnemonic: Alt+F, Alt+E, Alt+V, Alt+S, Alt+H.
    EXPECT_EQ(bar[0]->text().toStdString(), "&File");
    EXPECT_EQ(bar[1]->text().toStdString(), "&Edit");
    EXPECT_EQ(bar[2]->text().toStdString(), "&View");
    EXPECT_EQ(bar[3]->text().toStdString(), "&Step");
    EXPECT_EQ(bar[4]->text().toStdString(), "&Help");
    EXPECT_EQ(Caption(), "Train XOR - 25K ");
    EXPECT_TRUE(form->TrainingSetItems.front()->isChecked());
    const std::string hint = form->DoIt->toolTip().toStdString();
    EXPECT_EQ(hint, "Trains the ANN with the standard XOR problem, using 25,000 cycles.");
}

TEST_F(TrainingSet, TheCaptionAndTheRowsFollowTheChoice) {
    EXPECT_EQ(form->CurrentTrainingSet(), XorSet());
    QSignalSpy changed(&form->Face(), &TrainerFace::TrainingSetChanged);
    // Menu items and tables are paired by index, so both must keep the same order.
    for (std::size_t i = 0; i < TruthTables().size(); ++i) {
        const TruthTable& table = TruthTables()[i];
        form->TrainingSetItems[i]->trigger();
        EXPECT_EQ(Caption(), "Train " + std::string(table.caption) + " - 25K ");
        EXPECT_TRUE(form->TrainingSetItems[i]->isChecked()) << table.name;
        // Inside a fixture the plain name finds the test class, so the engine's type needs its
        // namespace.
        const korvel::TrainingSet& set = form->CurrentTrainingSet();
        EXPECT_EQ(set.name, table.name);
        EXPECT_EQ(set.caption, table.caption);
        // Stops the test here on a wrong count, since the memcmp below reads a whole table's worth
        // of rows.
        ASSERT_EQ(set.rows.size(), 4u);
        EXPECT_EQ(std::memcmp(set.rows.data(), table.rows.data(), sizeof table.rows), 0) << table.name;
        // At i = 0 the set is XOR, which is already current, yet the count must be 1: choosing a
        // set again still signals.
        EXPECT_EQ(changed.count(), static_cast<int>(i + 1));
    }
    form->TrainingSetItems.front()->trigger();
    EXPECT_EQ(form->DoIt->toolTip().toStdString(),
              "Trains the ANN with the standard XOR problem, using 25,000 cycles.");
}

TEST_F(TrainingSet, CustomRowsAreKeptAndCancelKeepsTheSetBefore) {
    const std::vector<XorPattern> mine = {{0.5f, 0.25f, 1.0f}, {1.0f, 1.0f, 0.0f}};
    form->SetRowsEditor([&](QWidget*, const std::vector<XorPattern>&) { return std::optional{mine}; });
    form->CustomSet1->trigger();
    EXPECT_EQ(Caption(), "Train Custom - 25K ");
    EXPECT_TRUE(form->CustomSet1->isChecked());
    EXPECT_EQ(form->CurrentTrainingSet().name, kCustomSetName);
    EXPECT_EQ(form->CurrentTrainingSet().caption, "Custom");
    ASSERT_EQ(form->CurrentTrainingSet().rows.size(), 2u);
    EXPECT_EQ(form->CurrentTrainingSet().rows[0].Input1, 0.5f);

    // With a built-in set current, the cancel below has a different choice to return to, and the
    // custom rows must be remembered elsewhere.
    form->TrainingSetItems[1]->trigger();  // AND
    std::vector<XorPattern> offered;
    form->SetRowsEditor([&](QWidget*, const std::vector<XorPattern>& rows) {
        offered = rows;
        // An empty optional stands for Cancel.
        return std::optional<std::vector<XorPattern>>{};
    });
    form->CustomSet1->trigger();
    EXPECT_EQ(offered.size(), 2u) << "the dialog opens on the rows of one's own, not on AND";
    EXPECT_EQ(Caption(), "Train AND - 25K ");
    EXPECT_TRUE(form->TrainingSetItems[1]->isChecked());
    // Triggering a checkable action can move the check mark by itself, so a cancel has to put it
    // back.
    EXPECT_FALSE(form->CustomSet1->isChecked());
}

// The button trains on the chosen rows: the same record and seed give the
// run that TrainRows makes on them directly.
TEST_F(TrainingSet, TheTrainingButtonTrainsOnTheChosenRows) {
    // Three rows, where each built-in set has four.
    const std::vector<XorPattern> mine = {{0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}};
    form->SetRowsEditor([&](QWidget*, const std::vector<XorPattern>&) { return std::optional{mine}; });
    form->CustomSet1->trigger();
    RandomGenerator.Seed(7);
    // Copied before the click, so both runs start from the same record; each has its own
    // generator, seeded with 7.
    NetworkState expected = Network;
    Random random;
    random.Seed(7);
    SilentListener silent;
    TrainRows(expected, random, silent, mine);

    testing::Click(form->DoIt);
    EXPECT_TRUE(capture.errors.empty());
    // Compares bytes, so even a difference in a float's last bit fails.
    EXPECT_EQ(std::memcmp(&Network, &expected, sizeof expected), 0);
}

}  // namespace
}  // namespace korvel
