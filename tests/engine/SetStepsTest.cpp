// Walking the training set by hand (Next Row, One Epoch) and the training
// run made sample by sample: the stepped run, cut into pieces of any size
// and put back between them as an undo would, is the training run bit for
// bit.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/SetSteps.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "tests/engine/Reference.h"
#include "tests/engine/TrainedRun.h"

namespace korvel {
namespace {

using reference::FirstDifference;
using reference::FirstMismatch;
using reference::KeepReports;
using reference::Outcome;
using reference::Train;

// The yardstick: one uninterrupted TrainRows call under Train, returned as the same Outcome that
// SteppedInPieces fills in, so the two can be compared whole.
Outcome WholeRun(const NetworkState& start, std::uint32_t seed, std::span<const XorPattern> rows) {
    return Train(start, seed,
                 [&](NetworkState& net, Random& random, TrainingListener& l) { TrainRows(net, random, l, rows); });
}

// Steps the run in pieces of the given sizes, over and over. Between two
// pieces the record, the generator and the run are copied away and the
// originals scribbled over, then the copies put back: the pause of a run
// whose state an undo snapshot holds.
Outcome SteppedInPieces(const NetworkState& start, std::uint32_t seed, std::span<const XorPattern> rows,
                        const std::vector<int>& pieces) {
    NetworkState net = start;
    Random random;
    random.Seed(seed);
    SteppedRun run;
    // The listener is left out of the copying below, so its reports pile up across all the pieces
    // and can be held against those of one unbroken run.
    KeepReports listener;
    Outcome ending;
    std::size_t piece = 0;
    try {
        while (!run.Over()) {
            // The count is tested before Step is called; the other way round, a full piece would
            // train one sample too many. A false from Step leaves the piece early, and the outer
            // loop then sees that the run is over. The sizes repeat by the modulo: with six of
            // them, the seventh piece takes the first size again.
            for (int k = 0; k < pieces[piece % pieces.size()] && run.Step(net, random, listener, rows); ++k) {}
            ++piece;
            const NetworkState keptNet = net;
            const Random keptRandom = random;
            const SteppedRun keptRun = run;
            // Without the scribbling, progress kept somewhere other than in these three objects
            // would go unnoticed. Each is put back from its copy before the next Step.
            net = NetworkState{};
            random.Seed(99);
            run = SteppedRun{};
            net = keptNet;
            random = keptRandom;
            run = keptRun;
        }
    } catch (const Error& error) {
        // The record is not reset after an error: what the raising sample had stored by then is
        // part of the outcome and must match the whole run's too.
        ending.error = error.what();
        EXPECT_TRUE(run.Over()) << "a sample that raised ends the run";
        EXPECT_FALSE(run.Step(net, random, listener, rows)) << "an ended run trains nothing";
    }
    // Reached by both endings. The record and the generator are read only after this call, so a
    // Step that returned false but still changed either would show up as a difference.
    EXPECT_FALSE(run.Step(net, random, listener, rows)) << "a finished run trains nothing";
    ending.net = net;
    ending.reports = listener.reports;
    ending.finished = listener.finished;
    // One more draw stands for the generator's position: a stepped run that drew more or fewer
    // numbers than the whole run would be expected to differ here. It advances the generator, so
    // it comes last.
    ending.nextDraw = random.Next31();
    return ending;
}

NetworkState WithSettings(float rate, float momentum) {
    NetworkState net;
    net.LearningRate = rate;
    net.Momentum = momentum;
    return net;
}

TEST(SteppedRun, PausedAndResumedEndsWhereTheTrainingRunEnds) {
    // The runs below hold spans, which do not own their rows, so this vector has to outlive them.
    const std::vector<XorPattern> threeRows = {{0.25f, 0.5f, 0.0f}, {0.5f, 0.75f, 1.0f}, {0.75f, 0.25f, 0.5f}};
    const struct {
        const char* name;
        std::vector<int> pieces;
    } cuts[] = {
        {"one sample a step", {1}},
        {"at the report boundaries", {kSamplesPerReport}},
        {"across them, uneven", {7, 100, 1, 333, 2, 58}},
        {"in one go", {kSamplesPerRun}},
    };
    const struct {
        const char* name;
        NetworkState start;
        std::span<const XorPattern> rows;
    } runs[] = {
        {"XOR from the start values", NetworkState{}, XorPatterns},
        {"three rows of one's own, fast", WithSettings(1.5f, 0.95f), threeRows},
        {"a run that overflows", WithSettings(1e30f, 0.0f), XorPatterns},
    };
    for (const auto& r : runs) {
        for (const std::uint32_t seed : {1u, 2024u}) {
            // Worked once for each start and seed, then held against all four cuts: 3 runs × 2
            // seeds × 4 cuts make 24 comparisons.
            const Outcome whole = WholeRun(r.start, seed, r.rows);
            for (const auto& c : cuts) {
                EXPECT_EQ(FirstDifference(SteppedInPieces(r.start, seed, r.rows, c.pieces), whole), "")
                    << r.name << ", seed " << seed << ", " << c.name;
            }
        }
    }
    // Makes sure that the third run does raise. If it did not, both sides would still agree, and
    // the error path of SteppedInPieces would go untested.
    EXPECT_EQ(WholeRun(WithSettings(1e30f, 0.0f), 1, XorPatterns).error, "Floating point overflow");
}

TEST(SteppedRun, CountsItsSamplesAndEndsAfterTheLast) {
    NetworkState net;
    Random random;
    random.Seed(5);
    SteppedRun run;
    KeepReports listener;
    for (int k = 0; k < kSamplesPerRun - 1; ++k) ASSERT_TRUE(run.Step(net, random, listener, XorPatterns));
    EXPECT_EQ(run.Samples(), kSamplesPerRun - 1);
    EXPECT_FALSE(run.Over());
    EXPECT_EQ(listener.finished, 0);
    // Step answers whether it trained a sample, not whether more are left: the last one still
    // gives true, and only Over tells that the run has ended.
    EXPECT_TRUE(run.Step(net, random, listener, XorPatterns));
    EXPECT_TRUE(run.Over());
    EXPECT_EQ(listener.finished, 1);
    EXPECT_EQ(listener.reports.size(), static_cast<std::size_t>(kReportsPerRun));
    // Sample indices count from 0, so a report carries the index of the last sample in its
    // stretch. With 247 reports of 101 samples that is 247 × 101 − 1 = 24946.
    EXPECT_EQ(listener.reports.back().SampleIndex, kReportsPerRun * kSamplesPerReport - 1);
}

TEST(SteppedRun, RefusesASetItCannotTrainOnBeforeDrawing) {
    NetworkState net;
    Random random;
    random.Seed(3);
    SteppedRun run;
    KeepReports listener;
    EXPECT_THROW(run.Step(net, random, listener, std::span<const XorPattern>{}), ERangeError);
    EXPECT_EQ(run.Samples(), 0);
    // A second generator with the same seed shows where the first should still be; equal next
    // draws mean the refused Step took none.
    Random untouched;
    untouched.Seed(3);
    EXPECT_EQ(random.Next31(), untouched.Next31());
}

// The XOR rows typed in by hand, one by one, each followed by a Cycle.
NetworkState ByHand(NetworkState net, std::size_t count, std::vector<int>& points) {
    for (std::size_t k = 0; k < count; ++k) {
        // Wraps after the last row: with the four XOR rows, k = 4 is row 0 again.
        const XorPattern& row = XorPatterns[k % XorPatterns.size()];
        net.Input1 = row.Input1;
        net.Input2 = row.Input2;
        net.ExpectedOutput = row.ExpectedOutput;
        Cycle(net, [&](int point) { points.push_back(point); });
    }
    return net;
}

TEST(NextRow, WalksTheSetInItsOrderAndCyclesEachRow) {
    NetworkState net;
    std::vector<int> points;
    std::vector<std::size_t> cursors;
    std::size_t cursor = 0;
    for (int k = 0; k < 6; ++k) {
        // The returned cursor is the row to take next, so it has to be handed back in for the walk
        // to move on.
        cursor = NextRow(net, XorPatterns, cursor, [&](int point) { points.push_back(point); });
        cursors.push_back(cursor);
    }
    std::vector<int> expectedPoints;
    // ByHand fills expectedPoints as it runs, so this comparison has to come before the one of the
    // points.
    EXPECT_EQ(FirstMismatch(net, ByHand(NetworkState{}, 6, expectedPoints)), "");
    EXPECT_EQ(points, expectedPoints);
    EXPECT_EQ(cursors, (std::vector<std::size_t>{1, 2, 3, 0, 1, 2})) << "after the last row comes the first";
}

TEST(NextRow, ACursorBeyondAShrunkenSetWrapsIntoIt) {
    const std::vector<XorPattern> two = {{0.0f, 1.0f, 1.0f}, {1.0f, 1.0f, 0.0f}};
    NetworkState net;
    // Cursor 3 on two rows wraps to 3 mod 2 = 1, so the second row is cycled and the next cursor
    // is 0. Starting over at row 0 would leave Input1 at 0 and return 1.
    EXPECT_EQ(NextRow(net, two, 3, [](int) {}), 0u);
    EXPECT_EQ(net.Input1, 1.0f);
    EXPECT_EQ(net.Input2, 1.0f);
    EXPECT_EQ(net.ExpectedOutput, 0.0f);
}

TEST(NextRow, RefusesNoRowsAndTooManyBeforeChangingAnything) {
    const std::vector<XorPattern> none;
    // One row more than the limit, the smallest set that is too large.
    const std::vector<XorPattern> seventeen(kMaxTrainingRows + 1, XorPattern{1.0f, 0.0f, 1.0f});
    for (const std::vector<XorPattern>* rows : {&none, &seventeen}) {
        NetworkState net;
        Trace trace;
        EXPECT_THROW(NextRow(net, *rows, 0, [](int) {}), ERangeError);
        EXPECT_THROW(NextRow(
                         net, *rows, 0, [](int) {}, trace),
                     ERangeError);
        EXPECT_THROW(OneEpoch(net, *rows, [](int) {}), ERangeError);
        // Compared after all three refusals: not even a row's inputs may have been written before
        // the size was checked.
        EXPECT_EQ(FirstMismatch(net, NetworkState{}), "") << rows->size() << " rows";
        EXPECT_TRUE(trace.Entries().empty());
    }
}

TEST(OneEpoch, CyclesEveryRowOnceInOrder) {
    NetworkState net;
    std::vector<int> points;
    OneEpoch(net, XorPatterns, [&](int point) { points.push_back(point); });
    std::vector<int> expectedPoints;
    EXPECT_EQ(FirstMismatch(net, ByHand(NetworkState{}, 4, expectedPoints)), "");
    EXPECT_EQ(points, expectedPoints) << "one error point per row";

    // Traced, it is the same arithmetic, and each row's part names its row.
    NetworkState traced;
    Trace trace;
    OneEpoch(
        traced, XorPatterns, [](int) {}, trace);
    EXPECT_EQ(FirstMismatch(traced, net), "");
    std::vector<Wide> rowsNamed;
    for (const TraceEntry& e : trace.Entries()) {
        // The first operand of a row's Input1 step is the row's index, counted from 0.
        if (e.step->name == "Input1" && e.step->block == "Row") rowsNamed.push_back(e.operands.at(0).value);
    }
    EXPECT_EQ(rowsNamed, (std::vector<Wide>{0, 1, 2, 3}));
    EXPECT_EQ(trace.Entries().back().step->name, "OldDeltaBW4") << "ends with the last row's BackProp";
}

TEST(OneEpoch, AnErrorStopsAtTheRowThatRaised) {
    // Only the last row's target squares beyond a single, so its error point raises.
    const std::vector<XorPattern> rows = {{0.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {0.0f, 1.0f, 3e38f}};
    NetworkState net;
    std::vector<int> points;
    Trace trace;
    EXPECT_THROW(OneEpoch(
                     net, rows, [&](int point) { points.push_back(point); }, trace),
                 EOverflow);
    // 3e38 fits a single, but its square, about 9e76, does not. The third row raises before its
    // point is handed over, which leaves two.
    EXPECT_EQ(points.size(), 2u) << "the rows before it were cycled";
    // The raising row's values stay in the record; the epoch does not roll them back.
    EXPECT_EQ(net.ExpectedOutput, 3e38f);
    EXPECT_TRUE(trace.Failed());
}

}  // namespace
}  // namespace korvel
