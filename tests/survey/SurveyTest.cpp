// The survey's grid and its runs: each run is the trainer's own run from the
// same record and seed, results keep their grid place whatever the thread
// count, a cancel keeps what finished, and a run that raises is a result.
#include <gtest/gtest.h>

#include <thread>

#include <QSignalSpy>
#include <QTest>

#include "engine/Errors.h"
#include "engine/FloatEnvironment.h"
#include "engine/TruthTables.h"
#include "survey/CellSummary.h"
#include "survey/Grid.h"
#include "survey/Survey.h"
#include "survey/SurveyCsv.h"
#include "tests/survey/DirectRun.h"

namespace korvel {
namespace {

// ---------------------------------------------------------------- grid axes

TEST(GridAxis, ValuesAreWorkedInDoubleAndRoundedOnce) {
    // Forty values span 39 steps, so the step is (2.0 - 0.05) / 39 = 0.05 and value 1 is 0.1. The
    // loop compares exactly, so the axis has to work in double and cast to single last, as the
    // expected value does.
    const std::vector<float> rates = AxisValues(ParseGridAxis("0.05:2:40"));
    ASSERT_EQ(rates.size(), 40u);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(rates[i], static_cast<float>(0.05 + i * (2.0 - 0.05) / 39)) << i;
    }
    EXPECT_EQ(rates.front(), 0.05f);
    EXPECT_EQ(rates.back(), 2.0f);
    // Summed in single, the 0.05 steps would drift off these values.
    EXPECT_EQ(AxisValues(ParseGridAxis("0:0.95:20"))[19], 0.95f);
    // A count of 1 has no step to divide by: the axis is FROM alone, and TO has no effect.
    EXPECT_EQ(AxisValues(ParseGridAxis("0.7:3:1")), std::vector<float>{0.7f});
    EXPECT_EQ(AxisValues(ParseGridAxis("1:0:3")), (std::vector<float>{1.0f, 0.5f, 0.0f}));
    EXPECT_EQ(AxisValues(ParseGridAxis("-1e30:1e30:2")), (std::vector<float>{-1e30f, 1e30f}));
}

TEST(GridAxis, RefusesWhatIsNotFromToCount) {
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"1:0:0", "the count must be at least 1, not 0"},
        {"0:1:-3", "the count must be at least 1, not -3"},
        {"0:1:2.5", "'2.5' is not a whole number"},
        {"0:1", "'0:1' is not FROM:TO:COUNT"},
        {"0:1:2:3", "'0:1:2:3' is not FROM:TO:COUNT"},
        {"0,1:1:2", "'0,1' is not a number"},
        {":1:2", "'' is not a number"},
        {"nan:1:2", "'nan' is not a number"},
        {"0:inf:2", "'inf' is not a number"},
        {"0:1e39:2", "the grid value 1e+39 is beyond the range of a single"},
        {"0:1:10000001", "a count of 10000001 makes more than 10,000,000 runs"},
        {"1e-400:1:2", "'1e-400' is beyond the range of a single"},
        {"0:1e400:2", "'1e400' is beyond the range of a single"},
        {"123456.789:123456.79:3",
         "two of its values round to the same single, 123456.79: give fewer values or a wider range"},
        {"1:1:2", "two of its values round to the same single, 1: give fewer values or a wider range"},
    };
    for (const auto& c : cases) {
        try {
            ParseGridAxis(c.text);
            ADD_FAILURE() << c.text << " was accepted";
        } catch (const Error& error) {
            EXPECT_STREQ(error.what(), c.message) << c.text;
        }
    }
}

// ---------------------------------------------------------------- runs equal direct runs

NetworkState ChangedRecord() {
    NetworkState net;
    net.Weight1 = -0.4f;
    net.Weight5 = 1.25f;
    net.BiasWeight4 = -0.75f;
    net.BiasInput = 0.5f;
    // Previous changes from an earlier step: the first momentum term uses them.
    net.OldDelta1 = 0.02f;
    net.OldDelta6 = -0.03f;
    net.OldDeltaBW5 = 0.01f;
    return net;
}

// One grid to survey, of rates × momenta × seeds runs. Seeds count up from firstSeed, so firstSeed
// 7 with 3 seeds runs 7, 8 and 9.
struct GridCase {
    const char* name;
    NetworkState start;
    std::vector<float> rates;
    std::vector<float> momenta;
    std::uint32_t firstSeed;
    std::uint32_t seeds;
    double convergedBelow;
};

void PrintTo(const GridCase& c, std::ostream* out) { *out << c.name; }

// Fills in the axes' values but leaves their variables as SurveySettings sets them. The comparison
// with DirectRun holds only while Y defaults to the learning rate and X to the momentum.
SurveySettings SettingsOf(const GridCase& c) {
    SurveySettings settings;
    settings.Start = c.start;
    settings.Y.Values = c.rates;
    settings.X.Values = c.momenta;
    settings.FirstSeed = c.firstSeed;
    settings.SeedCount = c.seeds;
    settings.ConvergedBelow = c.convergedBelow;
    return settings;
}

// Wait has to come before RunsDone and SurveyCsv, or both could see a survey still at work. The
// check is an EXPECT because gtest's ASSERT macros do not compile in a function that returns a
// string.
std::string Finished(Survey& survey) {
    survey.Start();
    survey.Wait();
    EXPECT_EQ(survey.RunsDone(), survey.RunCount());
    return SurveyCsv(survey);
}

class SurveyGrid : public ::testing::TestWithParam<GridCase> {};

// Compares whole strings twice: eight threads against one, then one thread against runs made one
// after another without a Survey. The first comparison alone would miss an error that both surveys
// share.
TEST_P(SurveyGrid, EveryRowIsTheDirectRunAndThreadsChangeNoByte) {
    const GridCase& c = GetParam();
    const SurveySettings settings = SettingsOf(c);
    Survey one(settings, 1);
    Survey eight(settings, 8);
    const std::string csv = Finished(one);
    EXPECT_EQ(Finished(eight), csv);

    // The direct runs, in the grid order the rows promise: rate, momentum, seed.
    std::string expected = SurveyCsvHeader();
    // The nesting fixes the row order: the seed changes fastest, the rate slowest. With 3 rates, 2
    // momenta and 2 seeds, the second of each makes row 1 × 4 + 1 × 2 + 1 = 7, counted from 0.
    for (const float rate : c.rates) {
        for (const float momentum : c.momenta) {
            for (std::uint32_t s = 0; s < c.seeds; ++s) {
                expected += SurveyCsvRow(test::DirectRun(c.start, rate, momentum, c.firstSeed + s, c.convergedBelow));
            }
        }
    }
    EXPECT_EQ(csv, expected);
}

// The lambda hands each name to gtest as the test's name, so names must be unique and use letters,
// digits and underscores only. OneCellSeedsUpToTheLast ends on seed 4294967291 + 4 = 4294967295,
// the largest 32-bit value; a sixth seed would wrap to 0.
INSTANTIATE_TEST_SUITE_P(
    Grids, SurveyGrid,
    ::testing::Values(
        GridCase{"StartValues3x2x2", NetworkState{}, {0.1f, 0.3f, 0.5f}, {0.0f, 0.9f}, 1, 2, 1.0},
        GridCase{"ChangedRecordWithPreviousChanges", ChangedRecord(), {0.2f, 1.5f}, {0.3f, 0.95f}, 7, 3, 1.0},
        GridCase{"OneCellSeedsUpToTheLast", NetworkState{}, {0.5f}, {0.9f}, 4294967291u, 5, 1.0},
        GridCase{"StrictThreshold", NetworkState{}, {0.05f, 2.0f}, {0.0f, 0.5f}, 1, 2, 0.05},
        GridCase{"NegativeRateAndRaisingRates", NetworkState{}, {-0.5f, 1e30f, 3e38f}, {0.3f}, 1, 2, 1.0}),
    [](const ::testing::TestParamInfo<GridCase>& info) { return std::string(info.param.name); });

// The two records differ only in three previous changes, while rate, momentum and seed are the
// same, so a different row can come from nothing else. The momentum must not be 0, which would
// multiply the previous changes away.
TEST(Survey, UsesTheWholeStartRecordIncludingThePreviousChanges) {
    NetworkState withoutChanges = ChangedRecord();
    withoutChanges.OldDelta1 = withoutChanges.OldDelta6 = withoutChanges.OldDeltaBW5 = 0.0f;
    const RunResult a = RunOne(ChangedRecord(), 0.5f, 0.9f, 1, 1.0);
    const RunResult b = RunOne(withoutChanges, 0.5f, 0.9f, 1, 1.0);
    EXPECT_NE(SurveyCsvRow(a), SurveyCsvRow(b));
}

// ---------------------------------------------------------------- runs that raise

TEST(Survey, ARunThatRaisesIsARowAndLeavesItsNeighboursAlone) {
    SurveySettings settings;
    settings.Y.Values = {0.5f, 1e30f, 0.7f};
    settings.X.Values = {0.3f};
    settings.SeedCount = 2;
    Survey survey(settings, 4);
    Finished(survey);
    for (std::size_t s = 0; s < 2; ++s) {
        const RunResult& raised = survey.Result(settings.IndexOf(1, 0, s));
        EXPECT_EQ(raised.Error, "Floating point overflow");
        EXPECT_FALSE(raised.FinalErrorSum);
        EXPECT_FALSE(raised.ConvergedAt);
        const std::string row = SurveyCsvRow(raised);
        EXPECT_TRUE(row.starts_with("1e+30,0.3," + std::to_string(s + 1) + ",xor,values,1,error,")) << row;
        EXPECT_NE(row.find(",0.132,Floating point overflow,,,"), std::string::npos) << row;
    }
    // Each neighbour is the run it would be in a survey of its own.
    for (const std::size_t r : {0u, 2u}) {
        SurveySettings alone = settings;
        alone.Y.Values = {settings.Y.Values[r]};
        Survey own(alone, 1);
        Finished(own);
        for (std::size_t s = 0; s < 2; ++s) {
            EXPECT_EQ(SurveyCsvRow(survey.Result(settings.IndexOf(r, 0, s))), SurveyCsvRow(own.Result(s)));
            EXPECT_EQ(survey.Result(settings.IndexOf(r, 0, s)).Error, "");
        }
    }
}

// ---------------------------------------------------------------- the floating-point environment

// A program that started the survey from a thread whose x87 unit rounds to
// 24 bits, with flush-to-zero and denormals-are-zero on (what a library may
// leave behind): the survey's threads inherit it, and each sets the exact one
// for its work, so every row is the row of a survey started rightly, in the
// scalar engine and in lanes alike.
#if defined(__x86_64__) || defined(__i386__)
TEST(Survey, ThreadsStartedInAWrongFloatEnvironmentTrainInTheExactOne) {
    for (const SurveyEngine engine : {SurveyEngine::Scalar, SurveyEngine::Lanes}) {
        SurveySettings settings;
        settings.Engine = engine;
        settings.Y.Values = {0.5f, 1.7f};
        settings.X.Values = {0.0f, 0.9f};
        settings.SeedCount = 2;
        Survey right(settings, 2);
        Finished(right);
        std::vector<std::string> wrongRows;
        std::thread starter([&] {
            const FloatControl exact = ReadFloatControl();
            WriteFloatControl({exact.sse | 0x8040u, static_cast<unsigned short>(exact.x87 & ~0x0300u)});
            Survey wrong(settings, 2);
            wrong.Start();
            wrong.Wait();
            WriteFloatControl(exact);
            for (std::size_t i = 0; i < wrong.RunCount(); ++i) wrongRows.push_back(SurveyCsvRow(wrong.Result(i)));
        });
        starter.join();
        ASSERT_EQ(wrongRows.size(), right.RunCount());
        for (std::size_t i = 0; i < right.RunCount(); ++i) EXPECT_EQ(wrongRows[i], SurveyCsvRow(right.Result(i))) << i;
    }
}
#endif

// ---------------------------------------------------------------- cancel, progress, signals

TEST(Survey, TrainsOnItsRowsAndNamesThemInEachRow) {
    const TruthTable& nand = *FindTruthTable("nand");
    SurveySettings settings;
    settings.Y.Values = {0.1f, 0.9f};
    settings.X.Values = {0.5f};
    settings.SeedCount = 2;
    settings.Set = SetOf(nand);
    Survey survey(settings, 2);
    Finished(survey);
    for (std::size_t i = 0; i < settings.RunCount(); ++i) {
        NetworkState net = settings.Start;
        net.LearningRate = settings.RateAt(i);
        net.Momentum = settings.MomentumAt(i);
        Random random;
        random.Seed(settings.SeedAt(i));
        test::KeepEveryReport listener;
        TrainRows(net, random, listener, nand.rows);
        const RunResult& run = survey.Result(i);
        EXPECT_EQ(run.FinalErrorSum, listener.Reports.back().ErrorSum) << i;
        EXPECT_EQ(run.Weights[0], net.Weight1) << i;
        EXPECT_EQ(run.Weights[8], net.BiasWeight5) << i;
    }
    // RunOne's rows default to XOR's, which leave other weights.
    EXPECT_NE(survey.Result(0).Weights, RunOne(settings.Start, 0.1f, 0.5f, 1, 1.0).Weights);
    EXPECT_TRUE(SurveyCsv(survey).find("\n0.1,0.5,1,nand,values,1,converged,") != std::string::npos)
        << SurveyCsv(survey);

    // A set the run cannot train on is every run's error, not the survey's.
    settings.Set.rows.clear();
    Survey none(settings, 2);
    Finished(none);
    for (std::size_t i = 0; i < settings.RunCount(); ++i) EXPECT_EQ(none.Result(i).Error, "Range check error");
}

TEST(Survey, CancelStopsAfterTheRunsUnderWayAndKeepsWhatFinished) {
    SurveySettings settings;
    // 30 rates × 10 momenta × 10 seeds make 3000 runs, so two threads that have finished 4 still
    // have plenty left for the cancel to stop.
    settings.Y.Values = AxisValues({0.1, 1.0, 30});
    settings.X.Values = AxisValues({0.0, 0.9, 10});
    settings.SeedCount = 10;
    constexpr int kThreads = 2;
    Survey survey(settings, kThreads);
    survey.Start();
    // Generous: the limit is there only so that a survey that never gets going
    // fails the test instead of hanging it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return survey.RunsDone() >= 4; }, 60000));
    // The count is read after Cancel, not before: runs that finish between the wait above and the
    // cancel would otherwise be charged to the bound below. The second count is read once Wait has
    // returned, when it no longer moves.
    survey.Cancel();
    const std::size_t doneAtCancel = survey.RunsDone();
    survey.Wait();
    const std::size_t done = survey.RunsDone();
    // Only the runs already under way may finish after the cancel: one batch
    // of lanes a thread.
    EXPECT_LE(done - doneAtCancel, kThreads * LaneBatch());
    ASSERT_LT(done, survey.RunCount());

    // Finished runs need not be the first ones of the grid. Both this loop and the CSV skip the
    // gaps and go by index, so the rows stay in grid order.
    std::string expected = SurveyCsvHeader();
    std::size_t kept = 0;
    for (std::size_t i = 0; i < survey.RunCount(); ++i) {
        if (!survey.IsDone(i)) continue;
        ++kept;
        expected += SurveyCsvRow(test::DirectRun(settings.Start, settings.RateAt(i), settings.MomentumAt(i),
                                                 settings.SeedAt(i), settings.ConvergedBelow));
    }
    EXPECT_EQ(kept, done);
    EXPECT_EQ(SurveyCsv(survey), expected);
}

TEST(Survey, SignalsTheEndOnceWithEveryRunDone) {
    SurveySettings settings;
    settings.Y.Values = {0.3f, 0.6f};
    settings.X.Values = {0.0f, 0.5f, 0.9f};
    settings.SeedCount = 2;
    Survey survey(settings, 3);
    // The spy is attached before Start, or a quick survey could end before anyone listens.
    QSignalSpy finished(&survey, &Survey::Finished);
    survey.Start();
    // Finished is queued to this thread; qWaitFor runs its event loop.
    ASSERT_TRUE(QTest::qWaitFor([&] { return finished.count() == 1; }, 10000));
    QCoreApplication::processEvents();  // and no second one follows
    EXPECT_EQ(finished.count(), 1);
    EXPECT_EQ(survey.RunsDone(), survey.RunCount());
    for (std::size_t i = 0; i < survey.RunCount(); ++i) EXPECT_TRUE(survey.IsDone(i)) << i;
}

// ---------------------------------------------------------------- cell summaries

TEST(CellSummary, MedianRunIsTheLowerMedianByFinalErrorSumWithRaisedRunsLast) {
    SurveySettings settings;
    settings.Y.Values = {0.4f, 1e30f};
    settings.X.Values = {0.9f};
    settings.FirstSeed = 10;
    settings.SeedCount = 4;  // even: the lower of the two middle runs
    settings.ConvergedBelow = 0.3;
    Survey survey(settings, 4);
    Finished(survey);

    std::vector<RunResult> runs;
    for (std::size_t s = 0; s < 4; ++s) runs.push_back(survey.Result(settings.IndexOf(0, 0, s)));
    // Dereferences FinalErrorSum, which a raised run leaves empty, so all four runs at rate 0.4
    // need to have finished.
    std::sort(runs.begin(), runs.end(),
              [](const RunResult& a, const RunResult& b) { return *a.FinalErrorSum < *b.FinalErrorSum; });
    const CellSummary cell = SummarizeCell(survey, 0, 0);
    EXPECT_EQ(cell.Runs, 4u);
    EXPECT_EQ(cell.Raised, 0u);
    // The lower median of n sorted runs is index (n - 1) / 2, here 3 / 2 = 1. It is a run that was
    // really made, so it has a seed to name.
    EXPECT_EQ(cell.MedianSeed, runs[1].Seed);
    EXPECT_EQ(cell.MedianFinalErrorSum, runs[1].FinalErrorSum);
    // The convergence median is taken over the converged runs alone, sorted by their own values,
    // so it need not belong to the median run above.
    std::vector<std::int32_t> convergedAt;
    for (const RunResult& run : runs) {
        if (run.ConvergedAt) convergedAt.push_back(*run.ConvergedAt);
    }
    std::sort(convergedAt.begin(), convergedAt.end());
    EXPECT_EQ(cell.Converged, convergedAt.size());
    // size() is unsigned: on an empty list size() - 1 would wrap to a huge index, so the ASSERT
    // has to come first.
    ASSERT_FALSE(convergedAt.empty());
    EXPECT_EQ(cell.MedianConvergedAt, convergedAt[(convergedAt.size() - 1) / 2]);

    // Every run raised: ties go by seed, and there is no error sum to show.
    const CellSummary raised = SummarizeCell(survey, 1, 0);
    EXPECT_EQ(raised.Raised, 4u);
    EXPECT_EQ(raised.Converged, 0u);
    // Seeds 10 to 13 tie, so they stay in seed order and index 1 is seed 11.
    EXPECT_EQ(raised.MedianSeed, 11u);
    EXPECT_FALSE(raised.MedianFinalErrorSum);
    EXPECT_FALSE(raised.MedianConvergedAt);
    EXPECT_EQ(raised.ConvergedFraction(), 0.0);
}

TEST(CellSummary, DescribesACellInOneLine) {
    CellSummary cell;
    cell.YValue = 0.5f;
    cell.XValue = 0.9f;
    EXPECT_EQ(DescribeCell(cell), "rate 0.5, momentum 0.9: not run yet");
    cell.Runs = 20;
    cell.Converged = 14;
    cell.Falling = 2;
    cell.Flat = 4;
    cell.MedianSeed = 3;
    cell.MedianFinalErrorSum = 0.4137f;
    cell.MedianConvergedAt = 3028;  // 0-based: people read sample 3,029
    EXPECT_EQ(DescribeCell(cell), "rate 0.5, momentum 0.9: 14 converged (median at 3,029), 2 still falling, 4 flat");
    cell.Flat = 3;
    cell.Raised = 1;
    // Counts of 0 are left out, as the errors were above, and the noun follows the count: 1 error,
    // 5 errors.
    EXPECT_EQ(DescribeCell(cell),
              "rate 0.5, momentum 0.9: 14 converged (median at 3,029), 2 still falling, 3 flat, 1 error");

    // None converged: the count is still said, and no median.
    cell.YValue = 1e30f;
    cell.Runs = 5;
    cell.Converged = cell.Falling = cell.Flat = 0;
    cell.Raised = 5;
    cell.MedianConvergedAt.reset();
    EXPECT_EQ(DescribeCell(cell), "rate 1e+30, momentum 0.9: 0 converged, 5 errors");

    // Weight axes go by the weights' own names.
    cell.YVariable = SurveyVariable::Weight5;
    cell.XVariable = SurveyVariable::Weight6;
    cell.YValue = 0.4f;
    cell.XValue = -1.2f;
    cell.Raised = 0;
    cell.Flat = 5;
    EXPECT_EQ(DescribeCell(cell), "Weight5 0.4, Weight6 -1.2: 0 converged, 5 flat");
}

}  // namespace
}  // namespace korvel
