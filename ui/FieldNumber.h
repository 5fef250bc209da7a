#pragma once

#include <string>

namespace korvel {

// Texts are UTF-8.
std::string FormatFieldNumber(float value);
double ParseFieldNumber(const std::string& text);  // throws EConvertError or EOverflow
void SetDecimalSeparator(char32_t separator);
char32_t DecimalSeparator();

}  // namespace korvel
