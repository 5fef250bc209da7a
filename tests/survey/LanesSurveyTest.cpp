// A survey in lanes writes the very bytes the scalar engine's survey writes:
// the reference grid, truth-table grids and grids from several start records,
// on one thread and on every core, on the best instruction set and on every
// older one; and korvel-lab survey --engine switches between the two.
#include <gtest/gtest.h>

#include <QProcess>
#include <QThread>

#include <string>

#include "engine/TruthTables.h"
#include "survey/Grid.h"
#include "survey/Lanes.h"
#include "survey/Survey.h"
#include "survey/SurveyCsv.h"

namespace korvel {
namespace {

// Takes the settings by value, so setting the engine here leaves the caller's copy alone and the
// same settings can serve several surveys. SurveyCsv reads the survey only after Wait has
// returned.
std::string Csv(SurveySettings settings, SurveyEngine engine, int threads) {
    settings.Engine = engine;
    Survey survey(std::move(settings), threads);
    survey.Start();
    survey.Wait();
    return SurveyCsv(survey);
}

// The scalar survey is made once and serves as the reference for both lane surveys. An ASSERT here
// leaves only this helper, not the test that called it.
void ExpectSameBytes(const SurveySettings& settings, const char* name) {
    SCOPED_TRACE(name);
    const std::string scalar = Csv(settings, SurveyEngine::Scalar, 0);
    // One line for each run and one for the header: 40 rates, 20 momenta and 5 seeds make 4,000
    // runs and 4,001 lines. Without this check two CSVs cut short alike would still compare equal.
    ASSERT_EQ(std::count(scalar.begin(), scalar.end(), '\n'), static_cast<long>(settings.RunCount()) + 1);
    EXPECT_EQ(Csv(settings, SurveyEngine::Lanes, 1), scalar) << "one thread";
    EXPECT_EQ(Csv(settings, SurveyEngine::Lanes, 0), scalar) << QThread::idealThreadCount() << " threads";
}

// Rates go on Y and momenta on X. Only the values are set, so this relies on those axes varying
// learning rate and momentum by default.
SurveySettings Grid(GridAxis rates, GridAxis momenta, std::uint32_t seeds) {
    SurveySettings settings;
    settings.Y.Values = AxisValues(rates);
    settings.X.Values = AxisValues(momenta);
    settings.SeedCount = seeds;
    return settings;
}

TEST(LanesSurvey, ReferenceGridGivesTheScalarBytes) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    // The whole grid's 10^8 samples take minutes under a sanitizer: every
    // rate and momentum of it, one seed.
    ExpectSameBytes(Grid({0.05, 2.0, 40}, {0.0, 0.95, 20}, 1), "reference grid, one seed");
#else
    ExpectSameBytes(Grid({0.05, 2.0, 40}, {0.0, 0.95, 20}, 5), "reference grid");
    SurveySettings random = DefaultSurveySettings();
    random.SeedCount = 2;
    ExpectSameBytes(random, "the default random survey, two seeds");
#endif
}

// The limit on the instruction set is kept outside the fixture, so it outlives a test. TearDown
// puts it back to 0, or the tests that follow would run under the last target's limit.
class LanesSurveyOnEveryTarget : public testing::TestWithParam<std::int64_t> {
protected:
    void SetUp() override { LimitLaneTarget(GetParam()); }
    void TearDown() override { LimitLaneTarget(0); }
};

TEST_P(LanesSurveyOnEveryTarget, TruthTableGridsGiveTheScalarBytes) {
    for (const char* name : {"and", "nor", "xnor"}) {
        SurveySettings settings = Grid({0.1, 3.0, 9}, {0.0, 0.9, 4}, 2);
        settings.Set = SetOf(*FindTruthTable(name));
        ExpectSameBytes(settings, name);
    }
}

TEST_P(LanesSurveyOnEveryTarget, GridsFromOtherStartRecordsGiveTheScalarBytes) {
    for (std::uint32_t seed : {3u, 1234u, 99999u}) {
        SurveySettings settings = Grid({0.2, 2.5, 7}, {0.0, 0.95, 4}, 2);
        Random random;
        RandomizeWeights(settings.Start, random, seed);
        // A record mid-run: previous changes and outputs of its own.
        settings.Start.OldDelta1 = 0.0125f * static_cast<float>(seed % 7);
        settings.Start.OldDelta5 = -0.03f;
        settings.Start.Output5 = 0.75f;
        ExpectSameBytes(settings, ("weights drawn with seed " + std::to_string(seed)).c_str());
    }
    SurveySettings custom = Grid({0.5, 1.5, 3}, {0.3, 0.6, 2}, 3);
    custom.Set = CustomSet({{0.25f, -1.0f, 0.5f}, {2.0f, 0.125f, 1.0f}, {-0.5f, 0.75f, 0.0f}});
    ExpectSameBytes(custom, "custom rows");
}

TEST_P(LanesSurveyOnEveryTarget, RandomStartsWeightAxesAndTrainingsGiveTheScalarBytes) {
    // Each run's start drawn at its seed, the generator going on from the draw.
    SurveySettings random = Grid({0.3, 1e30, 3}, {0.0, 0.9, 3}, 3);  // rates of 5e29 and 1e30 raise
    random.StartChoice = SurveyStart::Random;
    // Three trainings follow one another within a run, so the generator's state after one training
    // matters to the next.
    random.Trainings = 3;
    ExpectSameBytes(random, "random starts, three trainings");
    SurveySettings weights;
    // With weights on both axes, learning rate and momentum come from the fixed settings below.
    // The X values are -3e38, 0 and 3e38: the outer two still fit a single, so they are valid grid
    // values.
    weights.StartChoice = SurveyStart::Random;
    weights.Y = {SurveyVariable::Weight5, AxisValues({-4.0, 4.0, 4})};
    weights.X = {SurveyVariable::BiasWeight4, AxisValues({-3e38, 3e38, 3})};  // the large ones raise
    weights.LearningRate = 0.7f;
    weights.Momentum = 0.8f;
    weights.SeedCount = 2;
    weights.Trainings = 2;
    ExpectSameBytes(weights, "weight axes");
}

INSTANTIATE_TEST_SUITE_P(Targets, LanesSurveyOnEveryTarget, testing::ValuesIn(LaneTargets()),
                         [](const testing::TestParamInfo<std::int64_t>& info) { return LaneTargetName(info.param); });

struct LabOutcome {
    int exitCode = -1;
    std::string out, err;
};

LabOutcome Lab(const QStringList& arguments) {
    QProcess lab;
    lab.start(QStringLiteral(KORVEL_LAB), QStringList{"survey"} + arguments);
    // EXPECT rather than ASSERT, because ASSERT needs a function returning void. After two minutes
    // without an end the test is marked failed, and the outcome is still returned.
    EXPECT_TRUE(lab.waitForFinished(120000));
    return {lab.exitCode(), lab.readAllStandardOutput().toStdString(), lab.readAllStandardError().toStdString()};
}

TEST(LanesSurvey, LabEngineSwitchGivesTheSameCsv) {
    const QStringList grid = {"--rates", "0.1:2:6", "--momenta", "0:0.9:4", "--seeds", "3", "--csv", "-", "--quiet"};
    const LabOutcome lanes = Lab(grid + QStringList{"--engine", "lanes"});
    const LabOutcome scalar = Lab(grid + QStringList{"--engine", "scalar"});
    const LabOutcome byDefault = Lab(grid);
    ASSERT_EQ(lanes.exitCode, 0) << lanes.err;
    ASSERT_EQ(scalar.exitCode, 0) << scalar.err;
    // 6 rates, 4 momenta and 3 seeds make 72 runs, and the header makes 73 lines.
    EXPECT_EQ(std::count(lanes.out.begin(), lanes.out.end(), '\n'), 6 * 4 * 3 + 1);
    EXPECT_EQ(lanes.out, scalar.out);
    // Holds whichever engine is the default, since both must write the same bytes.
    EXPECT_EQ(byDefault.out, scalar.out);
}

TEST(LanesSurvey, LabRefusesAnUnknownEngine) {
    const LabOutcome outcome = Lab({"--rates", "0.1:0.5:3", "--momenta", "0:0.9:2", "--engine", "simd"});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_EQ(outcome.err,
              "korvel-lab survey: --engine needs lanes or scalar, not 'simd'\nTry 'korvel-lab survey --help'.\n");
    EXPECT_EQ(outcome.out, "");
}

}  // namespace
}  // namespace korvel
