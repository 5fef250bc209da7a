#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Network.h"
#include "engine/Training.h"

namespace korvel {

// How the trainer reads an output: "0" below 0.2, "1" above 0.8, "--"
// between. The single is compared with the double constants, and a NaN reads
// as "0", as the thresholded field has always shown it.
enum class Threshold { Zero, Between, One };
Threshold ThresholdOf(float output);
std::string_view ThresholdWord(Threshold threshold);

// What the network outputs for one row of a training set.
struct RowCheck {
    XorPattern row;
    // Nothing when the forward pass raised; error holds its message then.
    std::optional<float> output;
    Threshold thresholded = Threshold::Zero;
    float squaredError = 0.0f;  // (ExpectedOutput − Output5)², stored as the error graph's is
    std::string error;
    // The thresholded output is the expected one; a row that raised is wrong.
    bool right = false;
};

struct RowsCheck {
    std::vector<RowCheck> rows;
    float errorSum = 0.0f;  // the squared errors added up, wide, stored as a single
    bool errorSumFailed = false;  // a row raised, or the sum is beyond a single
    std::size_t wrong = 0;
};

// Feeds each row forward through a copy of the record, so the record itself is
// never touched; the weights, the bias input and everything else are the
// record's as they stand.
RowsCheck CheckRows(const NetworkState& net, std::span<const XorPattern> rows);

}  // namespace korvel
