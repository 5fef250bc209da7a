/*
 * Turns the texts typed for a survey's grid into typed settings, refusing bad input with a
 * SurveyRequestError that names the value in the caller's own words. ReadSurveyRequest takes the
 * fields in order, axes first, and stores each in the settings as soon as it is read, so a throw
 * midway leaves the earlier fields already changed. The run count can be checked only after both
 * axes and the seed count are in place.
 */
#include "survey/SurveyRequest.h"

#include <cmath>
#include <limits>
#include <string>

#include "survey/Grid.h"
#include "text/NumberText.h"

namespace korvel {

namespace {

// The largest 32-bit seed, held in 64 bits so that sums compared with it cannot wrap.
constexpr std::int64_t kLastSeed = std::numeric_limits<std::uint32_t>::max();

std::vector<float> Axis(const std::string& name, const std::string& text) {
    try {
        return AxisValues(ParseGridAxis(text));
    } catch (const Error& error) {
        throw SurveyRequestError(name + ": " + error.what());
    }
}

float Single(const std::string& name, const std::string& text) {
    double value = 0.0;
    try {
        value = ParseGridNumber(text);
    } catch (const Error& error) {
        throw SurveyRequestError(name + ": " + error.what());
    }
    // Tested after narrowing: 1e39 is a finite double but becomes infinite as a float.
    if (!std::isfinite(static_cast<float>(value))) {
        throw SurveyRequestError(name + ": " + text + " is beyond the range of a single");
    }
    return static_cast<float>(value);
}

// The exact count, however large: up to ten million values on each axis and
// four billion seeds make about 4e23 runs, beyond 64 bits.
std::string RunCountText(std::uint64_t ys, std::uint64_t xs, std::uint64_t seeds) {
    __extension__ using Wide = unsigned __int128;
    Wide runs = static_cast<Wide>(ys) * xs * seeds;
    std::string digits;
    // Digits come out lowest first, so each goes in at the front; testing at the end lets a count
    // of zero still give "0".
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
        // A number out of range falls through to the throw below, so it gets the same message as
        // text that does not parse.
        if (value >= least && value <= most) return value;
    } catch (const Error&) {}
    throw SurveyRequestError(name + " needs a whole number from " + std::to_string(least) + " to " +
                             std::to_string(most) + ", not '" + text + "'");
}

SurveyVariable ReadVariable(const std::string& option, const std::string& name) {
    if (const auto variable = VariableFromName(name)) return *variable;
    throw SurveyRequestError(option + ": '" + name +
                             "' is none of LearningRate, Momentum, Weight1 ... Weight6, BiasWeight3 ... BiasWeight5");
}

void ReadSurveyRequest(const SurveyRequest& request, const SurveyRequestNames& names, SurveySettings& settings) {
    settings.Y.Variable = ReadVariable(names.Y, request.YName);
    settings.X.Variable = ReadVariable(names.X, request.XName);
    // With one variable on both axes, PrepareRun would overwrite the Y value with the X value.
    if (settings.Y.Variable == settings.X.Variable) {
        throw SurveyRequestError(names.X + " and " + names.Y + " both vary " + request.XName);
    }
    settings.Y.Values = Axis(names.Y, request.Y);
    settings.X.Values = Axis(names.X, request.X);
    settings.LearningRate = Single(names.LearningRate, request.LearningRate);
    settings.Momentum = Single(names.Momentum, request.Momentum);
    settings.Trainings = static_cast<int>(ReadWholeNumber(names.Trainings, request.Trainings, 1, kMostTrainings));
    settings.SeedCount = static_cast<std::uint32_t>(ReadWholeNumber(names.Seeds, request.Seeds, 1, kLastSeed));
    settings.FirstSeed = static_cast<std::uint32_t>(ReadWholeNumber(names.FirstSeed, request.FirstSeed, 0, kLastSeed));
    // Summed in 64 bits: first seed 4294967295 with one seed passes, with two it gives 4294967296
    // and is refused, where SeedAt would wrap to 0.
    if (settings.FirstSeed + std::int64_t{settings.SeedCount} - 1 > kLastSeed) {
        throw SurveyRequestError("the last seed would be beyond " + std::to_string(kLastSeed));
    }
    const std::string runs = RunCountText(settings.Y.size(), settings.X.size(), settings.SeedCount);
    // The length is tested first because std::stoll throws on a count beyond 64 bits; at most
    // eight digits reach it.
    if (runs.size() > 8 || std::stoll(runs) > kMaxSurveyRuns) {
        throw SurveyRequestError("the grid has " + runs + " runs, more than " + GroupedNumber(kMaxSurveyRuns));
    }
    try {
        settings.ConvergedBelow = ParseGridNumber(request.ConvergedBelow);
    } catch (const Error& error) {
        throw SurveyRequestError(names.ConvergedBelow + ": " + error.what());
    }
    // An error sum is never below zero, so such a threshold is met by no run.
    if (!(settings.ConvergedBelow > 0.0)) {
        // The test is written as a negation, so a NaN would be refused here too.
        throw SurveyRequestError(names.ConvergedBelow + " needs a number above 0, not '" + request.ConvergedBelow +
                                 "'");
    }
}

}  // namespace korvel
