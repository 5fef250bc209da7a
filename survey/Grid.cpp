#include "survey/Grid.h"

#include <charconv>
#include <cmath>

#include "engine/Errors.h"
#include "text/NumberText.h"

namespace korvel {

std::vector<float> AxisValues(const GridAxis& axis) {
    if (axis.Count < 1) throw Error("a grid needs a count of at least 1");
    std::vector<float> values;
    values.reserve(static_cast<std::size_t>(axis.Count));
    const double step = axis.Count == 1 ? 0.0 : (axis.To - axis.From) / (axis.Count - 1);
    for (int i = 0; i < axis.Count; ++i) {
        const double wide = axis.From + i * step;  // double; rounded to single once below
        const auto value = static_cast<float>(wide);
        if (!std::isfinite(value)) {
            char text[32];
            const auto end = std::to_chars(text, text + sizeof text, wide).ptr;
            throw Error("the grid value " + std::string(text, end) + " is beyond the range of a single");
        }
        // A step finer than the singles there would give two cells one value.
        if (!values.empty() && value == values.back()) {
            char text[32];
            const auto end = std::to_chars(text, text + sizeof text, value).ptr;
            throw Error("two of its values round to the same single, " + std::string(text, end) +
                        ": give fewer values or a wider range");
        }
        values.push_back(value);
    }
    return values;
}

double ParseGridNumber(const std::string& text) {
    double value = 0.0;
    const char* end = text.data() + text.size();
    // from_chars reads the C locale's numbers whatever the process's locale is,
    // so "0.5" means the same on every machine.
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // 1e-400 and 1e400 are numbers, only too small or too large for a double.
    if (!text.empty() && ec == std::errc::result_out_of_range && ptr == end) {
        throw Error("'" + text + "' is beyond the range of a single");
    }
    if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value)) {
        throw Error("'" + text + "' is not a number");
    }
    return value;
}

std::int64_t ParseGridInteger(const std::string& text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc() || ptr != end) throw Error("'" + text + "' is not a whole number");
    return value;
}

GridAxis ParseGridAxis(const std::string& text) {
    const auto first = text.find(':');
    const auto second = first == std::string::npos ? std::string::npos : text.find(':', first + 1);
    if (second == std::string::npos || text.find(':', second + 1) != std::string::npos) {
        throw Error("'" + text + "' is not FROM:TO:COUNT");
    }
    GridAxis axis;
    axis.From = ParseGridNumber(text.substr(0, first));
    axis.To = ParseGridNumber(text.substr(first + 1, second - first - 1));
    const std::int64_t count = ParseGridInteger(text.substr(second + 1));
    // Said in words of the values, not of how they were typed, so that the
    // window's fields and the command line share them.
    if (count < 1) throw Error("the count must be at least 1, not " + std::to_string(count));
    if (count > kMaxSurveyRuns) {
        throw Error("a count of " + std::to_string(count) + " makes more than " + GroupedNumber(kMaxSurveyRuns) +
                    " runs");
    }
    axis.Count = static_cast<int>(count);
    AxisValues(axis);  // refuses a value beyond the single range now, as a usage error
    return axis;
}

}  // namespace korvel
