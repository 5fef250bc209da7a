#pragma once

#include <cmath>
#include <cstdint>

#include "engine/Wide.h"

namespace korvel {

// Raise the error a failed store stands for: EInvalidOp for a not-a-number,
// EOverflow for an infinity. Kept out of line so the stores stay small.
[[noreturn]] void RaiseStoreError(float rounded);

// The only way a wide result becomes a stored single. Rounds to nearest;
// raises EOverflow when the rounded value is an infinity and EInvalidOp for a
// not-a-number, so no infinity or not-a-number is ever stored.
// Inline because every named value of the network passes through it; an
// out-of-line call would cost more than the store itself.
inline float StoreSingle(Wide value) {
    const float rounded = ToSingle(value);  // rounds to nearest, never traps
    // An infinite or not-a-number operand stays one after rounding, and a
    // finite value too large for a single rounds to an infinity, so checking
    // the rounded value alone covers every case.
    if (!std::isfinite(rounded)) [[unlikely]] {
        RaiseStoreError(rounded);
    }
    return rounded;
}

// The only float-to-integer conversion: truncates toward zero, raises
// EInvalidOp for a not-a-number or a value outside the 64-bit range.
std::int64_t TruncToInt64(Wide value);

}  // namespace korvel
