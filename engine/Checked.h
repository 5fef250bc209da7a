#pragma once

#include <cstdint>

namespace korvel {

// The only way a wide result becomes a stored single. Rounds to nearest;
// raises EOverflow when the rounded value is an infinity and EInvalidOp for a
// not-a-number, so no infinity or not-a-number is ever stored.
float StoreSingle(long double value);

// The only float-to-integer conversion: truncates toward zero, raises
// EInvalidOp for a not-a-number or a value outside the 64-bit range.
std::int64_t TruncToInt64(long double value);

}  // namespace korvel
