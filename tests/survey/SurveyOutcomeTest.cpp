// What became of each run of a survey: the trainer's classifier judges it,
// and a cell counts its runs by outcome.
#include <gtest/gtest.h>

#include <set>

#include "DirectRun.h"
#include "engine/RunOutcome.h"
#include "survey/CellSummary.h"
#include "survey/RunResult.h"
#include "survey/Survey.h"

namespace korvel {
namespace {

// The verdict worked out from the direct run's whole list of reports.
RunVerdict DirectVerdict(float rate, float momentum, std::uint32_t seed, double convergedBelow) {
    // The network starts from the default record, like the NetworkState{} that RunOne is given in
    // the test below, so a difference in verdict cannot come from the start weights.
    NetworkState net;
    net.LearningRate = rate;
    net.Momentum = momentum;
    Random random;
    random.Seed(seed);
    test::KeepEveryReport listener;
    RunClassifier classifier(convergedBelow);
    try {
        TrainXor(net, random, listener);
    } catch (const Error& error) {
        // A raise ends the training early, but reports made before it stay in the listener. The
        // loop below feeds those in after this Stop, so the stop has to outlast later reports for
        // the verdict to be Stopped.
        classifier.Stop(error.what());
    }
    for (const TrainingReport& report : listener.Reports) classifier.Report(report.SampleIndex, report.ErrorSum);
    return classifier.Verdict();
}

TEST(RunOutcome, EachRunIsJudgedAsTheTrainerJudgesItsReports) {
    const struct {
        const char* name;
        float rate;
        float momentum;
        double convergedBelow;
        RunOutcome expected;
    } cases[] = {
        {"a moderate rate learns", 0.5f, 0.9f, 1.0, RunOutcome::Converged},
        {"a slow rate is still falling at the end", 0.05f, 0.5f, 1.0, RunOutcome::Falling},
        {"a very slow rate sits on the plateau", 0.01f, 0.0f, 1.0, RunOutcome::Flat},
        {"a rate of 1e30 raises", 1e30f, 0.5f, 1.0, RunOutcome::Stopped},
    };
    std::set<RunOutcome> seen;
    for (const auto& c : cases) {
        for (std::uint32_t seed = 1; seed <= 2; ++seed) {
            const RunResult run = RunOne(NetworkState{}, c.rate, c.momentum, seed, c.convergedBelow);
            const RunVerdict direct = DirectVerdict(c.rate, c.momentum, seed, c.convergedBelow);
            // Two checks on one outcome: this one ties the survey's run to a training made
            // straight through the engine, and the next pins the outcome named in the table, so
            // both paths going wrong together still shows.
            EXPECT_EQ(run.Outcome, direct.Outcome) << c.name << ", seed " << seed;
            EXPECT_EQ(run.Outcome, c.expected) << c.name << ", seed " << seed << ": " << OutcomeWord(run.Outcome);
            // ConvergedAt is the outcome's own sample, and only a converged run has one.
            EXPECT_EQ(run.ConvergedAt.has_value(), run.Outcome == RunOutcome::Converged) << c.name;
            if (run.ConvergedAt) {
                EXPECT_EQ(*run.ConvergedAt, *direct.ConvergedAt) << c.name;
            }
            EXPECT_EQ(run.Raised(), run.Outcome == RunOutcome::Stopped) << c.name;
            seen.insert(run.Outcome);
        }
    }
    // A set holds each outcome once, so the 8 runs (4 cases by 2 seeds) must leave 4 distinct
    // entries.
    EXPECT_EQ(seen.size(), 4u) << "the table shows every outcome";
}

TEST(CellSummary, CountsEachFinishedRunOnceUnderItsOutcome) {
    SurveySettings settings;
    // Four rates by two momenta by three seeds make 24 runs, three to a cell.
    settings.Y.Values = {0.01f, 0.05f, 0.5f, 1e30f};
    settings.X.Values = {0.0f, 0.5f};
    settings.SeedCount = 3;
    Survey survey(settings, 4);
    survey.Start();
    // Results are read only after Wait, when the worker threads have finished the whole grid.
    survey.Wait();
    for (std::size_t r = 0; r < settings.Y.Values.size(); ++r) {
        for (std::size_t m = 0; m < settings.X.Values.size(); ++m) {
            const CellSummary cell = SummarizeCell(survey, r, m);
            // The tally is indexed by the outcome's integer value, so the four outcomes must keep
            // the values 0 to 3; another value would write outside the array.
            std::size_t expected[4] = {};
            for (std::size_t s = 0; s < settings.SeedCount; ++s) {
                ++expected[static_cast<int>(survey.Result(settings.IndexOf(r, m, s)).Outcome)];
            }
            for (const RunOutcome outcome :
                 {RunOutcome::Converged, RunOutcome::Falling, RunOutcome::Flat, RunOutcome::Stopped}) {
                EXPECT_EQ(cell.Count(outcome), expected[static_cast<int>(outcome)])
                    << "rate " << settings.Y.Values[r] << ", momentum " << settings.X.Values[m] << ", "
                    << OutcomeWord(outcome);
            }
            // Equal single counts could still hide a run counted nowhere, so the four together
            // must make up the cell's runs, here 3.
            EXPECT_EQ(cell.Converged + cell.Falling + cell.Flat + cell.Raised, cell.Runs);
        }
    }
    // The grid holds all four, so no count is trivially zero everywhere.
    EXPECT_EQ(SummarizeCell(survey, 0, 0).Flat, 3u);
    // The indices are rate first, then momentum: (1, 1) is rate 0.05 with momentum 0.5, and its 3
    // is one for each seed.
    EXPECT_EQ(SummarizeCell(survey, 1, 1).Falling, 3u);
    EXPECT_EQ(SummarizeCell(survey, 2, 1).Converged, 3u);
    // Row 3 is the rate 1e30, and Raised is the count that belongs to RunOutcome::Stopped.
    EXPECT_EQ(SummarizeCell(survey, 3, 0).Raised, 3u);
}

}  // namespace
}  // namespace korvel
