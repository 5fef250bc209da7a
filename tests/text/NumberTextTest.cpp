// The locale-free number texts of the CSV, the JSON, the survey and the verdicts.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "text/NumberText.h"

namespace korvel {
namespace {

// 0.30000001f gives "0.3" because both literals round to the same single, about 0.300000012.
// Negative zero keeps its sign here, unlike in FormatFieldNumber.
TEST(ShortestNumber, IsTheShortestTextThatReadsBackToTheSingle) {
    const struct {
        float value;
        const char* text;
    } cases[] = {
        {0.1f, "0.1"},
        {0.95f, "0.95"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {1e30f, "1e+30"},
        {16777216.0f, "16777216"},
        {0.30000001f, "0.3"},
        {0.30000004f, "0.30000004"},  // the next single up keeps every digit it needs
        {1.17549435e-38f, "1.1754944e-38"},
        {3.40282347e38f, "3.4028235e+38"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortestNumber(c.value), c.text);
        const float back = std::strtof(c.text, nullptr);
        // Bytes are compared because == takes -0 and 0 as equal and would miss a lost sign.
        EXPECT_EQ(std::memcmp(&back, &c.value, sizeof back), 0) << c.text;
    }
}

// Groups are counted from the right, so 24947 splits into 24 and 947, and a comma first appears at
// 1000. The most negative value is the edge case: its magnitude, 9223372036854775808, is one more
// than int64_t can hold, so negating it as a signed number would overflow.
TEST(GroupedNumber, PutsACommaBetweenThousands) {
    const struct {
        const char* name;
        std::int64_t value;
        const char* text;
    } cases[] = {
        {"zero", 0, "0"},
        {"three digits need none", 999, "999"},
        {"four digits take one", 1000, "1,000"},
        {"a sample number", 3131, "3,131"},
        {"a million", 1000000, "1,000,000"},
        {"a negative number keeps its sign outside the groups", -24947, "-24,947"},
        {"the largest", std::numeric_limits<std::int64_t>::max(), "9,223,372,036,854,775,807"},
        {"the most negative has no positive twin", std::numeric_limits<std::int64_t>::min(),
         "-9,223,372,036,854,775,808"},
    };
    for (const auto& c : cases) EXPECT_EQ(GroupedNumber(c.value), c.text) << c.name;
}

}  // namespace
}  // namespace korvel
