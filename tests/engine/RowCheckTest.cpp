#include "engine/RowCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/Network.h"
#include "engine/Training.h"

namespace korvel {
namespace {

// A record after some training, so the outputs differ from row to row.
NetworkState Trained() {
    NetworkState net;
    Random random;
    random.Seed(7);
    struct Quiet : TrainingListener {
        void Report(const TrainingReport&) override {}
        void Finished() override {}
    } quiet;
    TrainXor(net, random, quiet);
    return net;
}

bool SameBits(const NetworkState& a, const NetworkState& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(RowCheck, OutputsAreFeedForwardOnACopyAndTheRecordIsUntouched) {
    for (const NetworkState& start : {NetworkState{}, Trained()}) {
        const NetworkState before = start;
        const RowsCheck check = CheckRows(start, XorPatterns);
        EXPECT_TRUE(SameBits(start, before));
        ASSERT_EQ(check.rows.size(), 4u);
        long double sum = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            NetworkState copy = before;
            copy.Input1 = XorPatterns[i].Input1;
            copy.Input2 = XorPatterns[i].Input2;
            FeedForward(copy);
            ASSERT_TRUE(check.rows[i].output.has_value());
            EXPECT_EQ(*check.rows[i].output, copy.Output5) << "row " << i;
            const float d = XorPatterns[i].ExpectedOutput - copy.Output5;  // exact in double below
            const float squared = static_cast<float>(static_cast<double>(d) * d);
            EXPECT_FLOAT_EQ(check.rows[i].squaredError, squared);
            sum += check.rows[i].squaredError;
        }
        EXPECT_EQ(check.errorSum, static_cast<float>(sum));
        EXPECT_FALSE(check.errorSumFailed);
    }
}

TEST(RowCheck, CountsTheRowsThresholdedWrong) {
    // Start values: every output lies between the thresholds, so no row is right.
    const RowsCheck start = CheckRows(NetworkState{}, XorPatterns);
    EXPECT_EQ(start.wrong, 4u);
    for (const RowCheck& row : start.rows) EXPECT_EQ(row.thresholded, Threshold::Between);

    // An output bias so large every output is 1: right for the two rows that expect 1.
    NetworkState ones;
    ones.BiasWeight5 = 50.0f;
    const RowsCheck check = CheckRows(ones, XorPatterns);
    EXPECT_EQ(check.wrong, 2u);
    EXPECT_FALSE(check.rows[0].right);
    EXPECT_TRUE(check.rows[1].right);
    EXPECT_TRUE(check.rows[2].right);
    EXPECT_FALSE(check.rows[3].right);

    // An expected output other than 0 or 1 is never thresholded right.
    const std::vector<XorPattern> half{{1, 1, 0.5f}};
    EXPECT_EQ(CheckRows(ones, half).wrong, 1u);
}

TEST(RowCheck, ARowThatRaisesIsWrongAndNamesItsError) {
    NetworkState net;
    net.Weight1 = 3e38f;
    const std::vector<XorPattern> rows{{0, 0, 0}, {3e38f, 0, 1}};
    const NetworkState before = net;
    const RowsCheck check = CheckRows(net, rows);
    EXPECT_TRUE(SameBits(net, before));
    EXPECT_TRUE(check.rows[0].output.has_value());
    EXPECT_FALSE(check.rows[1].output.has_value());
    EXPECT_EQ(check.rows[1].error, "Floating point overflow");
    EXPECT_FALSE(check.rows[1].right);
    EXPECT_TRUE(check.errorSumFailed);
}

TEST(RowCheck, ThresholdsAsTheFieldShowsThem) {
    struct Case {
        float output;
        Threshold expected;
    };
    // The single is compared with the double constant: 0.2f lies just above 0.2, 0.8f just above 0.8.
    const Case cases[] = {
        {0.0f, Threshold::Zero},
        {std::nextafter(0.2f, 0.0f), Threshold::Zero},
        {0.2f, Threshold::Between},
        {0.5f, Threshold::Between},
        {std::nextafter(0.8f, 0.0f), Threshold::Between},
        {0.8f, Threshold::One},
        {1.0f, Threshold::One},
        {std::numeric_limits<float>::quiet_NaN(), Threshold::Zero},
    };
    for (const Case& c : cases) EXPECT_EQ(ThresholdOf(c.output), c.expected) << c.output;
    EXPECT_EQ(ThresholdWord(Threshold::Zero), "0");
    EXPECT_EQ(ThresholdWord(Threshold::Between), "--");
    EXPECT_EQ(ThresholdWord(Threshold::One), "1");
}

}  // namespace
}  // namespace korvel
