#pragma once

// Shared by the fuzz targets: how a broken property is reported. A finding
// aborts, so libFuzzer saves the input and the corpus replay test fails.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace korvel::fuzz {

[[noreturn]] inline void Fail(const char* format, ...) {
    std::va_list args;
    va_start(args, format);
    std::fputs("FUZZ FINDING: ", stderr);
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    va_end(args);
    std::abort();
}

// Printable form of arbitrary bytes for a finding's message.
inline std::string Escaped(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c >= 32 && c < 127 && c != '\\') {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

// Whether a field text shows a power of ten ("1", "1000", "0.001", "1E28",
// "-1E-5"). Just below a power of ten the 7 digits step ten times finer, so
// the single nearest such a text can lie below it and show the finer text of
// the decade beneath ("1E28" reads back as the single 9.99999944E27, which
// shows as "9.999999E27"). Nothing can keep those few texts stable; the
// finer text is then stable itself.
inline bool IsPowerOfTenText(const std::string& text) {
    std::string digits;
    for (char c : text.substr(0, text.find('E'))) {
        if (c >= '0' && c <= '9') digits += c;
    }
    digits.erase(0, digits.find_first_not_of('0'));
    return !digits.empty() && digits[0] == '1' && digits.find_first_not_of('0', 1) == std::string::npos;
}

// Reads the input front to back; past its end every read gives zeros, so any
// input length is a valid case.
class Bytes {
public:
    Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
    std::uint32_t Word() {
        std::uint32_t w = 0;
        for (int i = 0; i < 4; ++i) w |= static_cast<std::uint32_t>(Byte()) << (8 * i);
        return w;
    }
    std::size_t Left() const { return size_ - pos_; }
    std::string Rest() {
        std::string rest(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
        pos_ = size_;
        return rest;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace korvel::fuzz
