// The checked stores: the one place where a wide value becomes a single or a
// 64-bit integer, and where an infinity or not-a-number is refused.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/Checked.h"
#include "engine/Errors.h"

namespace korvel {
namespace {

// Feeds boundary values to StoreSingle and TruncToInt64 and checks both the numbers they return
// and the errors they raise. For single stores, StoreOutcome folds success and failure into one
// string, so one table can hold rounded results beside refusals. The integer conversion keeps two
// tables, one for values in range and one for values that must throw. Several rows need a long
// double with a 64-bit significand, as a double would round their inputs to a different case.
constexpr long double kInf = std::numeric_limits<long double>::infinity();
constexpr long double kNaN = std::numeric_limits<long double>::quiet_NaN();
// Halfway between FLT_MAX and 2^128: the first value that rounds to infinity.
constexpr long double kOverflowTie = (long double)FLT_MAX + 0x1p103L;

// The error StoreSingle raised, by message, or the bit pattern it stored.
std::string StoreOutcome(long double value) {
    try {
        const float stored = StoreSingle(value);
        char text[32];
        // Comparing bit patterns tells -0.0f (0x80000000) from 0.0f (0x00000000), which compare
        // equal as floats.
        std::snprintf(text, sizeof text, "0x%08x", std::bit_cast<std::uint32_t>(stored));
        return text;
    } catch (const EOverflow& e) {
        return std::string("EOverflow: ") + e.what();
    } catch (const EInvalidOp& e) {
        return std::string("EInvalidOp: ") + e.what();
    }
}

std::string Pattern(float f) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08x", std::bit_cast<std::uint32_t>(f));
    return text;
}

// The prefix comes from the catch branch in StoreOutcome and the rest from what(), so a changed
// message text fails these rows too.
const std::string kOverflow = "EOverflow: Floating point overflow";
const std::string kInvalid = "EInvalidOp: Invalid floating point operation";

TEST(StoreSingle, RoundsToNearestAndRefusesInfinitiesAndNaNs) {
    struct Case {
        const char* name;
        long double value;
        std::string expected;
    };
    // Singles next to 1 are 2^-23 apart, so 1 + 2^-24 is a tie and goes to the even 1. Adding
    // 2^-60 must tip it up to 1 + 2^-23; a detour through double would drop that term and round
    // down to 1.
    const Case cases[] = {
        {"exact single", 0.5L, Pattern(0.5f)},
        {"tie rounds to even (down)", 1.0L + 0x1p-24L, Pattern(1.0f)},
        {"tie rounds to even (up)", 1.0L + 0x3p-24L, Pattern(1.0f + 0x1p-22f)},
        {"just above a tie rounds up", 1.0L + 0x1p-24L + 0x1p-60L, Pattern(1.0f + 0x1p-23f)},
        {"negative values round alike", -(1.0L + 0x1p-24L + 0x1p-60L), Pattern(-(1.0f + 0x1p-23f))},
        {"largest single", (long double)FLT_MAX, Pattern(FLT_MAX)},
        {"just below the overflow tie rounds to the largest single", kOverflowTie - 0x1p80L, Pattern(FLT_MAX)},
        {"the overflow tie overflows", kOverflowTie, kOverflow},
        {"negative overflow", -1e39L, kOverflow},
        {"huge extended value", 1e4000L, kOverflow},
        {"plus infinity", kInf, kOverflow},
        {"minus infinity", -kInf, kOverflow},
        {"not-a-number", kNaN, kInvalid},
        {"negative not-a-number", -kNaN, kInvalid},
        {"subnormal result passes silently", 1e-40L, Pattern(1e-40f)},
        {"underflow to zero passes silently", 1e-50L, Pattern(0.0f)},
        {"negative underflow keeps its sign", -1e-50L, Pattern(-0.0f)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoreOutcome(c.value), c.expected) << c.name;
    }
}

TEST(TruncToInt64, TruncatesTowardZeroWithinTheRange) {
    struct Case {
        const char* name;
        long double value;
        std::int64_t expected;
    };
    // 2^63 - 0.5 fills all 64 significand bits. It must be truncated before the range is judged,
    // since rounding it first would give 2^63, which does not fit.
    const Case cases[] = {
        {"positive fraction", 2.9L, 2},
        {"negative fraction", -2.9L, -2},
        {"below one", 0.999L, 0},
        {"above minus one", -0.999L, 0},
        {"largest", 9223372036854775807.0L, INT64_MAX},
        {"just below 2^63", 9223372036854775807.5L, INT64_MAX},
        {"smallest", -9223372036854775808.0L, INT64_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncToInt64(c.value), c.expected) << c.name;
    }
}

TEST(TruncToInt64, RefusesNaNAndValuesOutsideTheRange) {
    struct Case {
        const char* name;
        long double value;
    };
    // Infinities are an invalid operation here, whereas StoreSingle reports them as overflow.
    const Case cases[] = {
        {"2^63", 9223372036854775808.0L},
        {"-2^63 - 1", -9223372036854775809.0L},
        {"huge", 1e30L},
        {"plus infinity", kInf},
        {"minus infinity", -kInf},
        {"not-a-number", kNaN},
    };
    for (const Case& c : cases) {
        try {
            const std::int64_t result = TruncToInt64(c.value);
            // Reached only when nothing was thrown; the failure is non-fatal, so the remaining
            // rows still run.
            ADD_FAILURE() << c.name << ": gave " << result;
        } catch (const EInvalidOp& e) {
            EXPECT_STREQ(e.what(), "Invalid floating point operation") << c.name;
        }
    }
}

}  // namespace
}  // namespace korvel
