#include "engine/RowCheck.h"

#include <cmath>
#include <exception>

#include "engine/Checked.h"

namespace korvel {

Threshold ThresholdOf(float output) {
    if (std::isnan(output) || output < 0.2) return Threshold::Zero;
    if (output > 0.8) return Threshold::One;
    return Threshold::Between;
}

std::string_view ThresholdWord(Threshold threshold) {
    switch (threshold) {
        case Threshold::Zero:
            return "0";
        case Threshold::One:
            return "1";
        case Threshold::Between:
            break;
    }
    return "--";
}

namespace {

bool Matches(Threshold thresholded, float expected) {
    return (thresholded == Threshold::Zero && expected == 0.0f) || (thresholded == Threshold::One && expected == 1.0f);
}

}  // namespace

RowsCheck CheckRows(const NetworkState& net, std::span<const XorPattern> rows) {
    RowsCheck check;
    check.rows.reserve(rows.size());
    long double sum = 0.0L;  // wide; stored as a single at the end
    for (const XorPattern& row : rows) {
        RowCheck result{row, std::nullopt, Threshold::Zero, 0.0f, {}, false};
        NetworkState copy = net;
        copy.Input1 = row.Input1;
        copy.Input2 = row.Input2;
        copy.ExpectedOutput = row.ExpectedOutput;
        try {
            FeedForward(copy);
            result.output = copy.Output5;
            result.thresholded = ThresholdOf(copy.Output5);
            const long double difference = (long double)copy.ExpectedOutput - copy.Output5;
            result.squaredError = StoreSingle(difference * difference);
            result.right = Matches(result.thresholded, row.ExpectedOutput);
            sum += result.squaredError;
        } catch (const std::exception& error) {
            result.error = error.what();
            check.errorSumFailed = true;
        }
        if (!result.right) ++check.wrong;
        check.rows.push_back(std::move(result));
    }
    const float stored = static_cast<float>(sum);
    if (!std::isfinite(stored)) {
        check.errorSumFailed = true;
    } else if (!check.errorSumFailed) {
        check.errorSum = stored;
    }
    return check;
}

}  // namespace korvel
