// FormatFieldNumber on arbitrary 32-bit patterns and separators: at most 13
// characters, never a throw, a text of the field grammar, and for finite
// nonzero values a text that reads back within half a unit of the 7th digit
// and shows again as itself (a power of ten may, once, give way to the finer
// text of the decade below).
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <string>

#include "tests/fuzz/FuzzSupport.h"
#include "text/FieldNumber.h"

using namespace korvel;
using korvel::fuzz::Escaped;
using korvel::fuzz::Fail;

namespace {

std::size_t Characters(const std::string& utf8) {
    std::size_t count = 0;
    for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
    return count;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The shapes a field text can have: "INF", "NAN", "0", or an optional "-",
// digits, optionally the separator and digits not ending in 0, optionally "E",
// an optional "-" and an exponent without leading zeros.
bool WellFormed(const std::string& t, const std::string& separator) {
    if (t == "INF" || t == "NAN" || t == "0") return true;
    std::size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    const std::size_t intStart = i;
    while (i < t.size() && IsDigit(t[i])) ++i;
    if (i == intStart) return false;
    if (t.compare(i, separator.size(), separator) == 0) {
        i += separator.size();
        const std::size_t fracStart = i;
        while (i < t.size() && IsDigit(t[i])) ++i;
        if (i == fracStart || t[i - 1] == '0') return false;
    }
    if (i < t.size() && t[i] == 'E') {
        ++i;
        if (i < t.size() && t[i] == '-') ++i;
        const std::size_t expStart = i;
        while (i < t.size() && IsDigit(t[i])) ++i;
        if (i == expStart || t[expStart] == '0') return false;
    }
    return i == t.size();
}

int DecimalExponent(double x) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific, 17);
    *r.ptr = '\0';
    const char* e = buf;
    while (*e != 'e') ++e;
    return std::atoi(e + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvel::fuzz::Bytes bytes(data, size);
    const std::uint32_t bits = bytes.Word();
    const bool comma = bytes.Byte() & 1;
    SetDecimalSeparator(comma ? U',' : U'.');
    const std::string separator = comma ? "," : ".";
    const float value = std::bit_cast<float>(bits);

    std::string text;
    try {
        text = FormatFieldNumber(value);
    } catch (const std::exception& e) {
        Fail("pattern %08x raised: %s", bits, e.what());
    }
    if (Characters(text) > 13) Fail("pattern %08x gives %zu characters: %s", bits, Characters(text), text.c_str());
    if (!WellFormed(text, separator)) Fail("pattern %08x gives a malformed text '%s'", bits, Escaped(text).c_str());
    if (std::isnan(value) != (text == "NAN") || std::isinf(value) != (text == "INF") || (value == 0) != (text == "0"))
        Fail("pattern %08x gives '%s'", bits, text.c_str());
    if (!std::isfinite(value) || value == 0) return 0;
    if ((text[0] == '-') != std::signbit(value)) Fail("pattern %08x gives '%s': wrong sign", bits, text.c_str());

    double back = 0;
    try {
        back = ParseFieldNumber(text);
    } catch (const std::exception& e) {
        Fail("pattern %08x gives '%s', which does not read: %s", bits, text.c_str(), e.what());
    }
    const long double exact = value;
    const long double unit = std::pow(10.0L, DecimalExponent(value) - 6);
    const long double off = std::fabs(static_cast<long double>(back) - exact);
    if (off > unit / 2 * (1 + 1e-12L) + std::fabs(exact) * 1e-15L)
        Fail("pattern %08x (%.9g) gives '%s', %Lg away, more than half a unit %Lg", bits, value, text.c_str(), off,
             unit / 2);
    const std::string again = FormatFieldNumber(static_cast<float>(back));
    if (again == text) return 0;
    const std::string third = FormatFieldNumber(static_cast<float>(ParseFieldNumber(again)));
    if (!korvel::fuzz::IsPowerOfTenText(text) || third != again)
        Fail("pattern %08x gives '%s', which reads back as '%s'", bits, text.c_str(), again.c_str());
    return 0;
}
