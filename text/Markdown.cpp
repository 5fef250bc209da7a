/*
 * Copies text byte by byte, adding a backslash before each bar, asterisk, underscore or backslash.
 */
#include "text/Markdown.h"

namespace korvel {

std::string MarkdownCell(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '|' || c == '*' || c == '_' || c == '\\') out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace korvel
