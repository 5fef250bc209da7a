#pragma once

#include <string>
#include <string_view>

namespace korvel {

// Text for a cell of a Markdown table: the bar that would end the cell, and
// the marks that would start emphasis or an escape, are escaped.
std::string MarkdownCell(std::string_view text);

}  // namespace korvel
