#include "survey/SurveyRequest.h"

#include <limits>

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
    // Counted wide: three axes of up to ten million each overflow 64 bits never, 32 bits easily.
    const double runs =
        static_cast<double>(settings.Rates.size()) * static_cast<double>(settings.Momenta.size()) * settings.SeedCount;
    if (runs > static_cast<double>(kMaxSurveyRuns)) {
        throw SurveyRequestError("the grid has " + std::to_string(static_cast<long long>(runs)) +
                                 " runs, more than 10,000,000");
    }
    try {
        settings.ConvergedBelow = ParseGridNumber(request.ConvergedBelow);
    } catch (const Error& error) {
        throw SurveyRequestError(names.ConvergedBelow + ": " + error.what());
    }
}

}  // namespace korvel
