// The trainer's public face, as a tool window uses it: the signals that say
// what changed, the one way in for a survey's cell, and the focus sent to a
// field. Each case checks what the receiver sees at the moment it is told.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"
#include "tests/ui/WindowDriver.h"
#include "text/FieldNumber.h"
#include "ui/FieldEdit.h"
#include "ui/Unit1.h"

namespace korvel {
namespace {

using testing::Click;
using testing::ErrorCapture;
using testing::SilentListener;
using testing::Text;
using testing::TypeInto;

class TrainerFace : public testing::ShownTrainer {
protected:
    ErrorCapture capture;
};

// A receiver connected as a Network window would be: it reads the record and
// a field at the moment it is told, even inside a training run.
TEST_F(TrainerFace, RecordChangedComesAfterEveryDisplayWithTheFieldsAlreadyWritten) {
    std::vector<float> seen;
    int stale = 0;
    QObject::connect(&form->Face(), &korvel::TrainerFace::RecordChanged, form.get(), [&] {
        seen.push_back(form->Record().Weight1);
        if (Text(form->W13) != FormatFieldNumber(form->Record().Weight1)) ++stale;
    });
    Click(form->Forward);
    EXPECT_EQ(seen.size(), 1u);

    seen.clear();
    RandomGenerator.Seed(3);
    Click(form->DoIt);
    EXPECT_EQ(seen.size(), 248u) << "one for each report of the run, and one for its end";
    EXPECT_NE(seen.front(), seen.back()) << "heard while the run goes on, not after it";
    EXPECT_EQ(stale, 0) << "told before the fields showed the record";

    // Leaving a field stores its value; the text stays as typed, and the
    // receiver hears of the new value.
    seen.clear();
    TypeInto(form->W13, QStringLiteral("0.50"));
    Click(form->W23);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen.front(), 0.5f);
    EXPECT_EQ(Text(form->W13), "0.50");
    EXPECT_TRUE(capture.errors.empty());
}

TEST_F(TrainerFace, ApplySurveyCellSetsTheRecordTheGeneratorAndTheSetAndShowsThem) {
    NetworkState record;
    record.Weight1 = -0.75f;
    record.LearningRate = 1.5f;
    record.Momentum = 0.8f;
    // A generator already on its way: the trainer's goes on from the same place.
    Random generator;
    generator.Seed(41);
    generator.Next31();
    generator.Next15();
    const std::vector<XorPattern> mine = {{1.0f, 1.0f, 1.0f}, {0.0f, 0.0f, 0.0f}};
    const TrainingSet custom{std::string(kCustomSetName), "Custom", mine};

    QSignalSpy records(&form->Face(), &korvel::TrainerFace::RecordChanged);
    QSignalSpy sets(&form->Face(), &korvel::TrainerFace::TrainingSetChanged);
    form->ApplySurveyCell(record, generator, custom);
    EXPECT_EQ(records.count(), 1);
    EXPECT_EQ(sets.count(), 1);
    EXPECT_EQ(std::memcmp(&form->Record(), &record, sizeof record), 0);
    EXPECT_EQ(form->CurrentTrainingSet(), custom);
    EXPECT_TRUE(form->CustomSet1->isChecked());
    EXPECT_EQ(form->DoIt->text().toStdString(), "Train Custom - 25K ");
    EXPECT_EQ(Text(form->W13), FormatFieldNumber(-0.75f));
    EXPECT_EQ(Text(form->LearningRateEB), FormatFieldNumber(1.5f));
    EXPECT_EQ(Text(form->MomentumEB), FormatFieldNumber(0.8f));

    // The next training run is the one the caller's generator would make.
    NetworkState expected = record;
    Random next = generator;
    SilentListener silent;
    TrainRows(expected, next, silent, mine);
    Click(form->DoIt);
    EXPECT_TRUE(capture.errors.empty());
    EXPECT_EQ(std::memcmp(&form->Record(), &expected, sizeof expected), 0);
    Random after = form->Generator();
    EXPECT_EQ(after.Next31(), next.Next31());

    // A named set checks its own item.
    form->ApplySurveyCell(record, generator, SetOf(*FindTruthTable("nor")));
    EXPECT_EQ(form->CurrentTrainingSet().name, "nor");
    EXPECT_TRUE(form->TrainingSetItems[4]->isChecked()) << form->TrainingSetItems[4]->text().toStdString();
    EXPECT_EQ(form->DoIt->text().toStdString(), "Train NOR - 25K ");
}

TEST_F(TrainerFace, FocusFieldPutsTheFocusInTheFieldOfThatValueAndLeavingTheOldOneCommitsIt) {
    for (const TForm1::FieldRow& row : TForm1::Fields()) {
        if (row.thresholded) continue;  // Output5 is shown as a number in OUT5
        SCOPED_TRACE(row.name);
        form->FocusField(row.value);
        EXPECT_EQ(QApplication::focusWidget(), form.get()->*row.control);
    }
    TypeInto(form->W13, QStringLiteral("0.25"));
    form->FocusField(&NetworkState::Weight5);
    EXPECT_EQ(QApplication::focusWidget(), form->W35);
    EXPECT_EQ(form->Record().Weight1, 0.25f);
    // A value no field shows leaves the focus where it is.
    form->FocusField(&NetworkState::OldDelta3);
    EXPECT_EQ(QApplication::focusWidget(), form->W35);
}

TEST_F(TrainerFace, LastTracedIsTheLastCommandAndCommandTracedSaysWhenItChanged) {
    QSignalSpy traced(&form->Face(), &korvel::TrainerFace::CommandTraced);
    EXPECT_FALSE(form->LastTraced().command.has_value());

    NetworkState copy = form->Record();
    Trace expected;
    FeedForward(copy, expected);
    Click(form->Forward);
    ASSERT_EQ(traced.count(), 1);
    const LastCommand& last = form->LastTraced();
    EXPECT_EQ(last.command, NetworkCommand::Forward);
    EXPECT_TRUE(last.recorded);
    EXPECT_EQ(last.trainingSet, "XOR");
    EXPECT_EQ(last.trace.Entries().size(), expected.Entries().size());
    EXPECT_TRUE(last.error.isEmpty());

    // A training run while no Working window is open records nothing.
    form->TrainingSetItems[1]->trigger();  // AND
    Click(form->DoIt);
    EXPECT_EQ(traced.count(), 2);
    EXPECT_EQ(last.command, NetworkCommand::Train);
    EXPECT_FALSE(last.recorded);
    EXPECT_TRUE(last.trace.Entries().empty());
    EXPECT_EQ(last.trainingSet, "AND");

    // A command that raises is traced up to its error, and says so.
    TypeInto(form->LearningRateEB, QStringLiteral("1e30"));
    Click(form->Cycle);
    EXPECT_EQ(traced.count(), 3);
    EXPECT_EQ(last.command, NetworkCommand::Cycle);
    EXPECT_TRUE(last.trace.Failed());
    EXPECT_EQ(last.error.toStdString(), "Floating point overflow");
    ASSERT_EQ(capture.errors.size(), 1u);
}

}  // namespace
}  // namespace korvel
