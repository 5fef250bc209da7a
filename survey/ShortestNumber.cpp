/*
 * Lets std::to_chars pick the digits, so the locale never changes the text.
 */
#include "survey/ShortestNumber.h"

#include <charconv>

namespace korvel {

std::string ShortestNumber(float value) {
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, value).ptr;
    return std::string(text, end);
}

}  // namespace korvel
