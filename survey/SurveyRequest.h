#pragma once

#include <cstdint>
#include <string>

#include "engine/Errors.h"
#include "survey/SurveySettings.h"

namespace korvel {

// A survey asked for that cannot be made: a value that is no number, out of
// its range, or a grid too large. Its message names the value.
class SurveyRequestError : public Error {
public:
    using Error::Error;
};

// A survey's grid as typed: korvel-lab survey's options or the Survey
// window's fields. Both read it here, so they refuse the same input with the
// same words.
struct SurveyRequest {
    std::string Rates;    // FROM:TO:COUNT
    std::string Momenta;  // FROM:TO:COUNT
    std::string Seeds = "1";
    std::string FirstSeed = "1";
    std::string ConvergedBelow = "1";
};

// What the messages call each value: the command line's options, or the
// window's field captions.
struct SurveyRequestNames {
    std::string Rates = "--rates";
    std::string Momenta = "--momenta";
    std::string Seeds = "--seeds";
    std::string FirstSeed = "--first-seed";
    std::string ConvergedBelow = "--converged-below";
};

// "<name> needs a whole number from <least> to <most>, not '<text>'"
std::int64_t ReadWholeNumber(const std::string& name, const std::string& text, std::int64_t least, std::int64_t most);

// Sets the grid, the seeds and the threshold of `settings`; its start record
// is left as it is. Throws SurveyRequestError.
void ReadSurveyRequest(const SurveyRequest& request, const SurveyRequestNames& names, SurveySettings& settings);

}  // namespace korvel
