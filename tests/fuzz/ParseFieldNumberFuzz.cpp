// ParseFieldNumber on arbitrary text, with each of the separators a locale
// can give. It must return a value or raise EConvertError/EOverflow with the
// exact message, agree with an independent reading of the field grammar, and
// a value it returns must show and read back as the same 7-digit text (but
// for a power of ten, which may give way once to the finer text below it).
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "engine/Errors.h"
#include "tests/fuzz/FuzzSupport.h"
#include "text/FieldNumber.h"

using namespace korvel;
using korvel::fuzz::Escaped;
using korvel::fuzz::Fail;

namespace {

enum class Outcome { Invalid, Value, Overflow, Unsure };

struct Expected {
    Outcome outcome = Outcome::Invalid;
    long double value = 0;  // magnitude, correctly rounded
    bool negative = false;
};

std::string Utf8(char32_t c) {
    std::string out;
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
    return out;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The field grammar read a second way: syntax by hand, value through the
// library's correctly rounded conversion of the normalised digits.
Expected Reference(const std::string& text, const std::string& separator) {
    Expected e;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n && text[i] == ' ') ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) e.negative = text[i++] == '-';
    std::string digits;
    long long fractionDigits = 0;
    bool mantissa = false;
    while (i < n && IsDigit(text[i])) {
        digits += text[i++];
        mantissa = true;
    }
    if (text.compare(i, separator.size(), separator) == 0) {
        i += separator.size();
        mantissa = true;
        while (i < n && IsDigit(text[i])) {
            digits += text[i++];
            ++fractionDigits;
        }
    }
    if (!mantissa) return e;
    long long exponent = 0;
    if (i < n && (text[i] == 'E' || text[i] == 'e')) {
        ++i;
        bool negativeExponent = false;
        if (i < n && (text[i] == '+' || text[i] == '-')) negativeExponent = text[i++] == '-';
        while (i < n && IsDigit(text[i]) && exponent < 500) exponent = exponent * 10 + (text[i++] - '0');
        if (negativeExponent) exponent = -exponent;
    }
    while (i < n && text[i] == ' ') ++i;
    if (i != n) return e;

    const std::size_t first = digits.find_first_not_of('0');
    const std::string significant = first == std::string::npos ? "" : digits.substr(first);
    const long long power = exponent - fractionDigits;
    const long long nd = static_cast<long long>(significant.size());
    const long long q = nd + power;  // magnitude is 0.significant x 10^q
    e.outcome = Outcome::Value;
    if (nd == 0) return e;  // zero, whatever the power: nothing exceeds the range
    if (nd > 4933 || q > 4933) {
        e.outcome = Outcome::Invalid;
        return e;
    }
    if (nd == 4933 || q == 4933) {
        e.outcome = Outcome::Unsure;
        return e;
    }
    if (q <= -330) return e;  // below half the smallest double: reads as zero
    const std::string normal = significant + "e" + std::to_string(power);
    long double value = 0;
    const auto result = std::from_chars(normal.data(), normal.data() + normal.size(), value);
    if (result.ec != std::errc()) {
        e.outcome = Outcome::Unsure;
        return e;
    }
    e.value = value;
    if (q >= 310) {
        e.outcome = Outcome::Overflow;
    } else if (q == 309) {
        const long double limit = static_cast<long double>(DBL_MAX) + std::ldexp(1.0L, 970);
        if (value > limit * (1 + 1e-15L)) {
            e.outcome = Outcome::Overflow;
        } else if (value >= limit * (1 - 1e-15L)) {
            e.outcome = Outcome::Unsure;
        }
    }
    return e;
}

const char* Name(Outcome o) {
    switch (o) {
        case Outcome::Invalid:
            return "conversion error";
        case Outcome::Value:
            return "value";
        case Outcome::Overflow:
            return "overflow";
        case Outcome::Unsure:
            return "either";
    }
    return "?";
}

void CheckValue(const std::string& text, double got, const Expected& expected) {
    if (!std::isfinite(got)) Fail("'%s' read as a non-finite value", Escaped(text).c_str());
    if (std::signbit(got) != expected.negative) Fail("'%s' read with the wrong sign: %a", Escaped(text).c_str(), got);
    const long double magnitude = std::fabs(static_cast<long double>(got));
    const long double want = static_cast<double>(expected.value);
    const long double slack = want * 2e-15L + 1e-323L;
    if (std::fabs(magnitude - want) > slack)
        Fail("'%s' read as %.20Lg, expected %.20Lg", Escaped(text).c_str(), magnitude, want);
}

// The field stores the single rounding; what it then shows must read back to
// the same text.
void CheckShowsStable(const std::string& text, double got) {
    const double halfway = 0x1.ffffffp127;  // from here on a single rounds to infinity
    if (std::fabs(got) >= halfway) return;  // the window treats it like an invalid text
    const float stored =
        std::fabs(got) > FLT_MAX ? std::copysign(FLT_MAX, static_cast<float>(got)) : static_cast<float>(got);
    const std::string shown = FormatFieldNumber(stored);
    double again = 0;
    try {
        again = ParseFieldNumber(shown);
    } catch (const std::exception& e) {
        Fail("'%s' shows as '%s', which does not read: %s", Escaped(text).c_str(), shown.c_str(), e.what());
    }
    const std::string reshown = FormatFieldNumber(static_cast<float>(again));
    if (reshown == shown) return;
    const std::string third = FormatFieldNumber(static_cast<float>(ParseFieldNumber(reshown)));
    if (!korvel::fuzz::IsPowerOfTenText(shown) || third != reshown)
        Fail("'%s' shows as '%s', which reads back as '%s'", Escaped(text).c_str(), shown.c_str(), reshown.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvel::fuzz::Bytes bytes(data, size);
    static const char32_t separators[] = {U'.', U',', U'\u066B'};
    const char32_t separator = separators[bytes.Byte() % 3];
    SetDecimalSeparator(separator);
    const std::string text = bytes.Rest();
    const Expected expected = Reference(text, Utf8(separator));

    Outcome got = Outcome::Value;
    double value = 0;
    try {
        value = ParseFieldNumber(text);
    } catch (const EConvertError& e) {
        got = Outcome::Invalid;
        // what() is a C string: a text holding a NUL shows up to the NUL.
        const std::string message = "'" + text + "' is not a valid floating point value";
        if (e.what() != message.substr(0, message.find('\0')))
            Fail("'%s': wrong conversion message '%s'", Escaped(text).c_str(), Escaped(e.what()).c_str());
    } catch (const EOverflow& e) {
        got = Outcome::Overflow;
        if (std::string(e.what()) != "Floating point overflow")
            Fail("'%s': wrong overflow message '%s'", Escaped(text).c_str(), e.what());
    } catch (const std::exception& e) {
        Fail("'%s' raised something else: %s", Escaped(text).c_str(), e.what());
    }
    if (DecimalSeparator() != separator) Fail("reading '%s' changed the separator", Escaped(text).c_str());
    if (expected.outcome != Outcome::Unsure && got != expected.outcome)
        Fail("'%s' (separator U+%04X): got %s, expected %s", Escaped(text).c_str(), static_cast<unsigned>(separator),
             Name(got), Name(expected.outcome));
    if (got == Outcome::Value) {
        if (expected.outcome == Outcome::Value) CheckValue(text, value, expected);
        CheckShowsStable(text, value);
    }
    return 0;
}
