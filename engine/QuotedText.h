#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel {

// Text from outside the program (a file's line, a file name, a value typed on
// the command line) as a message shows it. Messages reach a terminal, so a
// control character, which could start an escape sequence or end the message
// early (a NUL), is written as \xNN; so is a C1 control in its UTF-8 form,
// which some terminals obey as well. Past `longest` bytes the text is cut
// short, never within a character, and "..." marks the cut.
inline std::string QuotedText(std::string_view text, std::size_t longest = std::string_view::npos) {
    constexpr char kHex[] = "0123456789ABCDEF";
    const auto escape = [&](std::string& out, unsigned char c) { out += {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]}; };
    std::string out;
    std::size_t i = 0;
    for (; i < text.size() && i < longest; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        const bool c1 = c == 0xC2 && i + 1 < text.size() && (static_cast<unsigned char>(text[i + 1]) & 0xE0) == 0x80;
        if (c < 0x20 || c == 0x7F) {
            escape(out, c);
        } else if (c1) {
            escape(out, c);
            escape(out, static_cast<unsigned char>(text[++i]));
        } else {
            out.push_back(text[i]);
        }
    }
    if (i < text.size()) {
        // Not within a character of several bytes.
        while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
        if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
        out += "...";
    }
    return out;
}

}  // namespace korvel
