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

const Wide kInf = Wide(std::numeric_limits<double>::infinity());
const Wide kNaN = Wide(std::numeric_limits<double>::quiet_NaN());
// Halfway between FLT_MAX and 2^128: the first value that rounds to infinity.
const Wide kOverflowTie = Wide(FLT_MAX) + Wide(0x1p103);

// The error StoreSingle raised, by message, or the bit pattern it stored.
std::string StoreOutcome(Wide value) {
    // Both endings become one string, so a single table can expect either a stored value or an
    // error. An exception of neither type leaves the function and fails the test.
    try {
        const float stored = StoreSingle(value);
        char text[32];
        // Comparing bits rather than values tells -0.0f (0x80000000) from 0.0f (0x00000000), which
        // compare equal as floats.
        std::snprintf(text, sizeof text, "0x%08x", std::bit_cast<std::uint32_t>(stored));
        return text;
    } catch (const EOverflow& e) {
        return std::string("EOverflow: ") + e.what();
    } catch (const EInvalidOp& e) {
        return std::string("EInvalidOp: ") + e.what();
    }
}

// The format must stay the same as in StoreOutcome, because the two results are compared as text.
std::string Pattern(float f) {
    char text[32];
    std::snprintf(text, sizeof text, "0x%08x", std::bit_cast<std::uint32_t>(f));
    return text;
}

// The prefix is the one StoreOutcome puts before what(), so a case checks both the error's type
// and its exact message.
const std::string kOverflow = "EOverflow: Floating point overflow";
const std::string kInvalid = "EInvalidOp: Invalid floating point operation";

TEST(StoreSingle, RoundsToNearestAndRefusesInfinitiesAndNaNs) {
    struct Case {
        const char* name;
        Wide value;
        std::string expected;
    };
    // Singles just above 1 are 2^-23 apart, so 1 + 2^-24 is a tie and goes to the even neighbour,
    // 1, while 1 + 3 * 2^-24 goes up to 1 + 2^-22. The added 2^-60 breaks the first tie, but only
    // if Wide keeps it: a double would drop it and the result would be 1.
    const Case cases[] = {
        {"exact single", Wide(0.5), Pattern(0.5f)},
        {"tie rounds to even (down)", Wide(1) + Wide(0x1p-24), Pattern(1.0f)},
        {"tie rounds to even (up)", Wide(1) + Wide(0x3p-24), Pattern(1.0f + 0x1p-22f)},
        {"just above a tie rounds up", Wide(1) + Wide(0x1p-24) + Wide(0x1p-60), Pattern(1.0f + 0x1p-23f)},
        {"negative values round alike", -(Wide(1) + Wide(0x1p-24) + Wide(0x1p-60)), Pattern(-(1.0f + 0x1p-23f))},
        {"largest single", Wide(FLT_MAX), Pattern(FLT_MAX)},
        {"just below the overflow tie rounds to the largest single", kOverflowTie - Wide(0x1p80), Pattern(FLT_MAX)},
        {"the overflow tie overflows", kOverflowTie, kOverflow},
        {"negative overflow", Wide(-1e39), kOverflow},
        {"huge extended value", WideScaled(1, 13000), kOverflow},
        {"plus infinity", kInf, kOverflow},
        {"minus infinity", -kInf, kOverflow},
        {"not-a-number", kNaN, kInvalid},
        {"negative not-a-number", -kNaN, kInvalid},
        {"subnormal result passes silently", Wide(1e-40), Pattern(1e-40f)},
        {"underflow to zero passes silently", Wide(1e-50), Pattern(0.0f)},
        {"negative underflow keeps its sign", Wide(-1e-50), Pattern(-0.0f)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoreOutcome(c.value), c.expected) << c.name;
    }
}

TEST(TruncToInt64, TruncatesTowardZeroWithinTheRange) {
    struct Case {
        const char* name;
        Wide value;
        std::int64_t expected;
    };
    // INT64_MAX + 0.5 needs 64 significant bits. In double, INT64_MAX itself would already round
    // to 2^63, which is out of range.
    const Case cases[] = {
        {"positive fraction", Wide(2.9), 2},
        {"negative fraction", Wide(-2.9), -2},
        {"below one", Wide(0.999), 0},
        {"above minus one", Wide(-0.999), 0},
        {"largest", Wide(INT64_MAX), INT64_MAX},
        {"just below 2^63", Wide(INT64_MAX) + Wide(0.5), INT64_MAX},
        {"smallest", Wide(INT64_MIN), INT64_MIN},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TruncToInt64(c.value), c.expected) << c.name;
    }
}

TEST(TruncToInt64, RefusesNaNAndValuesOutsideTheRange) {
    struct Case {
        const char* name;
        Wide value;
    };
    // -2^63 - 1 also needs 64 bits; rounded to double it would become -2^63, which is accepted.
    // Infinities are expected as EInvalidOp here, whereas StoreSingle reports them as EOverflow.
    const Case cases[] = {
        {"2^63", Wide(0x1p63)},    {"-2^63 - 1", Wide(INT64_MIN) - Wide(1)},
        {"huge", Wide(1e30)},      {"plus infinity", kInf},
        {"minus infinity", -kInf}, {"not-a-number", kNaN},
    };
    for (const Case& c : cases) {
        try {
            const std::int64_t result = TruncToInt64(c.value);
            // Reached only when nothing was thrown; the failure is recorded and the remaining
            // cases still run.
            ADD_FAILURE() << c.name << ": gave " << result;
        } catch (const EInvalidOp& e) {
            EXPECT_STREQ(e.what(), "Invalid floating point operation") << c.name;
        }
    }
}

}  // namespace
}  // namespace korvel
