#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace korvel {

// Text from outside the program (a file's line, a file name, a value typed on
// the command line) as a message shows it. Messages reach a terminal, so a
// control character, which could start an escape sequence or end the message
// early (a NUL), is written as \xNN; so is a C1 control in its UTF-8 form,
// which some terminals obey as well, and every byte that is no part of a
// well-formed UTF-8 character: a lone 0x9B is the 8-bit CSI to a terminal
// that does not read UTF-8. Past `longest` bytes the text is cut short, never
// within a character, and "..." marks the cut.
inline std::string QuotedText(std::string_view text, std::size_t longest = std::string_view::npos) {
    constexpr char kHex[] = "0123456789ABCDEF";
    const auto escape = [&](std::string& out, unsigned char c) { out += {'\\', 'x', kHex[c >> 4], kHex[c & 0xF]}; };
    const auto byte = [&](std::size_t at) { return static_cast<unsigned char>(text[at]); };
    // The length of the well-formed character at `at`, or 0: no overlong
    // form, no surrogate, nothing past U+10FFFF.
    const auto character = [&](std::size_t at) -> std::size_t {
        const unsigned char c = byte(at);
        const std::size_t length = c < 0x80 ? 1 : c < 0xC2 ? 0 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : c < 0xF5 ? 4 : 0;
        if (length == 0 || at + length > text.size()) return 0;
        for (std::size_t k = 1; k < length; ++k) {
            if ((byte(at + k) & 0xC0) != 0x80) return 0;
        }
        const unsigned char second = length > 1 ? byte(at + 1) : 0;
        if ((c == 0xE0 && second < 0xA0) || (c == 0xED && second > 0x9F) || (c == 0xF0 && second < 0x90) ||
            (c == 0xF4 && second > 0x8F)) {
            return 0;
        }
        return length;
    };
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
        const unsigned char c = byte(i);
        const std::size_t length = character(i);
        const std::size_t taken = length == 0 ? 1 : length;
        if (i + taken > longest) break;
        if (length == 0 || c < 0x20 || c == 0x7F || (c == 0xC2 && byte(i + 1) < 0xA0)) {
            for (std::size_t k = 0; k < taken; ++k) escape(out, byte(i + k));
        } else {
            out.append(text.substr(i, length));
        }
        i += taken;
    }
    if (i < text.size()) out += "...";
    return out;
}

}  // namespace korvel
