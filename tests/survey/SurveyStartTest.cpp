// Random starts, weight axes and runs of several trainings: each CSV row is
// enough to repeat its run straight through the engine, and the survey's
// bytes do not depend on its thread count.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>

#include "engine/RunOutcome.h"
#include "survey/Grid.h"
#include "survey/Survey.h"
#include "survey/SurveyCsv.h"
#include "surveymap/SurveyMap.h"
#include "survey/SurveyRequest.h"
#include "tests/survey/DirectRun.h"

namespace korvel {
namespace {

// Wait has to come before the CSV is made, so that the text holds every run. Tests vary the thread
// count here and compare the returned bytes.
std::string CsvOf(const SurveySettings& settings, int threads) {
    Survey survey(settings, threads);
    survey.Start();
    survey.Wait();
    return SurveyCsv(survey);
}

// getline gives no part after a final separator, so the empty one is added by hand: "a,b," gives
// "a", "b" and "", while an empty text gives no parts. Quotes are not understood, so a comma
// inside a cell would split it.
std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, by);) parts.push_back(part);
    if (!text.empty() && text.back() == by) parts.emplace_back();
    return parts;
}

// A row read back by its header's names, as someone studying the CSV would.
struct CsvRow {
    std::map<std::string, std::string> value;
    // strtof goes straight from text to float, with no second rounding through double, which the
    // bit-for-bit comparisons need. An unknown column throws from at(), and an empty cell reads as
    // 0.
    float Number(const std::string& column) const { return std::strtof(value.at(column).c_str(), nullptr); }
};

std::vector<CsvRow> RowsOf(const std::string& csv) {
    std::vector<std::string> lines = Split(csv, '\n');
    lines.pop_back();  // after the last "\n"
    const std::vector<std::string> header = Split(lines.front(), ',');
    std::vector<CsvRow> rows;
    for (std::size_t l = 1; l < lines.size(); ++l) {
        const std::vector<std::string> cells = Split(lines[l], ',');
        // A row of the wrong length is reported but does not end the test, so the loop below stops
        // at the shorter of the two counts.
        EXPECT_EQ(cells.size(), header.size()) << lines[l];
        CsvRow row;
        for (std::size_t c = 0; c < header.size() && c < cells.size(); ++c) row.value[header[c]] = cells[c];
        rows.push_back(row);
    }
    return rows;
}

// The run of a row made again from the row alone: the start values with the
// row's start weights, its rate and momentum, a generator seeded with its
// seed and moved on by the nine draws of a random start, trained `trainings`
// times.
std::string RedoneRow(const CsvRow& row, const SurveyCsvShared& shared) {
    // Fields other than the nine weights, rate and momentum keep their defaults, as the row does
    // not carry them. A row can therefore be redone only if its survey left those fields of the
    // start record at their defaults or drew a random start.
    NetworkState start;
    for (const TrainableWeight& trainable : kTrainableWeights) {
        start.*trainable.weight.field = row.Number("start_" + std::string(trainable.weight.name));
    }
    // Seeds go up to 4294967295, which stoi would refuse on a 32-bit int.
    const auto seed = static_cast<std::uint32_t>(std::stoul(row.value.at("seed")));
    const int trainings = std::stoi(row.value.at("trainings"));
    // A random start has used one draw for each trainable weight before training begins. Without
    // skipping these nine, the training would see other random numbers than the survey's run did;
    // other starts draw nothing.
    const int draws = row.value.at("start") == "random" ? static_cast<int>(kTrainableWeights.size()) : 0;
    return SurveyCsvRow(
        test::DirectRun(start, row.Number("learning_rate"), row.Number("momentum"), seed, 1.0, {}, trainings, draws),
        shared);
}

// Three rates, two momenta and three seeds (41, 42 and 43) make 18 runs, with the seed changing
// fastest.
SurveySettings RandomGrid() {
    SurveySettings settings;
    settings.StartChoice = SurveyStart::Random;
    settings.Y.Values = {0.3f, 1.5f, 1e30f};  // the last raises in every run
    settings.X.Values = {0.0f, 0.9f};
    settings.FirstSeed = 41;
    settings.SeedCount = 3;
    return settings;
}

// ---------------------------------------------------------------- the start

TEST(SurveyStart, ARandomStartIsRandomizeWeightsWhenTheClockReadsTheSeed) {
    SurveySettings settings = RandomGrid();
    settings.Start.Weight1 = 5.0f;  // not read: a random start takes the start values
    settings.Start.OldDelta3 = 0.5f;
    for (std::size_t i = 0; i < settings.RunCount(); ++i) {
        // PrepareRun only builds the record and the generator of run i and trains nothing, so the
        // start can be checked by itself.
        const PreparedRun run = PrepareRun(settings, i);
        NetworkState drawn;
        Random generator;
        // This seeds the generator and draws the weights; rate and momentum are set afterwards,
        // since they come from the grid.
        RandomizeWeights(drawn, generator, settings.SeedAt(i));
        drawn.LearningRate = settings.RateAt(i);
        drawn.Momentum = settings.MomentumAt(i);
        // Comparing bytes covers the whole record, so the OldDelta3 set above would show if it
        // leaked in, and 0 and -0 count as different.
        EXPECT_EQ(std::memcmp(&run.Net, &drawn, sizeof drawn), 0) << i;
        // The training goes on from where the draw left the generator.
        Random left = run.Generator;
        for (int n = 0; n < 5; ++n) EXPECT_EQ(left.Next31(), generator.Next31()) << i;
    }
    // Runs 0 to 2 have seeds 41, 42 and 43, and run 3 opens the next cell with 41 again. The
    // weights drawn depend on the seed and not on the cell.
    EXPECT_NE(WeightsOf(PrepareRun(settings, 0).Net), WeightsOf(PrepareRun(settings, 1).Net));
    EXPECT_EQ(WeightsOf(PrepareRun(settings, 0).Net), WeightsOf(PrepareRun(settings, 3).Net)) << "same seed";
}

TEST(SurveyStart, EveryRandomStartRowRepeatsBitForBitInADirectRunOfTheEngine) {
    const SurveySettings settings = RandomGrid();
    const std::string csv = CsvOf(settings, 4);
    const std::vector<CsvRow> rows = RowsOf(csv);
    // The loop reads lines[i + 1] for each row, so the count must be right before it begins.
    ASSERT_EQ(rows.size(), settings.RunCount());
    const std::vector<std::string> lines = Split(csv, '\n');
    std::set<std::string> outcomes;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(RedoneRow(rows[i], SurveyCsvSharedOf(settings)), lines[i + 1] + "\n") << i;
        outcomes.insert(rows[i].value.at("outcome"));
    }
    // The rows say what became of each run, an error among them.
    EXPECT_TRUE(outcomes.contains("converged"));
    EXPECT_TRUE(outcomes.contains("error"));
    for (const CsvRow& row : rows) {
        // Both sides are truth values, so this checks two directions at once: an error outcome has
        // a status other than "ok", and any other outcome has "ok". The next check ties
        // converged_at to "converged" in the same way.
        EXPECT_EQ(row.value.at("outcome") == "error", row.value.at("status") != "ok") << row.value.at("status");
        EXPECT_EQ(row.value.at("outcome") == "converged", !row.value.at("converged_at").empty());
        EXPECT_TRUE(OutcomeFromWord(row.value.at("outcome"))) << row.value.at("outcome");
    }
}

// Two rates, two momenta and four seeds make 16 runs of two trainings each.
TEST(SurveyStart, KTrainingsAreKTrainingRunsInARowWithOneGenerator) {
    SurveySettings settings = RandomGrid();
    settings.Y.Values = {0.05f, 0.5f};
    settings.SeedCount = 4;
    settings.Trainings = 2;
    Survey survey(settings, 4);
    survey.Start();
    survey.Wait();
    bool later = false;  // some run converged only in its second training
    for (std::size_t i = 0; i < settings.RunCount(); ++i) {
        const PreparedRun start = PrepareRun(settings, i);
        // start.Net already holds the drawn weights, so the direct run only moves its new
        // generator past those nine draws, then trains twice.
        const RunResult direct =
            test::DirectRun(start.Net, settings.RateAt(i), settings.MomentumAt(i), settings.SeedAt(i), 1.0, {}, 2, 9);
        // Both rows take the default shared cells, so a difference can only come from the runs
        // themselves.
        EXPECT_EQ(SurveyCsvRow(survey.Result(i)), SurveyCsvRow(direct)) << i;
        // ConvergedAt counts on through the trainings, so a value of kSamplesPerRun or more lies
        // in the second one. A run that never converged counts as 0 and does not set the flag.
        later = later || survey.Result(i).ConvergedAt.value_or(0) >= kSamplesPerRun;
        // One training is not the first half of two: the outcome is judged at the end.
        if (i == 0) {
            SurveySettings once = settings;
            once.Trainings = 1;
            // Other final weights show that the second training did change the network.
            EXPECT_NE(RunSurveyRun(once, i).Weights, survey.Result(i).Weights);
        }
    }
    EXPECT_TRUE(later) << "the grid should show a run that a second training makes converge";
    EXPECT_NE(SurveyCsv(survey).find(",random,2,"), std::string::npos);
}

// ---------------------------------------------------------------- weight axes

TEST(SurveyStart, AWeightAxisSetsThatStartWeightAfterTheDrawOrTheRecord) {
    for (const SurveyStart start : {SurveyStart::Random, SurveyStart::Values}) {
        SurveySettings settings;
        settings.StartChoice = start;
        // Two values by three by two seeds make 12 runs for each kind of start.
        settings.Y = {SurveyVariable::Weight5, {-2.0f, 0.5f}};
        settings.X = {SurveyVariable::Weight6, {1.5f, -3.0f, 0.0f}};
        // Neither axis varies rate or momentum, so these fixed values apply to every run and must
        // appear in every row.
        settings.LearningRate = 0.7f;
        settings.Momentum = 0.6f;
        settings.SeedCount = 2;
        const std::string csv = CsvOf(settings, 3);
        const std::vector<CsvRow> rows = RowsOf(csv);
        ASSERT_EQ(rows.size(), settings.RunCount());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const CsvRow& row = rows[i];
            // Exact equality is right here, because the CSV's number texts read back as the same
            // float.
            EXPECT_EQ(row.Number("start_Weight5"), settings.YAt(i)) << i;
            EXPECT_EQ(row.Number("start_Weight6"), settings.XAt(i)) << i;
            EXPECT_EQ(row.value.at("learning_rate"), "0.7");
            EXPECT_EQ(row.value.at("momentum"), "0.6");
            EXPECT_EQ(row.value.at("start"), StartWord(start));
            // For a start from values this stays the default record; for a random one it is drawn
            // without any axis.
            NetworkState drawn;
            if (start == SurveyStart::Random) {
                Random generator;
                RandomizeWeights(drawn, generator, settings.SeedAt(i));
            }
            // These weights are on no axis. They must equal the plain draw, which shows that an
            // axis value replaces its weight after the draw and does not shift the numbers the
            // others get.
            EXPECT_EQ(row.Number("start_Weight1"), drawn.Weight1) << i;
            EXPECT_EQ(row.Number("start_BiasWeight5"), drawn.BiasWeight5) << i;
            EXPECT_EQ(RedoneRow(row, SurveyCsvSharedOf(settings)), Split(csv, '\n')[i + 1] + "\n") << i;
        }
    }
}

// Five bias weights, three rates and three seeds make 45 runs, so 15 threads have several each to
// share and may finish them in any order.
TEST(SurveyStart, TheBytesAreTheSameOnOneAndFifteenThreads) {
    SurveySettings settings;
    settings.StartChoice = SurveyStart::Random;
    settings.Y = {SurveyVariable::BiasWeight3, AxisValues({-4.0, 4.0, 5})};
    settings.X = {SurveyVariable::LearningRate, {0.2f, 2.0f, 8.0f}};
    settings.SeedCount = 3;
    settings.Trainings = 2;
    EXPECT_EQ(CsvOf(settings, 1), CsvOf(settings, 15));
}

TEST(SurveyStart, AWeightThatMakesARunRaiseIsThatRunsErrorOutcome) {
    SurveySettings settings;
    settings.StartChoice = SurveyStart::Random;
    // These fit a single, whose largest value is about 3.4028e38, but leave so little room that
    // training can overflow.
    settings.Y = {SurveyVariable::Weight6, {3e38f, 3.4e38f}};
    settings.X = {SurveyVariable::Weight5, {3e38f, 0.5f}};
    settings.SeedCount = 2;
    Survey survey(settings, 2);
    survey.Start();
    survey.Wait();
    // Raised runs count as done too: an error ends its own run and not the survey.
    ASSERT_EQ(survey.RunsDone(), settings.RunCount());
    std::size_t raised = 0;
    for (std::size_t i = 0; i < settings.RunCount(); ++i) {
        const RunResult& run = survey.Result(i);
        EXPECT_EQ(run.Outcome == RunOutcome::Stopped, run.Raised()) << i;
        if (run.Raised()) {
            ++raised;
            EXPECT_EQ(run.Error, "Floating point overflow") << i;
        }
    }
    // Both bounds are needed: with no raised run the checks in the loop would prove little, and
    // with all raised nothing would show that the others go on.
    EXPECT_GT(raised, 0u);
    EXPECT_LT(raised, settings.RunCount()) << "the others run on";
}

// ---------------------------------------------------------------- defaults, requests, words

TEST(SurveyDefaults, AreTheReferenceRandomSurvey) {
    const SurveySettings settings = DefaultSurveySettings();
    EXPECT_EQ(settings.StartChoice, SurveyStart::Random);
    EXPECT_EQ(settings.Y.Variable, SurveyVariable::LearningRate);
    // The expected values come from AxisValues too, so this fixes the ends and the count of the
    // axis, not how the values between are spaced.
    EXPECT_EQ(settings.Y.Values, AxisValues({0.05, 2.0, 40}));
    EXPECT_EQ(settings.X.Variable, SurveyVariable::Momentum);
    EXPECT_EQ(settings.X.Values, AxisValues({0.0, 0.95, 20}));
    EXPECT_EQ(settings.SeedCount, 10u);
    EXPECT_EQ(settings.FirstSeed, 1u);
    EXPECT_EQ(settings.Trainings, 1);
    EXPECT_EQ(settings.LearningRate, 0.1f);
    EXPECT_EQ(settings.Momentum, 0.3f);
    // 40 rates by 20 momenta by 10 seeds.
    EXPECT_EQ(settings.RunCount(), 8000u);
}

TEST(SurveyRequest, RefusesWhatNoSurveyCanRun) {
    // Each case starts from a default request and changes only what should be refused. The lambdas
    // are called on the spot, so the table holds finished requests.
    const struct {
        const char* name;
        SurveyRequest request;
        const char* message;
    } cases[] = {
        {"unknown name",
         [] {
             SurveyRequest r;
             r.XName = "Weight0";
             return r;
         }(),
         "--x: 'Weight0' is none of LearningRate, Momentum, Weight1 ... Weight6, BiasWeight3 ... BiasWeight5"},
        {"same name",
         [] {
             SurveyRequest r;
             // Only x is set: y varies LearningRate by default, and that makes the clash.
             r.XName = "LearningRate";
             return r;
         }(),
         "--x and --y both vary LearningRate"},
        {"weight beyond single",
         [] {
             SurveyRequest r;
             r.YName = "Weight3";
             // 1e39 is a valid double but lies above the largest single, about 3.4e38, so it must
             // be refused rather than turned into infinity.
             r.Y = "0:1e39:2";
             return r;
         }(),
         "--y: the grid value 1e+39 is beyond the range of a single"},
        {"trainings",
         [] {
             SurveyRequest r;
             // One above the highest count allowed. The request keeps the text as typed, so the
             // message can quote it.
             r.Trainings = "41";
             return r;
         }(),
         "--trainings needs a whole number from 1 to 40, not '41'"},
        {"momentum",
         [] {
             SurveyRequest r;
             r.Momentum = "x";
             return r;
         }(),
         "--momentum: 'x' is not a number"},
    };
    for (const auto& c : cases) {
        SurveySettings settings;
        try {
            // The default names supply the "--x" and "--y" spelling seen in the messages.
            ReadSurveyRequest(c.request, SurveyRequestNames{}, settings);
            ADD_FAILURE() << c.name << " was accepted";
        } catch (const SurveyRequestError& error) {
            EXPECT_STREQ(error.what(), c.message) << c.name;
        }
    }
}

TEST(SurveyVariable, NamesEveryAxisAsTheRecordDoes) {
    // The learning rate, the momentum and the nine trainable weights: 11 variables.
    ASSERT_EQ(SurveyVariables().size(), 2 + kTrainableWeights.size());
    for (const SurveyVariable variable : SurveyVariables()) {
        EXPECT_EQ(VariableFromName(VariableName(variable)), variable);
        if (IsWeight(variable)) {
            const NetworkField* field = FindNetworkField(VariableName(variable));
            // The field is dereferenced next, so a name the record does not know must end the test
            // here.
            ASSERT_NE(field, nullptr) << VariableName(variable);
            EXPECT_EQ(VariableField(variable), field->field);
            EXPECT_EQ(VariableCaption(variable), "start " + std::string(VariableName(variable)));
        }
    }
    // The loop checks fields of weights only, so Momentum is checked by itself.
    EXPECT_EQ(VariableField(SurveyVariable::Momentum), &NetworkState::Momentum);
    // A name has to match in full; a near miss of BiasWeight5 gives no variable.
    EXPECT_FALSE(VariableFromName("Bias5"));
}

TEST(SurveyMapTitle, SaysWhichStartAndWhatWasFixed) {
    SurveySettings settings = DefaultSurveySettings();
    EXPECT_EQ(SurveyMapTitle(settings, MapKind::Converged),
              "XOR, random start weights, 10 seeds a cell: share that converged (the error sum of 101 samples stays "
              "below 1)");
    // With weights on both axes, rate and momentum are fixed for the whole map, so the caption has
    // to state both.
    settings.Y = {SurveyVariable::Weight5, {0.0f}};
    settings.X = {SurveyVariable::Weight6, {0.0f}};
    settings.Trainings = 3;
    settings.SeedCount = 1;
    EXPECT_EQ(SurveyRunCaption(settings), "random start weights, learning rate 0.1, momentum 0.3, 3 trainings a run");
    settings.StartChoice = SurveyStart::File;
    settings.StartFile = "/home/me/stuck.kvl";
    // Momentum is now an axis, so the caption drops its fixed value and keeps only the learning
    // rate. A single training is not mentioned either, and the file appears without its folders.
    settings.X = {SurveyVariable::Momentum, {0.0f}};
    settings.Trainings = 1;
    EXPECT_EQ(SurveyRunCaption(settings), "all runs from stuck.kvl, learning rate 0.1");
    // StartFile is still set, but the caption follows StartChoice and no longer names it.
    settings.StartChoice = SurveyStart::Trainer;
    EXPECT_EQ(SurveyRunCaption(settings), "all runs from the trainer's record, learning rate 0.1");
}

}  // namespace
}  // namespace korvel
