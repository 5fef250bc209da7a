#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "engine/Training.h"

namespace korvel {

// How the trainer reads an output: "0" below kThresholdLow, "1" above
// kThresholdHigh, undecided ("--") between. The single is compared with these
// double constants, and a not-a-number reads as 0, as the trainer's
// Thresholded field shows it.
enum class Threshold { Zero, One, Between };
inline constexpr double kThresholdLow = 0.2;
inline constexpr double kThresholdHigh = 0.8;
Threshold Thresholded(float value);

// What the network, as it stands, makes of one row of a training set.
struct RowCheck {
    XorPattern row;
    float output = 0.0f;        // Output5 after FeedForward on a copy of the record with the row's inputs
    float squaredError = 0.0f;  // (ExpectedOutput - Output5)², as a training sample adds it; +∞ beyond a single
    Threshold got = Threshold::Zero;
    Threshold wanted = Threshold::Zero;  // the expected output read the same way
    std::string error;                   // the forward pass raised: no output, and the row counts as wrong
    bool Right() const { return error.empty() && got == wanted; }
};

// Each row's output, from the record left as it is. A row is right when its
// thresholded output is its thresholded expected output: the table shows both
// readings side by side, and a row is wrong exactly where they differ. So an
// expected 0.5 (undecided) is met by any output from 0.2 to 0.8, and a row
// whose expected output is itself undecided still asks the network to be.
std::vector<RowCheck> CheckRows(const NetworkState& net, std::span<const XorPattern> rows);

// The rows' verdict at rest: how many there are and how many are wrong.
struct RowsVerdict {
    std::size_t Rows = 0;
    std::size_t Wrong = 0;
    bool Learned() const { return Rows > 0 && Wrong == 0; }
};
RowsVerdict JudgeRows(const NetworkState& net, std::span<const XorPattern> rows);

}  // namespace korvel
