#pragma once

#include <cstdint>
#include <string>

namespace korvel {

// The shortest text that reads back to the very same single ("0.1", "1e+30"),
// with "." whatever the locale: the CSV and JSON numbers, and the survey's
// labels.
std::string ShortestNumber(float value);

// Whole numbers in thousands, as the messages and the hover text show them:
// "6,160"; with another mark between the groups, "6.160".
std::string GroupedNumber(std::int64_t value, char group = ',');

}  // namespace korvel
