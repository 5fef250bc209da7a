// The training commands: the error point of a cycle, the 25,000-sample XOR
// run with its reports, and the random weights.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "engine/Checked.h"
#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/Training.h"
#include "tests/engine/Reference.h"

namespace korvel {
namespace {

using reference::Bits;
using reference::ChangedFields;
using reference::Field;
using reference::FirstMismatch;

// ---------------------------------------------------------------- random sequence

TEST(Random, OutputsStayInTheirRangesAndReachTheirTops) {
    Random random;
    // A fixed seed keeps the statistical checks below repeatable: they pass or fail the same way
    // on each run.
    random.Seed(1);
    std::uint32_t max15 = 0;
    std::uint32_t max31 = 0;
    std::set<std::uint32_t> rows;
    for (int i = 0; i < 100000; ++i) {
        // The two widths are drawn in turn from one generator, so the ranges are checked on an
        // interleaved sequence and not on each output alone.
        const std::uint32_t a = random.Next15();
        const std::uint32_t b = random.Next31();
        ASSERT_LT(a, 1u << 15);
        ASSERT_LT(b, 1u << 31);
        max15 = std::max(max15, a);
        max31 = std::max(max31, b);
        // The remainder by 4 is how a run picks its pattern row, so the low two bits must take all
        // four values.
        rows.insert(a % 4);
    }
    // Close to the top of each range: all of its bits are in use.
    EXPECT_GT(max15, 32700u);
    // This bound leaves the top 2^20 of 2^31 values, one in 2,048. Of 100,000 draws about 49
    // should land there, so a miss means the high bits are stuck, not bad luck.
    EXPECT_GT(max31, (1u << 31) - (1u << 20));
    EXPECT_EQ(rows.size(), 4u);
}

TEST(Random, OneSeedGivesOneSequenceOfBothOutputs) {
    Random a;
    Random b;
    a.Seed(42);
    b.Seed(42);
    // Both outputs are compared in alternation, since a draw of either kind moves the state on
    // which the next one depends.
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(a.Next15(), b.Next15()) << i;
        ASSERT_EQ(a.Next31(), b.Next31()) << i;
    }
    // Both generators are already 2,000 draws along here. Seeding again has to replace that state
    // entirely, or the comparison would not be one of seed 42 against seed 43.
    b.Seed(43);
    a.Seed(42);
    int same = 0;
    for (int i = 0; i < 100; ++i) same += a.Next31() == b.Next31();
    // A few chance matches are tolerated, though two unrelated 31-bit draws agree only about once
    // in 2^31.
    EXPECT_LT(same, 3);
}

// ---------------------------------------------------------------- cycle

struct PointCase {
    const char* name;
    // These two values are all a case sets; the rest of the record keeps its defaults, because the
    // point is expected to depend on nothing else.
    float expected;
    float output5;
    std::string outcome;  // the point, or the error's type
};

// Turns a result or an error into text so that one table can hold both kinds of outcome. An error
// of another type is not caught here and fails the test that called it.
std::string PointOutcome(const NetworkState& net) {
    try {
        return std::to_string(CycleErrorPoint(net));
    } catch (const EOverflow&) {
        return "EOverflow";
    } catch (const EInvalidOp&) {
        return "EInvalidOp";
    }
}

TEST(CycleErrorPoint, TruncatesTwoHundredTimesTheSquaredError) {
    // The cases step through the limits in turn. With 0.999 the square is 0.998001 and 200 times
    // that is 199.6, so 199. At 3276.7 the scaled value is about 2147352600 but comes out as
    // 2147352576, a multiple of 128, the spacing of singles just below 2^31. At 1e10 the scaled
    // value is 2e22, beyond 64 bits, and at 1e20 the square is 1e40, beyond the largest single of
    // about 3.4e38.
    const PointCase cases[] = {
        {"no error", 0.0f, 0.0f, "0"},
        {"full error upward", 1.0f, 0.0f, "200"},
        {"full error downward", 0.0f, 1.0f, "200"},
        {"a quarter", 0.5f, 0.0f, "50"},
        {"199.6 truncates, not rounds", 0.0f, 0.999f, "199"},
        {"the square is rounded before scaling: (1 - 1e-9)^2 is 1 in single", 1.0f, 1e-9f, "200"},
        {"a tiny error truncates to 0", 0.0f, 0.07f, "0"},  // 200 * 0.0049 = 0.98
        {"a point just below 2^31 still fits the graph's integer", 3276.7f, 0.0f, "2147352576"},
        {"a point just above 2^31 is refused, not wrapped", 3276.8f, 0.0f, "EInvalidOp"},
        {"200 * d beyond the 64-bit range", 1e10f, 0.0f, "EInvalidOp"},
        {"the squared error beyond single range", 1e20f, 0.0f, "EOverflow"},
        {"a not-a-number expected output", std::numeric_limits<float>::quiet_NaN(), 0.0f, "EInvalidOp"},
    };
    for (const PointCase& c : cases) {
        NetworkState net;
        net.ExpectedOutput = c.expected;
        net.Output5 = c.output5;
        EXPECT_EQ(PointOutcome(net), c.outcome) << c.name;
    }
}

TEST(Cycle, ReportsThePointBetweenTheForwardAndTheBackwardPass) {
    NetworkState net;
    net.Input1 = 1.0f;
    net.ExpectedOutput = 1.0f;
    // Two snapshots are built with the reference routines: the record as the listener should see
    // it, and the record after the whole cycle. The second continues from the first, as the
    // backward pass works on the outputs of the forward pass.
    NetworkState afterForward = net;
    reference::FeedForward(afterForward);
    NetworkState expected = afterForward;
    reference::BackProp(expected);

    int calls = 0;
    // The callback captures the record by reference, so it looks at the live state in the middle
    // of the cycle.
    Cycle(net, [&](int point) {
        ++calls;
        // outputs already new, weights not yet changed
        EXPECT_EQ(FirstMismatch(net, afterForward), "");
        EXPECT_EQ(point, CycleErrorPoint(afterForward));
        EXPECT_EQ(point, 12);  // 200 * (1 - 0.754432)^2 = 12.06
    });
    // Without this count the test would pass even if the callback, and the checks inside it, never
    // ran.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(FirstMismatch(net, expected), "");
}

TEST(Cycle, AFailingPointSkipsTheListenerAndTheBackwardPass) {
    NetworkState net;
    // The error of about 1e20 squares to 1e40, which does not fit a single, so the failure comes
    // from computing the point and not from the forward pass.
    net.ExpectedOutput = 1e20f;
    NetworkState afterForward = net;
    reference::FeedForward(afterForward);
    int calls = 0;
    EXPECT_THROW(Cycle(net, [&](int) { ++calls; }), EOverflow);
    EXPECT_EQ(calls, 0);
    // The outputs of the forward pass stay in the record after the error: nothing is rolled back,
    // and no weight has moved.
    EXPECT_EQ(FirstMismatch(net, afterForward), "");
}

// ---------------------------------------------------------------- XOR run

const Field kTrainable[] = {&NetworkState::Weight1,     &NetworkState::Weight2,     &NetworkState::Weight3,
                            &NetworkState::Weight4,     &NetworkState::Weight5,     &NetworkState::Weight6,
                            &NetworkState::BiasWeight3, &NetworkState::BiasWeight4, &NetworkState::BiasWeight5};

// Keeps the reports in order and counts the endings, so a test can tell a completed run (1) from a
// stopped one (0).
class RecordingListener : public TrainingListener {
public:
    void Report(const TrainingReport& report) override {
        // The order can only be checked while the calls arrive; afterwards the list and the
        // counter would not show a late report.
        EXPECT_EQ(finished, 0) << "report after finished()";
        reports.push_back(report);
    }
    void Finished() override { ++finished; }

    std::vector<TrainingReport> reports;
    int finished = 0;
};

// The run written out once more, on the reference routines and a pattern
// table of its own. Returns the number of samples trained; stops like the
// engine, by the error, after recording where it was.
struct ReferenceRun {
    std::vector<TrainingReport> reports;
    // Counts samples whose backward pass completed; the one that raised the error is not included.
    int trained = 0;
    bool failed = false;
};

// Works in place on the record and the generator it is given. Callers therefore pass fresh copies
// with the same start values and seed, and can compare both with the engine's afterwards.
ReferenceRun RunReference(NetworkState& net, Random& random) {
    // Each row is the two inputs, then the expected output. The order of rows matters as much as
    // their content: the same draw must pick the same row as in the engine.
    static constexpr float rows[4][3] = {{0, 0, 0}, {1, 0, 1}, {0, 1, 1}, {1, 1, 0}};
    ReferenceRun run;
    float sum = 0.0f;
    int since = 0;
    try {
        for (int k = 0; k < 25000; ++k) {
            // One 15-bit draw per sample and no other; an extra draw would shift the rest of the
            // sequence.
            const float* row = rows[random.Next15() % 4];
            ++since;
            net.Input1 = row[0];
            net.Input2 = row[1];
            net.ExpectedOutput = row[2];
            reference::FeedForward(net);
            // The difference and its square are held in the extended type, and only the new sum is
            // rounded to single. Rounding at another step could change the last bits, which the
            // tests compare.
            const Wide e = static_cast<Wide>(net.ExpectedOutput) - net.Output5;
            sum = reference::Single(e * e + sum);
            // The error has been added before the weights change, so the sum measures the network
            // as it was when it gave this output.
            reference::BackProp(net);
            run.trained = k + 1;
            // The counter is raised before this test, so it fires at 101, not 100. The first
            // report has index 100, the next 201, and so on to 24946; the last 53 samples of the
            // run are trained but not reported.
            if (since > 100) {
                run.reports.push_back({k, sum});
                sum = 0.0f;
                since = 0;
            }
        }
    } catch (const Error&) {
        run.failed = true;
    }
    return run;
}

// Returns an empty text when the lists agree, otherwise the first difference. Sums are compared by
// bits, so a difference too small to show in the printed decimals still counts, and +0 differs
// from -0.
std::string FirstReportMismatch(const std::vector<TrainingReport>& a, const std::vector<TrainingReport>& b) {
    if (a.size() != b.size()) return "report count " + std::to_string(a.size()) + " vs " + std::to_string(b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].SampleIndex != b[i].SampleIndex || Bits(a[i].ErrorSum) != Bits(b[i].ErrorSum)) {
            return "report " + std::to_string(i) + ": sample " + std::to_string(a[i].SampleIndex) + " sum " +
                   std::to_string(a[i].ErrorSum) + " vs sample " + std::to_string(b[i].SampleIndex) + " sum " +
                   std::to_string(b[i].ErrorSum);
        }
    }
    return {};
}

TEST(TrainXor, ReportsEvery101SamplesThenFinishes) {
    NetworkState net;
    Random random;
    random.Seed(2024);
    RecordingListener listener;
    TrainXor(net, random, listener);

    // 25,000 samples hold 247 full groups of 101, which is 24,947 samples. It is an assertion
    // because back() below needs a list that is not empty.
    ASSERT_EQ(listener.reports.size(), 247u);
    for (std::size_t i = 0; i < listener.reports.size(); ++i) {
        ASSERT_EQ(listener.reports[i].SampleIndex, static_cast<int>(100 + 101 * i)) << "report " << i;
        EXPECT_GE(listener.reports[i].ErrorSum, 0.0f) << "report " << i;
        // 101 is the number of samples in a sum, so the bound allows each squared error to be at
        // most 1.
        EXPECT_LE(listener.reports[i].ErrorSum, 101.0f) << "report " << i;
    }
    EXPECT_EQ(listener.reports.back().SampleIndex, 24946);
    EXPECT_EQ(listener.finished, 1);
}

TEST(TrainXor, MatchesTheReferenceRunBitForBit) {
    // The last seed is above 2^31, so a seed that lost its top bit on the way would show up here.
    for (std::uint32_t seed : {1u, 2024u, 4000000000u}) {
        NetworkState net;
        Random random;
        random.Seed(seed);
        RecordingListener listener;
        TrainXor(net, random, listener);

        NetworkState expected;
        Random again;
        again.Seed(seed);
        const ReferenceRun run = RunReference(expected, again);
        EXPECT_EQ(FirstReportMismatch(listener.reports, run.reports), "") << "seed " << seed;
        EXPECT_EQ(FirstMismatch(net, expected), "") << "seed " << seed;
        // the run continues the sequence and leaves it where the reference left it
        EXPECT_EQ(random.Next31(), again.Next31()) << "seed " << seed;
    }
}

TEST(TrainXor, LearnsXorFromTheStartValues) {
    NetworkState net;
    Random random;
    random.Seed(7);
    RecordingListener listener;
    TrainXor(net, random, listener);
    // the error of the last report well below that of the first
    EXPECT_LT(listener.reports.back().ErrorSum, listener.reports.front().ErrorSum / 2);
    // and the inputs hold the row of the last sample
    bool isRow = false;
    // Exact comparison is enough, since the inputs and the expected output are zeros and ones
    // taken over from a row.
    for (const XorPattern& row : XorPatterns) {
        isRow |= row.Input1 == net.Input1 && row.Input2 == net.Input2 && row.ExpectedOutput == net.ExpectedOutput;
    }
    EXPECT_TRUE(isRow);
}

TEST(TrainXor, ContinuesTheSequenceItWasGiven) {
    // Two runs on one generator are not two runs from one seed.
    NetworkState first;
    NetworkState second;
    Random random;
    random.Seed(99);
    RecordingListener a;
    RecordingListener b;
    TrainXor(first, random, a);
    // The second and third runs start from the same trained record. They differ only in the
    // generator: one goes on from where the first run left it, the other starts again at seed 99.
    // A run that reseeded its generator would make them equal.
    second = first;
    NetworkState repeat = first;
    TrainXor(second, random, b);
    Random fresh;
    fresh.Seed(99);
    RecordingListener c;
    TrainXor(repeat, fresh, c);
    EXPECT_NE(FirstMismatch(second, repeat), "");
}

TEST(TrainXor, ZeroRateAndMomentumChangeNoWeightButStillReport) {
    NetworkState net;
    // Both must be zero: the rate scales the new change and the momentum carries over the previous
    // one.
    net.LearningRate = 0.0f;
    net.Momentum = 0.0f;
    const NetworkState before = net;
    Random random;
    random.Seed(5);
    RecordingListener listener;
    TrainXor(net, random, listener);
    EXPECT_EQ(listener.finished, 1);
    ASSERT_EQ(listener.reports.size(), 247u);
    for (Field w : kTrainable) {
        EXPECT_EQ(Bits(net.*w), Bits(before.*w));
    }
    // The untrained network misses every row by the same amount each time,
    // so every report is a sum of these four squared errors.
    float squared[4];
    for (int r = 0; r < 4; ++r) {
        // Each row is probed on its own copy of the starting record, giving the four squared
        // errors the untrained network can make.
        NetworkState probe = before;
        probe.Input1 = XorPatterns[r].Input1;
        probe.Input2 = XorPatterns[r].Input2;
        probe.ExpectedOutput = XorPatterns[r].ExpectedOutput;
        FeedForward(probe);
        squared[r] = (XorPatterns[r].ExpectedOutput - probe.Output5) * (XorPatterns[r].ExpectedOutput - probe.Output5);
    }
    const float least = *std::min_element(squared, squared + 4);
    const float most = *std::max_element(squared, squared + 4);
    for (const TrainingReport& r : listener.reports) {
        // A sum of 101 terms lies between 101 times the smallest and 101 times the largest of
        // them. The margin of one part in 10,000 absorbs the rounding of the running sum.
        EXPECT_GE(r.ErrorSum, 101 * least * 0.9999f);
        EXPECT_LE(r.ErrorSum, 101 * most * 1.0001f);
    }
    NetworkState expected = before;
    Random again;
    again.Seed(5);
    EXPECT_EQ(FirstReportMismatch(listener.reports, RunReference(expected, again).reports), "");
}

TEST(TrainXor, AnErrorMidRunStopsItWithoutFinished) {
    NetworkState net;
    // Momentum multiplies the previous weight change, so a factor this large soon drives a value
    // out of single range, but only once there is a change to multiply.
    net.Momentum = 1e38f;
    const NetworkState before = net;
    Random random;
    random.Seed(11);
    RecordingListener listener;
    try {
        TrainXor(net, random, listener);
        FAIL() << "the run completed";
    } catch (const EOverflow& e) {
        EXPECT_STREQ(e.what(), "Floating point overflow");
    }
    EXPECT_EQ(listener.finished, 0);

    NetworkState expected = before;
    Random again;
    again.Seed(11);
    // The reference run has to fail on its own at the same sample, otherwise the comparisons below
    // would not be of like with like.
    const ReferenceRun run = RunReference(expected, again);
    ASSERT_TRUE(run.failed);
    EXPECT_GT(run.trained, 0) << "it should stop mid-way, not at once";
    EXPECT_LT(run.trained, 25000);
    // same reports up to the failure, and every change made before it kept
    EXPECT_EQ(FirstReportMismatch(listener.reports, run.reports), "");
    EXPECT_EQ(FirstMismatch(net, expected), "");
}

// ---------------------------------------------------------------- random weights

constexpr std::time_t kSomeSecond = 1766400000;  // a December 2025 afternoon

// The 628 values a drawn weight may take, each worked in extended precision.
std::set<std::uint32_t> Grid() {
    std::set<std::uint32_t> grid;
    for (int n = 0; n < 628; ++n) {
        // The step is multiplied in extended precision and rounded once. n = 0 gives -314 steps,
        // about -0.998116, n = 314 gives zero, and n = 627 gives 313 steps, about 0.994937, so the
        // range is not symmetric.
        grid.insert(Bits(reference::Single(static_cast<Wide>(n - 314) * Wide(0.003178713301357597))));
    }
    return grid;
}

TEST(RandomizeWeights, SameSecondSameValues) {
    NetworkState a;
    NetworkState b;
    Random random;
    RandomizeWeights(a, random, kSomeSecond);
    // Moves the generator away from where the first call left it. The second call can only match
    // if it seeds from the second it is given.
    random.Next31();  // whatever happened in between
    RandomizeWeights(b, random, kSomeSecond);
    EXPECT_EQ(FirstMismatch(a, b), "");
    NetworkState c;
    RandomizeWeights(c, random, kSomeSecond + 1);
    EXPECT_NE(FirstMismatch(a, c), "");
}

TEST(RandomizeWeights, DrawsFromTheGridOfSteps) {
    const std::set<std::uint32_t> grid = Grid();
    // Guards the test itself: if two steps rounded to the same single, the final count of 628
    // could not be reached.
    ASSERT_EQ(grid.size(), 628u);
    // The starting extremes lie outside the grid on the far side, so the first weight drawn
    // replaces both.
    float least = 1.0f;
    float most = -1.0f;
    std::set<std::uint32_t> seen;
    Random random;
    for (std::time_t second = kSomeSecond; second < kSomeSecond + 3000; ++second) {
        NetworkState net;
        RandomizeWeights(net, random, second);
        for (Field w : kTrainable) {
            ASSERT_TRUE(grid.count(Bits(net.*w))) << net.*w << " at second " << second;
            least = std::min(least, net.*w);
            most = std::max(most, net.*w);
            seen.insert(Bits(net.*w));
        }
    }
    EXPECT_NEAR(least, -0.998116f, 1e-6);
    EXPECT_NEAR(most, 0.994937f, 1e-6);
    // 3,000 seconds with nine weights each make 27,000 draws, about 43 for each of the 628 values.
    EXPECT_EQ(seen.size(), 628u) << "27,000 draws should reach every step";
}

TEST(RandomizeWeights, DrawsInWeightOrderFromTheSecond) {
    NetworkState net;
    Random random;
    RandomizeWeights(net, random, kSomeSecond);
    Random expected;
    expected.Seed(static_cast<std::uint32_t>(kSomeSecond));
    for (Field w : kTrainable) {
        // One 31-bit draw per weight, in the order of the list. A remainder of 0 becomes -314
        // steps, and 314 becomes a weight of zero.
        const int n = static_cast<int>(expected.Next31() % 628);
        EXPECT_EQ(Bits(net.*w), Bits(reference::Single(static_cast<Wide>(n - 314) * Wide(0.003178713301357597))));
    }
    // the generator goes on from there, as the training run will find it
    EXPECT_EQ(random.Next15(), expected.Next15());
}

TEST(RandomizeWeights, ChangesNothingButTheNineWeights) {
    NetworkState net;
    net.Input1 = 1.0f;
    net.ExpectedOutput = 1.0f;
    // A full pass in each direction fills the fields that would otherwise still hold their start
    // values, so that clearing one of them would be noticed.
    FeedForward(net);
    BackProp(net);  // previous changes, outputs and the error term all non-zero
    const NetworkState before = net;
    Random random;
    RandomizeWeights(net, random, kSomeSecond);
    EXPECT_EQ(ChangedFields(before, net),
              "Weight1,Weight2,Weight3,Weight4,Weight5,Weight6,BiasWeight3,BiasWeight4,BiasWeight5");
}

}  // namespace
}  // namespace korvel
