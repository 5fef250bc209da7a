// The network at rest over a training set: each row's output from a copy of
// the record, read as the trainer's Thresholded field reads it.
#include "engine/RowCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/Network.h"
#include "engine/Training.h"
#include "tests/engine/Reference.h"

namespace korvel {
namespace {

TEST(Thresholded, ReadsAsTheTrainersField) {
    const struct {
        const char* name;
        float value;
        Threshold expected;
    } cases[] = {
        {"below 0.2", 0.19999999f, Threshold::Zero},
        // 0.2f is a little above 0.2, the double it is compared with
        {"the single nearest 0.2 is undecided", 0.2f, Threshold::Between},
        {"one half", 0.5f, Threshold::Between},
        {"just under the single nearest 0.8", 0.79999995f, Threshold::Between},
        // 0.8f is a little above 0.8 too
        {"the single nearest 0.8 is above it", 0.8f, Threshold::One},
        {"one", 1.0f, Threshold::One},
        {"negative", -3.0f, Threshold::Zero},
        {"not a number reads as 0", std::numeric_limits<float>::quiet_NaN(), Threshold::Zero},
    };
    for (const auto& c : cases) EXPECT_EQ(Thresholded(c.value), c.expected) << c.name;
}

TEST(CheckRows, EachRowFromACopyOfTheRecord) {
    NetworkState net;
    net.Input1 = 0.25f;  // what the record holds must not matter, nor change
    const NetworkState before = net;
    const std::vector<RowCheck> checks = CheckRows(net, XorPatterns);
    EXPECT_EQ(reference::FirstMismatch(net, before), "");
    ASSERT_EQ(checks.size(), 4u);
    for (std::size_t i = 0; i < checks.size(); ++i) {
        NetworkState expected = before;
        expected.Input1 = XorPatterns[i].Input1;
        expected.Input2 = XorPatterns[i].Input2;
        reference::FeedForward(expected);
        EXPECT_EQ(reference::Bits(checks[i].output), reference::Bits(expected.Output5)) << i;
        const Wide d = (Wide)XorPatterns[i].ExpectedOutput - expected.Output5;
        EXPECT_EQ(checks[i].squaredError, reference::Single(d * d)) << i;
        EXPECT_EQ(checks[i].row, XorPatterns[i]);
        EXPECT_EQ(checks[i].error, "");
    }
    // The start weights put every row's output near 0.74: "--" where 0 or 1 is wanted.
    const RowsVerdict verdict = JudgeRows(net, XorPatterns);
    EXPECT_EQ(verdict.Rows, 4u);
    EXPECT_EQ(verdict.Wrong, 4u);
    EXPECT_FALSE(verdict.Learned());
}

TEST(CheckRows, ARowIsRightWhenBothReadingsAgree) {
    // Weights that drive the output to 1 for every input.
    NetworkState net;
    net.BiasWeight5 = 50.0f;
    const std::vector<XorPattern> rows = {
        {0, 0, 1.0f},   // 1 wanted, 1 got
        {0, 0, 0.0f},   // 0 wanted
        {0, 0, 0.5f},   // undecided wanted: an output of 1 is not undecided
        {0, 0, 0.85f},  // above 0.8 reads as 1
    };
    const std::vector<RowCheck> checks = CheckRows(net, rows);
    ASSERT_EQ(checks.size(), 4u);
    EXPECT_TRUE(checks[0].Right());
    EXPECT_FALSE(checks[1].Right());
    EXPECT_FALSE(checks[2].Right());
    EXPECT_EQ(checks[2].wanted, Threshold::Between);
    EXPECT_TRUE(checks[3].Right());
    EXPECT_EQ(JudgeRows(net, rows).Wrong, 2u);

    // An undecided output meets an undecided expected output.
    NetworkState middle;
    middle.Weight5 = middle.Weight6 = middle.BiasWeight5 = 0.0f;  // sigmoid(0) = 0.5 for every row
    EXPECT_TRUE(CheckRows(middle, std::vector<XorPattern>{{1, 1, 0.5f}}).front().Right());
    EXPECT_TRUE(JudgeRows(middle, std::vector<XorPattern>{{1, 0, 0.5f}, {0, 1, 0.3f}}).Learned());
}

TEST(CheckRows, ARowWhoseOutputCannotBeMadeIsWrongAndSaysWhy) {
    NetworkState net;
    net.Weight1 = 3e38f;
    net.BiasWeight3 = 3e38f;
    const std::vector<XorPattern> rows = {{1, 0, 0}, {0, 0, 0}};
    const std::vector<RowCheck> checks = CheckRows(net, rows);
    EXPECT_EQ(checks[0].error, "Floating point overflow");
    EXPECT_FALSE(checks[0].Right());
    EXPECT_EQ(checks[1].error, "");  // Input1 0: the sum stays in range
    EXPECT_EQ(JudgeRows(net, rows).Wrong, 1u + (checks[1].Right() ? 0u : 1u));
}

// An expected output of 1e20 (a set of one's own takes it) has a square
// beyond a single. The forward pass made its output all the same: the row
// shows it and is judged by it, with no squared error to add.
TEST(CheckRows, ASquareBeyondASingleKeepsTheRowsOutput) {
    NetworkState net;
    net.BiasWeight5 = 5.0f;  // an output above 0.8: a 1 as the expected 1e20 is
    const std::vector<XorPattern> rows = {{0, 0, 1e20f}};
    const std::vector<RowCheck> checks = CheckRows(net, rows);
    NetworkState forward = net;
    FeedForward(forward);
    EXPECT_EQ(checks[0].error, "");
    EXPECT_EQ(checks[0].output, forward.Output5);
    EXPECT_EQ(checks[0].got, Threshold::One);
    EXPECT_TRUE(checks[0].Right());
    EXPECT_TRUE(std::isinf(checks[0].squaredError));
    EXPECT_EQ(JudgeRows(net, rows).Wrong, 0u);
}

}  // namespace
}  // namespace korvel
