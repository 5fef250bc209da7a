#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace korvel {

// A formula with each whole name of `names` in it replaced by what `text`
// makes of it (given the name's index in `names` and where in the formula
// it stands); the longest name wins where one begins another, and a name
// that ends in a letter or digit is not found inside a longer word.
std::string SubstituteNames(std::string_view formula, std::span<const std::string_view> names,
                            const std::function<std::string(std::size_t name, std::size_t at)>& text);

}  // namespace korvel
