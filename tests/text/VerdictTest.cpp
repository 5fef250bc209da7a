// The verdicts' words: every outcome, the sample counted from 1 in
// thousands, the flat level to one decimal, and the rows at rest.
#include "text/Verdict.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

// Checks the sentences made for a training run's outcome, for the rows at rest, and for the two
// together. Verdict builds a RunVerdict from the parts an outcome uses and leaves the rest empty
// or zero. The tables hold each input next to its expected text, and their loops go on after a
// mismatch and name the case. RunVerdictText gets its separator as an argument, so its cases need
// no shared setting.
RunVerdict Verdict(RunOutcome outcome, std::optional<std::int64_t> convergedAt = {}, double recentMean = 0.0,
                   std::string error = {}) {
    RunVerdict v;
    v.Outcome = outcome;
    v.ConvergedAt = convergedAt;
    v.RecentMean = recentMean;
    v.Error = std::move(error);
    return v;
}

TEST(RunVerdictText, SaysWhatTheRunDid) {
    // ConvergedAt counts from 0, so 3130 reads as sample 3,131 and 1234566 as 1,234,567. The mean
    // keeps one decimal: 17.94 gives 17.9 and 17.96 gives 18.0. 0.25 lies exactly between two
    // results and goes to the even digit, 0·2.
    const struct {
        const char* name;
        RunVerdict verdict;
        char32_t separator;
        const char* text;
    } cases[] = {
        {"converged: the sample a person counts, in thousands", Verdict(RunOutcome::Converged, 3130), U'.',
         "Converged at sample 3,131."},
        {"converged at the first report", Verdict(RunOutcome::Converged, 100), U'.', "Converged at sample 101."},
        // Where the comma is the decimal separator, "3,131" reads as a little
        // more than three: thousands are grouped with a point there.
        {"converged, the fields' comma", Verdict(RunOutcome::Converged, 19189), U',', "Converged at sample 19.190."},
        {"converged over repeats: counted over every training", Verdict(RunOutcome::Converged, 1234566), U'.',
         "Converged at sample 1,234,567."},
        {"falling", Verdict(RunOutcome::Falling, {}, 3.0), U'.', "Still falling: more training may get there."},
        {"flat, one decimal", Verdict(RunOutcome::Flat, {}, 17.94), U'.',
         "Flat: the error sum stays near 17.9; another run may still leave it."},
        {"flat, rounded up", Verdict(RunOutcome::Flat, {}, 17.96), U'.',
         "Flat: the error sum stays near 18.0; another run may still leave it."},
        {"flat, the fields' comma", Verdict(RunOutcome::Flat, {}, 25.14), U',',
         "Flat: the error sum stays near 25,1; another run may still leave it."},
        {"flat, a separator beyond ASCII", Verdict(RunOutcome::Flat, {}, 0.25), U'·',
         "Flat: the error sum stays near 0·2; another run may still leave it."},
        {"stopped: the message, then the period the frame adds", Verdict(RunOutcome::Stopped, {}, 0.0, "Floating point overflow"),
         U'.', "Stopped: Floating point overflow."},
    };
    for (const auto& c : cases) EXPECT_EQ(RunVerdictText(c.verdict, c.separator), c.text) << c.name;
}

TEST(RowsVerdictText, CountsTheWrongRows) {
    // The first number is the rows in all, the second the wrong ones. {0, 0} has no wrong row and
    // still is not learned, so having no rows must be told apart from having none wrong. "row" or
    // "rows" follows the total, as {1, 1} shows.
    const struct {
        const char* name;
        RowsVerdict verdict;
        const char* text;
    } cases[] = {
        {"all right", {4, 0}, "Learned: every row is thresholded right"},
        {"some wrong", {4, 2}, "Not learned: 2 of 4 rows wrong"},
        {"all wrong", {16, 16}, "Not learned: 16 of 16 rows wrong"},
        {"a single row", {1, 1}, "Not learned: 1 of 1 row wrong"},
        {"no rows is nothing learned", {0, 0}, "Not learned: there are no rows to learn"},
    };
    for (const auto& c : cases) EXPECT_EQ(RowsVerdictText(c.verdict), c.text) << c.name;
}

TEST(TrainedVerdictText, TheRowsThenTheRunUnlessItStopped) {
    EXPECT_EQ(TrainedVerdictText({4, 0}, Verdict(RunOutcome::Converged, 3130)),
              "Learned: every row is thresholded right. Converged at sample 3,131.");
    EXPECT_EQ(TrainedVerdictText({4, 3}, Verdict(RunOutcome::Falling)),
              "Not learned: 3 of 4 rows wrong. Still falling: more training may get there.");
    // Four rows with none wrong would read "Learned" after another outcome; a stopped run leaves
    // the rows out.
    EXPECT_EQ(TrainedVerdictText({4, 0}, Verdict(RunOutcome::Stopped, {}, 0.0, "Range check error")),
              "Stopped: Range check error.");
}

TEST(ThresholdWord, AsTheTrainerShowsIt) {
    EXPECT_EQ(ThresholdWord(Threshold::Zero), "0");
    EXPECT_EQ(ThresholdWord(Threshold::One), "1");
    EXPECT_EQ(ThresholdWord(Threshold::Between), "--");
}

}  // namespace
}  // namespace korvel
