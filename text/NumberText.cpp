/*
 * Writes numbers as text without the locale: a single as the shortest text that reads back the
 * same, a whole number with a mark between groups of three digits.
 */
#include "text/NumberText.h"

#include <charconv>

namespace korvel {

std::string ShortestNumber(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

std::string GroupedNumber(std::int64_t value, char group) {
    // The magnitude in unsigned arithmetic, where the most negative value has one too.
    const std::uint64_t magnitude =
        value < 0 ? ~static_cast<std::uint64_t>(value) + 1 : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);
    std::string text = value < 0 ? std::string(1, '-') : std::string();
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // Groups count from the right: 6160 has four digits, so at i = 1 three remain and the mark
        // goes in, giving "6,160". Without i > 0, 160 would begin with a mark.
        if (i > 0 && (digits.size() - i) % 3 == 0) text.push_back(group);
        text.push_back(digits[i]);
    }
    return text;
}

}  // namespace korvel
