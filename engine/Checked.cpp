#include "engine/Checked.h"

#include <cmath>

#include "engine/Errors.h"

namespace korvel {

void RaiseStoreError(float rounded) {
    if (std::isnan(rounded)) {
        throw EInvalidOp();
    }
    throw EOverflow();
}

std::int64_t TruncToInt64(Wide value) {
    // [-2^63, 2^63) is exactly the set of extended values whose truncation
    // fits: below -2^63 the next extended value is -2^63 - 1. The test is
    // written so that a not-a-number, which compares false, fails it too.
    if (!(value >= Wide(-0x1p63) && value < Wide(0x1p63))) {
        throw EInvalidOp();
    }
    return TruncInRange(value);
}

}  // namespace korvel
