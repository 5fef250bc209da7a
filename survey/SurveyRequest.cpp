#include "survey/SurveyRequest.h"

#include <limits>
#include <string>

#include "survey/Grid.h"

namespace korvel {

namespace {

constexpr std::int64_t kLastSeed = std::numeric_limits<std::uint32_t>::max();

std::vector<float> Axis(const std::string& name, const std::string& text) {
    try {
        return AxisValues(ParseGridAxis(text));
    } catch (const Error& error) {
        throw SurveyRequestError(name + ": " + error.what());
    }
}

// The exact count, however large: up to ten million rates and momenta and
// four billion seeds make about 4e23 runs, beyond 64 bits.
std::string RunCountText(std::uint64_t rates, std::uint64_t momenta, std::uint64_t seeds) {
    __extension__ using Wide = unsigned __int128;
    Wide runs = static_cast<Wide>(rates) * momenta * seeds;
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(runs % 10)));
        runs /= 10;
    } while (runs != 0);
    return digits;
}

}  // namespace

std::int64_t ReadWholeNumber(const std::string& name, const std::string& text, std::int64_t least, std::int64_t most) {
    try {
        const std::int64_t value = ParseGridInteger(text);
        if (value >= least && value <= most) return value;
    } catch (const Error&) {}
    throw SurveyRequestError(name + " needs a whole number from " + std::to_string(least) + " to " +
                             std::to_string(most) + ", not '" + text + "'");
}

void ReadSurveyRequest(const SurveyRequest& request, const SurveyRequestNames& names, SurveySettings& settings) {
    settings.Rates = Axis(names.Rates, request.Rates);
    settings.Momenta = Axis(names.Momenta, request.Momenta);
    settings.SeedCount = static_cast<std::uint32_t>(ReadWholeNumber(names.Seeds, request.Seeds, 1, kLastSeed));
    settings.FirstSeed = static_cast<std::uint32_t>(ReadWholeNumber(names.FirstSeed, request.FirstSeed, 0, kLastSeed));
    if (settings.FirstSeed + std::int64_t{settings.SeedCount} - 1 > kLastSeed) {
        throw SurveyRequestError("the last seed would be beyond " + std::to_string(kLastSeed));
    }
    const std::string runs = RunCountText(settings.Rates.size(), settings.Momenta.size(), settings.SeedCount);
    if (runs.size() > 8 || std::stoll(runs) > kMaxSurveyRuns) {
        throw SurveyRequestError("the grid has " + runs + " runs, more than 10,000,000");
    }
    try {
        settings.ConvergedBelow = ParseGridNumber(request.ConvergedBelow);
    } catch (const Error& error) {
        throw SurveyRequestError(names.ConvergedBelow + ": " + error.what());
    }
    // An error sum is never below zero, so such a threshold is met by no run.
    if (!(settings.ConvergedBelow > 0.0)) {
        throw SurveyRequestError(names.ConvergedBelow + " needs a number above 0, not '" + request.ConvergedBelow + "'");
    }
}

}  // namespace korvel
