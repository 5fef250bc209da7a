#pragma once

#include <string>

namespace korvel {

// The shortest text that reads back to the very same single ("0.1", "1e+30").
std::string ShortestNumber(float value);

}  // namespace korvel
