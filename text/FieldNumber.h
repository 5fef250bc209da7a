#pragma once

#include <string>

#include "engine/Wide.h"

namespace korvel {

// Texts are UTF-8.
std::string FormatFieldNumber(float value);
// The same text with a given separator, whatever the current one is (files, listings).
std::string FormatFieldNumber(float value, char32_t separator);
double ParseFieldNumber(const std::string& text);  // throws EConvertError or EOverflow
// A value that is not a Unicode code point (a surrogate, or above U+10FFFF)
// cannot be written as UTF-8 and sets "." instead.
void SetDecimalSeparator(char32_t separator);
char32_t DecimalSeparator();

// 10^k in extended precision, correctly rounded for 0 <= k <= 4932, as the
// reading uses it (a not-a-number outside); declared for the tests.
Wide FieldPowerOfTen(int k);

}  // namespace korvel
