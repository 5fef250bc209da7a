#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace korvel {

// The most runs one survey makes: a 16-byte record of each stays in memory,
// the weights they started from and left in a temporary file.
constexpr std::int64_t kMaxSurveyRuns = 10'000'000;

// One axis of a survey grid: COUNT values from FROM to TO, evenly spaced.
struct GridAxis {
    double From = 0.0;
    double To = 0.0;
    int Count = 1;
};

// FROM + i * (TO - FROM) / (COUNT - 1) for i = 0 ... COUNT - 1, each worked in
// double and rounded to single once; COUNT = 1 gives FROM alone. Throws Error
// when a value does not fit a single.
std::vector<float> AxisValues(const GridAxis& axis);

// Reads "FROM:TO:COUNT" (C-locale numbers, COUNT a whole number of at least 1).
// Throws Error with a message naming what is wrong.
GridAxis ParseGridAxis(const std::string& text);

// Shared by the command line and the window, so both refuse the same texts.
double ParseGridNumber(const std::string& text);         // a finite number, all of the text
std::int64_t ParseGridInteger(const std::string& text);  // a whole number, all of the text

}  // namespace korvel
