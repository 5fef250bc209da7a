#pragma once

// What emscripten 3.1.6's libc++ lacks of C++20 and Korvel uses: std::bit_cast,
// std::make_unique_for_overwrite, and std::to_chars and std::from_chars for
// floating-point values. Included
// ahead of every source of the WebAssembly build; each part steps aside where
// the library has its own. The conversions go through musl's printf and
// strtod, which are exact (correctly rounded) and, in WebAssembly, know no
// locale but "C".
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <system_error>
#include <type_traits>

#if !defined(__cpp_lib_bit_cast)
namespace std {
template <class To, class From>
constexpr To bit_cast(const From& from) noexcept {
    static_assert(sizeof(To) == sizeof(From));
    return __builtin_bit_cast(To, from);
}
}  // namespace std
#endif

#if !defined(__cpp_lib_smart_ptr_for_overwrite)
namespace std {
template <class T>
requires is_unbounded_array_v<T> unique_ptr<T> make_unique_for_overwrite(size_t size) {
    return unique_ptr<T>(new remove_extent_t<T>[size]);
}
template <class T>
requires(!is_array_v<T>) unique_ptr<T> make_unique_for_overwrite() { return unique_ptr<T>(new T); }
}  // namespace std
#endif

#if !defined(__cpp_lib_to_chars)
namespace korvel_wasm_shim {

inline std::to_chars_result Copy(char* first, char* last, const char* text, std::size_t length) {
    if (static_cast<std::size_t>(last - first) < length) return {last, std::errc::value_too_large};
    std::memcpy(first, text, length);
    return {first + length, std::errc()};
}

// Infinities and not-a-numbers as to_chars spells them, or nullptr.
inline const char* Special(double value) {
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    return nullptr;
}

inline std::to_chars_result Printed(char* first, char* last, double value, const char* format, int precision) {
    if (const char* s = Special(value)) return Copy(first, last, s, std::strlen(s));
    char text[400];
    const int length = std::snprintf(text, sizeof text, format, precision, value);
    return Copy(first, last, text, static_cast<std::size_t>(length));
}

// The shortest text that reads back as the same value: the fewest
// significant digits that do, in e or f style, whichever is shorter, f on a tie.
template <class T>
std::to_chars_result Shortest(char* first, char* last, T value, int maxDigits) {
    if (const char* s = Special(value)) return Copy(first, last, s, std::strlen(s));
    if (value == 0) return Copy(first, last, std::signbit(value) ? "-0" : "0", std::signbit(value) ? 2 : 1);
    const auto readsBack = [value](const char* text) {
        if constexpr (sizeof(T) == sizeof(float))
            return std::strtof(text, nullptr) == value;
        else
            return std::strtod(text, nullptr) == value;
    };
    char e[64];
    int digits = 1;
    for (; digits < maxDigits; ++digits) {
        std::snprintf(e, sizeof e, "%.*e", digits - 1, static_cast<double>(value));
        if (readsBack(e)) break;
    }
    std::snprintf(e, sizeof e, "%.*e", digits - 1, static_cast<double>(value));
    // Split "-d.ddde±x" into its sign, digits and exponent.
    const bool negative = e[0] == '-';
    const char* p = e + (negative ? 1 : 0);
    char mantissa[32];
    int count = 0;
    for (; *p != 'e'; ++p)
        if (*p != '.') mantissa[count++] = *p;
    while (count > 1 && mantissa[count - 1] == '0') --count;
    const int exponent = std::atoi(p + 1);
    char sci[64], fixed[400];
    int s = 0, f = 0;
    if (negative) sci[s++] = fixed[f++] = '-';
    sci[s++] = mantissa[0];
    if (count > 1) {
        sci[s++] = '.';
        for (int i = 1; i < count; ++i) sci[s++] = mantissa[i];
    }
    s += std::snprintf(sci + s, sizeof sci - static_cast<std::size_t>(s), "e%c%02d", exponent < 0 ? '-' : '+',
                       std::abs(exponent));
    if (exponent >= count - 1) {
        for (int i = 0; i < count; ++i) fixed[f++] = mantissa[i];
        for (int i = count - 1; i < exponent; ++i) fixed[f++] = '0';
    } else if (exponent >= 0) {
        for (int i = 0; i < count; ++i) {
            fixed[f++] = mantissa[i];
            if (i == exponent) fixed[f++] = '.';
        }
    } else {
        fixed[f++] = '0';
        fixed[f++] = '.';
        for (int i = -1; i > exponent; --i) fixed[f++] = '0';
        for (int i = 0; i < count; ++i) fixed[f++] = mantissa[i];
    }
    return f <= s ? Copy(first, last, fixed, static_cast<std::size_t>(f))
                  : Copy(first, last, sci, static_cast<std::size_t>(s));
}

// A decimal number as from_chars reads it in the general format: no leading
// blanks, no '+', no hexadecimal; out of range (an infinity, or zero from a
// nonzero text) leaves the value alone.
template <class T>
std::from_chars_result Read(const char* first, const char* last, T& value) {
    const char* p = first;
    if (p != last && *p == '-') ++p;
    bool nonzero = false, any = false;
    for (; p != last && ((*p >= '0' && *p <= '9') || *p == '.'); ++p) {
        if (*p >= '1' && *p <= '9') nonzero = true;
        if (*p != '.') any = true;
    }
    if (!any) return {first, std::errc::invalid_argument};
    if (p != last && (*p == 'e' || *p == 'E')) {
        const char* q = p + 1;
        if (q != last && (*q == '+' || *q == '-')) ++q;
        if (q != last && *q >= '0' && *q <= '9') {
            while (q != last && *q >= '0' && *q <= '9') ++q;
            p = q;
        }
    }
    char text[1024];
    const std::size_t length = static_cast<std::size_t>(p - first);
    if (length >= sizeof text) return {first, std::errc::invalid_argument};
    std::memcpy(text, first, length);
    text[length] = '\0';
    T result;
    if constexpr (sizeof(T) == sizeof(float))
        result = std::strtof(text, nullptr);
    else if constexpr (sizeof(T) == sizeof(double))
        result = std::strtod(text, nullptr);
    else
        result = std::strtold(text, nullptr);
    if (std::isinf(result) || (result == 0 && nonzero)) return {p, std::errc::result_out_of_range};
    value = result;
    return {p, std::errc()};
}

}  // namespace korvel_wasm_shim

namespace std {
inline to_chars_result to_chars(char* first, char* last, float value) {
    return korvel_wasm_shim::Shortest(first, last, value, 9);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return korvel_wasm_shim::Shortest(first, last, value, 17);
}
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format, int precision) {
    return korvel_wasm_shim::Printed(first, last, value, format == chars_format::fixed ? "%.*f" : "%.*e", precision);
}
inline to_chars_result to_chars(char* first, char* last, float value, chars_format format, int precision) {
    return to_chars(first, last, static_cast<double>(value), format, precision);
}
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return korvel_wasm_shim::Read(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return korvel_wasm_shim::Read(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, long double& value,
                                    chars_format = chars_format::general) {
    return korvel_wasm_shim::Read(first, last, value);
}
}  // namespace std
#endif
