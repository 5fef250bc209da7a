#include "engine/RowCheck.h"

#include <cmath>
#include <limits>

#include "engine/Checked.h"
#include "engine/Errors.h"

namespace korvel {

Threshold Thresholded(float value) {
    if (std::isnan(value) || value < kThresholdLow) return Threshold::Zero;
    if (value > kThresholdHigh) return Threshold::One;
    return Threshold::Between;
}

std::vector<RowCheck> CheckRows(const NetworkState& net, std::span<const XorPattern> rows) {
    std::vector<RowCheck> checks;
    checks.reserve(rows.size());
    for (const XorPattern& row : rows) {
        RowCheck check;
        check.row = row;
        check.wanted = Thresholded(row.ExpectedOutput);
        NetworkState copy = net;  // the record itself is never changed by a check
        copy.Input1 = row.Input1;
        copy.Input2 = row.Input2;
        copy.ExpectedOutput = row.ExpectedOutput;
        // A record that cannot make an output for a row is no error of the
        // check's: the row is wrong, and says why.
        try {
            FeedForward(copy);
        } catch (const Error& error) {
            check.error = error.what();
            checks.push_back(check);
            continue;
        }
        check.output = copy.Output5;
        check.got = Thresholded(copy.Output5);
        // An expected output of 1e20 has a square beyond a single; the
        // output was made all the same, and is read as any other.
        const Wide difference = (Wide)copy.ExpectedOutput - copy.Output5;
        try {
            check.squaredError = StoreSingle(difference * difference);
        } catch (const Error&) {
            check.squaredError = std::numeric_limits<float>::infinity();
        }
        checks.push_back(check);
    }
    return checks;
}

RowsVerdict JudgeRows(const NetworkState& net, std::span<const XorPattern> rows) {
    RowsVerdict verdict;
    for (const RowCheck& check : CheckRows(net, rows)) {
        ++verdict.Rows;
        if (!check.Right()) ++verdict.Wrong;
    }
    return verdict;
}

}  // namespace korvel
