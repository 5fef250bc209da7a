// The training run over any set of rows: over the XOR rows it is the XOR run
// itself, it refuses a set it cannot train on, and it learns every named
// truth table at a rate and momentum the survey found to converge.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"
#include "tests/engine/Reference.h"
#include "tests/engine/TrainedRun.h"

namespace korvel {
namespace {

using reference::Bits;
using reference::FirstDifference;
using reference::FirstMismatch;
using reference::KeepReports;
using reference::Outcome;
using reference::Train;

NetworkState WithSettings(float rate, float momentum) {
    NetworkState net;
    net.LearningRate = rate;
    net.Momentum = momentum;
    return net;
}

TEST(TrainRows, OverTheXorRowsIsTrainXorBitForBit) {
    const struct {
        const char* name;
        NetworkState start;
    } starts[] = {
        {"start values", NetworkState{}},
        {"fast settings", WithSettings(1.5f, 0.95f)},
        {"a run that overflows", WithSettings(1e30f, 0.0f)},
    };
    for (const auto& s : starts) {
        for (const std::uint32_t seed : {1u, 7u, 2024u, 4000000000u}) {
            const Outcome rows = Train(s.start, seed, [](NetworkState& net, Random& random, TrainingListener& l) {
                TrainRows(net, random, l, XorPatterns);
            });
            const Outcome xorRun = Train(s.start, seed, [](NetworkState& net, Random& random, TrainingListener& l) {
                TrainXor(net, random, l);
            });
            EXPECT_EQ(FirstDifference(rows, xorRun), "") << s.name << ", seed " << seed;
        }
    }
    // The overflowing start does overflow, so the error path was compared too.
    EXPECT_EQ(Train(WithSettings(1e30f, 0.0f), 1,
                    [](NetworkState& net, Random& random, TrainingListener& l) { TrainXor(net, random, l); })
                  .error,
              "Floating point overflow");
}

TEST(TrainRows, EachSamplesRowIsTheDrawModuloTheNumberOfRows) {
    // Three rows, so a modulo by four or a mask would pick other rows.
    const std::vector<XorPattern> rows = {{0.25f, 0.5f, 0.0f}, {0.5f, 0.75f, 1.0f}, {0.75f, 0.25f, 0.5f}};
    const Outcome outcome = Train(NetworkState{}, 31, [&](NetworkState& net, Random& random, TrainingListener& l) {
        TrainRows(net, random, l, rows);
    });
    Random draws;
    draws.Seed(31);
    std::uint32_t last = 0;
    for (int k = 0; k < 25000; ++k) last = draws.Next15();
    const XorPattern& row = rows[last % rows.size()];
    EXPECT_EQ(outcome.net.Input1, row.Input1);
    EXPECT_EQ(outcome.net.Input2, row.Input2);
    EXPECT_EQ(outcome.net.ExpectedOutput, row.ExpectedOutput);
    EXPECT_EQ(outcome.nextDraw, draws.Next31()) << "one draw a sample, no more";
    EXPECT_EQ(outcome.reports.size(), 247u);
    EXPECT_EQ(outcome.finished, 1);
}

TEST(TrainRows, RefusesNoRowsAndMoreThanSixteenBeforeTouchingAnything) {
    const std::vector<XorPattern> seventeen(kMaxTrainingRows + 1, XorPattern{1.0f, 0.0f, 1.0f});
    const std::vector<XorPattern> none;
    for (const std::vector<XorPattern>* rows : {&none, &seventeen}) {
        NetworkState net;
        Random random;
        random.Seed(3);
        KeepReports listener;
        EXPECT_THROW(TrainRows(net, random, listener, *rows), ERangeError) << rows->size() << " rows";
        Trace trace;
        EXPECT_THROW(TrainRows(net, random, listener, *rows, trace), ERangeError) << rows->size() << " rows, traced";
        EXPECT_EQ(FirstMismatch(net, NetworkState{}), "");
        EXPECT_TRUE(listener.reports.empty());
        EXPECT_EQ(listener.finished, 0);
        Random untouched;
        untouched.Seed(3);
        EXPECT_EQ(random.Next31(), untouched.Next31());
    }
    // The bounds themselves are sets it trains on.
    for (const std::size_t count : {std::size_t{1}, kMaxTrainingRows}) {
        const std::vector<XorPattern> rows(count, XorPattern{1.0f, 0.0f, 1.0f});
        const Outcome outcome = Train(NetworkState{}, 3, [&](NetworkState& net, Random& random, TrainingListener& l) {
            TrainRows(net, random, l, rows);
        });
        EXPECT_EQ(outcome.error, "") << count << " rows";
        EXPECT_EQ(outcome.finished, 1) << count << " rows";
    }
}

// As the trainer's thresholded output field reads an output.
std::string Thresholded(float value) {
    if (std::isnan(value) || value < 0.2f) return "0";
    if (value > 0.8f) return "1";
    return "--";
}

// Where `korvel-lab survey --patterns NAME --rates 0.05:2:40 --momenta
// 0:0.95:20 --seeds 5` shows each table learned from the start values: rate
// 0.5 with momentum 0.9 is deep inside the region where all five seeds
// converge for every table but XNOR, within 1,600 samples (XOR within 3,300).
// XNOR is learned from the start values by seed 1 alone, and only with
// momenta of 0.85 and more; 1.5 and 0.95 is the middle of that band.
struct Learned {
    const char* table;
    float rate;
    float momentum;
    std::uint32_t seed;
};

void PrintTo(const Learned& l, std::ostream* out) { *out << l.table; }

class LearnsTheTable : public ::testing::TestWithParam<Learned> {};

TEST_P(LearnsTheTable, EveryRowThresholdsToItsExpectedOutput) {
    const Learned& l = GetParam();
    const TruthTable* table = FindTruthTable(l.table);
    ASSERT_NE(table, nullptr);
    const Outcome outcome = Train(WithSettings(l.rate, l.momentum), l.seed,
                                  [&](NetworkState& net, Random& random, TrainingListener& listener) {
                                      TrainRows(net, random, listener, table->rows);
                                  });
    ASSERT_EQ(outcome.error, "");
    EXPECT_LT(outcome.reports.back().ErrorSum, 1.0f);
    for (const XorPattern& row : table->rows) {
        NetworkState net = outcome.net;
        net.Input1 = row.Input1;
        net.Input2 = row.Input2;
        FeedForward(net);
        EXPECT_EQ(Thresholded(net.Output5), Thresholded(row.ExpectedOutput))
            << "(" << row.Input1 << ", " << row.Input2 << ") gives " << net.Output5;
    }
}

INSTANTIATE_TEST_SUITE_P(NamedTables, LearnsTheTable,
                         ::testing::Values(Learned{"xor", 0.5f, 0.9f, 1}, Learned{"and", 0.5f, 0.9f, 1},
                                           Learned{"or", 0.5f, 0.9f, 1}, Learned{"nand", 0.5f, 0.9f, 1},
                                           Learned{"nor", 0.5f, 0.9f, 1}, Learned{"xnor", 1.5f, 0.95f, 1}),
                         [](const ::testing::TestParamInfo<Learned>& info) { return std::string(info.param.table); });

}  // namespace
}  // namespace korvel
