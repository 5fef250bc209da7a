#pragma once

#include <cstdint>
#include <string>

#include "engine/Errors.h"
#include "survey/SurveySettings.h"

namespace korvel {

// A survey asked for that cannot be made: a value that is no number, out of
// its range, an unknown or doubled axis name, or a grid too large. Its
// message names the value.
class SurveyRequestError : public Error {
public:
    using Error::Error;
};

// The survey's default texts, which korvel-lab survey and the Survey window
// both start from.
inline constexpr const char* kDefaultRates = "0.05:2:40";
inline constexpr const char* kDefaultMomenta = "0:0.95:20";
inline constexpr const char* kDefaultSeeds = "10";

// A survey's grid as typed: korvel-lab survey's options or the Survey
// window's fields. Both read it here, so they refuse the same input with the
// same words. Its defaults are the survey's defaults (DefaultSurveySettings).
struct SurveyRequest {
    // The axes: a variable's name (VariableName: "LearningRate", "Momentum",
    // "Weight1", ..., "BiasWeight5") and FROM:TO:COUNT. Y runs up the map and
    // is the outer loop of the grid, X runs across.
    std::string YName = "LearningRate";
    std::string Y = kDefaultRates;
    std::string XName = "Momentum";
    std::string X = kDefaultMomenta;
    // The rate and momentum where no axis varies them.
    std::string LearningRate = "0.1";
    std::string Momentum = "0.3";
    std::string Trainings = "1";
    std::string Seeds = kDefaultSeeds;
    std::string FirstSeed = "1";
    std::string ConvergedBelow = "1";
};

// What the messages call each value: the command line's options, or the
// window's field captions (the command line calls an axis --rates or
// --momenta when it was given in that short form).
struct SurveyRequestNames {
    std::string Y = "--y";
    std::string X = "--x";
    std::string LearningRate = "--rate";
    std::string Momentum = "--momentum";
    std::string Trainings = "--trainings";
    std::string Seeds = "--seeds";
    std::string FirstSeed = "--first-seed";
    std::string ConvergedBelow = "--converged-below";
};

// "<name> needs a whole number from <least> to <most>, not '<text>'"
std::int64_t ReadWholeNumber(const std::string& name, const std::string& text, std::int64_t least, std::int64_t most);

// The variable of that name, or SurveyRequestError "<option>: 'Wieght5' is
// not LearningRate, Momentum, Weight1 ... Weight6 or BiasWeight3 ...
// BiasWeight5".
SurveyVariable ReadVariable(const std::string& option, const std::string& name);

// Sets the axes, the fixed rate and momentum, the trainings, the seeds and
// the threshold of `settings`; its start choice and record are left as they
// are. Throws SurveyRequestError: an unknown name, the same name on both
// axes ("--x and --y both vary Weight5"), a value that is no number or
// beyond the range of a single (a weight axis of 1e39 too), a grid of more
// than kMaxSurveyRuns runs.
void ReadSurveyRequest(const SurveyRequest& request, const SurveyRequestNames& names, SurveySettings& settings);

}  // namespace korvel
