// The verdicts' words: every outcome, the sample counted from 1 in
// thousands, the flat level to one decimal, and the rows at rest.
#include "text/Verdict.h"

#include <gtest/gtest.h>

#include <string>

namespace korvel {
namespace {

// A RunVerdict built from only the fields a case cares about. convergedAt counts from 0, so 3130
// is expected to read as sample 3,131. The default of 15150 plateau samples is what the flat cases
// below spell out as "15,150" or "15.150"; change it and those expected texts must change with it.
RunVerdict Verdict(RunOutcome outcome, std::optional<std::int64_t> convergedAt = {}, double plateauLevel = 0.0,
                   std::string error = {}, std::int64_t plateauSamples = 15150) {
    RunVerdict v;
    v.Outcome = outcome;
    v.ConvergedAt = convergedAt;
    v.PlateauLevel = plateauLevel;
    v.PlateauSamples = plateauSamples;
    v.Error = std::move(error);
    return v;
}

// The level and the sample count come in as finished text, so each case writes its own rounding
// and separators by hand instead of borrowing them from the code under test. Only the fixed
// wording is shared, also with the plateau case of TrainedVerdictText.
std::string FlatText(const std::string& level, const std::string& samples) {
    return "Flat, on a plateau: the error sum has stayed near " + level + " for the last " + samples +
           " samples. Press Train again to go on, or Randomize Weights to start elsewhere.";
}

TEST(RunVerdictText, SaysWhatTheRunDid) {
    // The separator is the decimal one, and the thousands mark follows from it: 15150 is "15,150"
    // with a point or the raised dot, and "15.150" with a comma. Below a thousand nothing is
    // grouped, so 101 stays "101". The level is rounded, not cut: 17.96 gives "18.0". 0.25 lies
    // exactly halfway and is expected as 0·2, the even digit.
    const struct {
        const char* name;
        RunVerdict verdict;
        char32_t separator;
        std::string text;
    } cases[] = {
        {"converged: the sample a person counts, in thousands", Verdict(RunOutcome::Converged, 3130), U'.',
         "Converged at sample 3,131."},
        {"converged at the first report", Verdict(RunOutcome::Converged, 100), U'.', "Converged at sample 101."},
        // Where the comma is the decimal separator, "3,131" reads as a little
        // more than three: thousands are grouped with a point there.
        {"converged, the fields' comma", Verdict(RunOutcome::Converged, 19189), U',', "Converged at sample 19.190."},
        {"converged over repeats: counted over every training", Verdict(RunOutcome::Converged, 1234566), U'.',
         "Converged at sample 1,234,567."},
        {"falling", Verdict(RunOutcome::Falling, {}, 3.0), U'.', "Still falling: press Train again to go on."},
        {"flat, one decimal", Verdict(RunOutcome::Flat, {}, 17.94), U'.', FlatText("17.9", "15,150")},
        {"flat, rounded up", Verdict(RunOutcome::Flat, {}, 17.96), U'.', FlatText("18.0", "15,150")},
        {"flat, the fields' comma", Verdict(RunOutcome::Flat, {}, 25.14), U',', FlatText("25,1", "15.150")},
        {"flat, a separator beyond ASCII", Verdict(RunOutcome::Flat, {}, 0.25), U'·', FlatText("0·2", "15,150")},
        {"flat for one report", Verdict(RunOutcome::Flat, {}, 13.0, {}, 101), U'.', FlatText("13.0", "101")},
        {"stopped: the message, then the period the frame adds",
         Verdict(RunOutcome::Stopped, {}, 0.0, "Floating point overflow"), U'.', "Stopped: Floating point overflow."},
    };
    // EXPECT rather than ASSERT, so one wrong text does not hide the cases after it; the name
    // tells which row failed.
    for (const auto& c : cases) EXPECT_EQ(RunVerdictText(c.verdict, c.separator), c.text) << c.name;
}

TEST(RowsVerdictText, CountsTheWrongRows) {
    // A RowsVerdict is the number of rows, then how many of them are wrong: {4, 2} reads "2 of 4
    // rows wrong". The noun follows the total, so {1, 1} says "row". {0, 0} has no wrong row
    // either, yet must not count as learned, so a test for zero wrong rows alone is not enough.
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

TEST(TrainedVerdictText, TheRowsThenTheRunInOneReading) {
    // The rows and the run are not simply joined. Wrong rows keep both sentences, while {4, 0}
    // changes what the run says: still falling becomes one combined sentence, and a plateau loses
    // the advice to train again or randomize. A stopped run drops the rows altogether, even when
    // none is wrong.
    const struct {
        const char* name;
        RowsVerdict rows;
        RunVerdict run;
        std::string text;
    } cases[] = {
        {"learned and converged",
         {4, 0},
         Verdict(RunOutcome::Converged, 3130),
         "Learned: every row is thresholded right. Converged at sample 3,131."},
        {"wrong rows, still falling",
         {4, 3},
         Verdict(RunOutcome::Falling),
         "Not learned: 3 of 4 rows wrong. Still falling: press Train again to go on."},
        // Not "Learned ... Still falling ..." side by side, as if they disagreed.
        {"learned, still falling",
         {4, 0},
         Verdict(RunOutcome::Falling),
         "Learned the rows and still sharpening: every row is thresholded right and the error sum is still falling; "
         "press Train again to go on."},
        {"wrong rows on a plateau: both ways out",
         {4, 2},
         Verdict(RunOutcome::Flat, {}, 13.44),
         "Not learned: 2 of 4 rows wrong. " + FlatText("13.4", "15,150")},
        {"learned on a level error: nothing to get out of",
         {4, 0},
         Verdict(RunOutcome::Flat, {}, 1.44, {}, 9090),
         "Learned: every row is thresholded right. The error sum has stayed near 1.4 for the last 9,090 samples."},
        {"stopped: only that",
         {4, 0},
         Verdict(RunOutcome::Stopped, {}, 0.0, "Range check error"),
         "Stopped: Range check error."},
    };
    // No separator is passed here, so the expected numbers have the decimal point and the comma
    // between thousands, as in "1.4" and "9,090".
    for (const auto& c : cases) EXPECT_EQ(TrainedVerdictText(c.rows, c.run), c.text) << c.name;
}

// Between is an output that counts as neither 0 nor 1, so it gets dashes and not the nearer digit.
TEST(ThresholdWord, AsTheTrainerShowsIt) {
    EXPECT_EQ(ThresholdWord(Threshold::Zero), "0");
    EXPECT_EQ(ThresholdWord(Threshold::One), "1");
    EXPECT_EQ(ThresholdWord(Threshold::Between), "--");
}

}  // namespace
}  // namespace korvel
