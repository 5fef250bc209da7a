#include "engine/RunOutcome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

namespace korvel {
namespace {

// 247 reports a run, the k-th at sample 100 + 101 k, as the training run makes them.
RunClassifier Classify(const std::function<float(int report)>& errorSum, int reports = 247) {
    RunClassifier classifier;
    for (int k = 0; k < reports; ++k) classifier.Report(100 + 101 * k, errorSum(k));
    return classifier;
}

struct OutcomeCase {
    const char* name;
    std::function<float(int)> errorSum;
    RunOutcome outcome;
    std::optional<std::int64_t> convergedAt;
};

void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.name; }

class RunOutcomeCases : public ::testing::TestWithParam<OutcomeCase> {};

TEST_P(RunOutcomeCases, JudgesTheReports) {
    const OutcomeCase& c = GetParam();
    const RunVerdict verdict = Classify(c.errorSum).Verdict();
    EXPECT_EQ(verdict.Outcome, c.outcome) << OutcomeWord(verdict.Outcome);
    EXPECT_EQ(verdict.ConvergedAt, c.convergedAt);
}

INSTANTIATE_TEST_SUITE_P(
    Runs, RunOutcomeCases,
    ::testing::Values(
        // Below 1 from report 30 on: the stretch begins at that report's sample.
        OutcomeCase{"ConvergesAndStays", [](int k) { return k < 30 ? 20.0f : 0.5f; }, RunOutcome::Converged,
                    100 + 101 * 30},
        // A last report at 1 is not below it: the stretch is broken, and the run
        // is judged on its trend instead.
        OutcomeCase{"BrokenAtTheEnd", [](int k) { return k < 246 ? 0.5f : 1.0f; }, RunOutcome::Flat, std::nullopt},
        // A dip below 1 that ends does not count; the later stretch does.
        OutcomeCase{"DipThenStays", [](int k) { return k == 5 ? 0.1f : (k < 200 ? 3.0f : 0.2f); },
                    RunOutcome::Converged, 100 + 101 * 200},
        // The last 61 average exactly 0.8 times the 62 before: falling (at most).
        OutcomeCase{"FallsByTheRatio", [](int k) { return k >= 186 ? 8.0f : 10.0f; }, RunOutcome::Falling,
                    std::nullopt},
        OutcomeCase{"FallsTooLittle", [](int k) { return k >= 186 ? 8.5f : 10.0f; }, RunOutcome::Flat, std::nullopt},
        // Only the last 123 reports decide the trend: an early fall is a plateau now.
        OutcomeCase{"FellEarlyThenFlat", [](int k) { return k < 100 ? 30.0f : 17.9f; }, RunOutcome::Flat, std::nullopt},
        // A not-a-number is never below the threshold.
        OutcomeCase{"NotANumberBreaksTheStretch",
                    [](int k) { return k == 246 ? std::numeric_limits<float>::quiet_NaN() : 0.5f; }, RunOutcome::Flat,
                    std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RunOutcome, AFlatRunSaysWhereItStays) {
    const RunVerdict verdict = Classify([](int k) { return k % 2 == 0 ? 17.0f : 18.8f; }).Verdict();
    EXPECT_EQ(verdict.Outcome, RunOutcome::Flat);
    // The last 61 reports, 31 of them even: (31 × 17 + 30 × 18.8) / 61.
    EXPECT_NEAR(verdict.RecentMean, (31 * 17.0 + 30 * 18.8) / 61, 1e-5);
}

TEST(RunOutcome, APlateauIsTheLevelStretchAtTheEndInBlocksOfTenReports) {
    const struct {
        const char* name;
        std::function<float(int)> errorSum;
        int reports;
        std::int64_t samples;  // the plateau's, 101 a report
        double level;
    } cases[] = {
        {"level all run: every report", [](int k) { return k % 2 == 0 ? 17.0f : 18.8f; }, 247, 247 * 101,
         (124 * 17.0 + 123 * 18.8) / 247},
        {"fell early: from the first block after the fall", [](int k) { return k < 100 ? 30.0f : 17.9f; }, 247,
         147 * 101, 17.9},
        // The block of reports 100 … 109 holds the fall and averages 24: out.
        {"a fall inside a block leaves that block out", [](int k) { return k < 105 ? 30.0f : 17.9f; }, 247, 137 * 101,
         17.9},
        // 20 lies 12 % above 17.9: within the band, so the plateau is the whole run.
        {"within fifteen per cent is near", [](int k) { return k < 100 ? 20.0f : 17.9f; }, 247, 247 * 101,
         (100 * 20.0 + 147 * 17.9) / 247},
        {"one report is a plateau of its samples", [](int) { return 5.0f; }, 1, 101, 5.0},
        {"a short last block still counts whole", [](int k) { return k < 240 ? 40.0f : 10.0f; }, 247, 7 * 101, 10.0},
    };
    for (const auto& c : cases) {
        const RunVerdict verdict = Classify(c.errorSum, c.reports).Verdict();
        EXPECT_EQ(verdict.PlateauSamples, c.samples) << c.name;
        EXPECT_NEAR(verdict.PlateauLevel, c.level, 1e-4) << c.name;
    }
    EXPECT_EQ(RunClassifier().Verdict().PlateauSamples, 0) << "no report, no plateau";

    // Over several trainings the plateau goes on across them.
    RunClassifier classifier;
    for (int t = 0; t < 4; ++t) {
        for (int k = 0; k < 247; ++k) classifier.Report(std::int64_t{25000} * t + 100 + 101 * k, 13.0f);
    }
    EXPECT_EQ(classifier.Verdict().PlateauSamples, 4 * 247 * 101);
}

TEST(RunOutcome, AnErrorOutranksEverything) {
    RunClassifier classifier = Classify([](int) { return 0.1f; }, 50);
    classifier.Stop("Floating point overflow");
    const RunVerdict verdict = classifier.Verdict();
    EXPECT_EQ(verdict.Outcome, RunOutcome::Stopped);
    EXPECT_EQ(verdict.Error, "Floating point overflow");
    EXPECT_EQ(OutcomeWord(verdict.Outcome), "error");
}

TEST(RunOutcome, ManyTrainingsAreJudgedOverAllOfThem) {
    // Four trainings of 247 reports in a row: falls only in the last one.
    RunClassifier classifier;
    for (int t = 0; t < 4; ++t) {
        for (int k = 0; k < 247; ++k) {
            classifier.Report(std::int64_t{25000} * t + 100 + 101 * k, t == 3 && k > 60 ? 0.25f : 15.0f);
        }
    }
    const RunVerdict verdict = classifier.Verdict();
    EXPECT_EQ(verdict.Outcome, RunOutcome::Converged);
    EXPECT_EQ(verdict.ConvergedAt, 75000 + 100 + 101 * 61);
    EXPECT_EQ(classifier.Reports(), 4u * 247u);
    EXPECT_EQ(classifier.LastErrorSum(), 0.25f);
}

TEST(RunOutcome, ShortRunsCompareTheirHalves) {
    EXPECT_EQ(Classify([](int k) { return k < 5 ? 10.0f : 2.0f; }, 10).Verdict().Outcome, RunOutcome::Falling);
    EXPECT_EQ(Classify([](int) { return 5.0f; }, 1).Verdict().Outcome, RunOutcome::Flat);
    EXPECT_EQ(RunClassifier().Verdict().Outcome, RunOutcome::Flat);
    EXPECT_EQ(RunClassifier().LastErrorSum(), std::nullopt);
}

TEST(RunOutcome, WordsReadBack) {
    for (RunOutcome outcome : {RunOutcome::Converged, RunOutcome::Falling, RunOutcome::Flat, RunOutcome::Stopped}) {
        EXPECT_EQ(OutcomeFromWord(OutcomeWord(outcome)), outcome);
    }
    EXPECT_EQ(OutcomeFromWord("stuck"), std::nullopt);
}

}  // namespace
}  // namespace korvel
