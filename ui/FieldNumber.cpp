// The text of a number in an edit field, and the reading of a field's text.
//
// Neither direction goes through the C library's printf/strtod family: the
// toolkit switches the C locale to the user's at start-up, after which those
// functions would write and expect the locale's separator on their own terms.
// std::to_chars is locale-free, and the reading is a scanner of our own.
#include "ui/FieldNumber.h"

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/Errors.h"

namespace korvel {

namespace {

// The separator as its code point and its UTF-8 bytes in one word, so that a
// call reads both with a single load and never sees half of a change.
// Bits 0-31: the bytes, first byte lowest; bits 32-39: the byte count;
// bits 40-63: the code point.
constexpr std::uint64_t PackSeparator(char32_t c) {
    std::uint64_t bytes = 0;
    std::uint64_t length = 0;
    if (c < 0x80) {
        bytes = c;
        length = 1;
    } else if (c < 0x800) {
        bytes = (0xC0 | (c >> 6)) | (0x80 | (c & 0x3F)) << 8;
        length = 2;
    } else if (c < 0x10000) {
        bytes = (0xE0 | (c >> 12)) | (0x80 | ((c >> 6) & 0x3F)) << 8 | (0x80 | (c & 0x3F)) << 16;
        length = 3;
    } else {
        bytes = (0xF0 | (c >> 18)) | (0x80 | ((c >> 12) & 0x3F)) << 8 | (0x80 | ((c >> 6) & 0x3F)) << 16 |
                (0x80 | (c & 0x3F)) << 24;
        length = 4;
    }
    return bytes | length << 32 | static_cast<std::uint64_t>(c) << 40;
}

std::atomic<std::uint64_t> separatorWord{PackSeparator(U'.')};

struct Separator {
    char bytes[4];
    std::size_t length;
};

Separator CurrentSeparator() {
    const std::uint64_t word = separatorWord.load(std::memory_order_relaxed);
    Separator s;
    for (int i = 0; i < 4; ++i) s.bytes[i] = static_cast<char>(word >> (8 * i));
    s.length = (word >> 32) & 0xFF;
    return s;
}

bool IsValidCodePoint(char32_t c) { return c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF); }

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// ---------------------------------------------------------------------------
// Powers of ten in extended precision.
//
// A table rather than repeated multiplication: repeated multiplication by 10
// rounds once per step and drifts by hundreds of units in the last place on
// the way to 10^4932, and repeated squaring still rounds a dozen times. Here
// 10^k is kSmallPowers[k % 64] * kLargePowers[k / 64]: each entry is 10^n
// rounded to the 64-bit significand with ties to even (worked out with exact
// integers), so 10^k carries at most three roundings, and none at all up to
// 10^27, which is exact in a 64-bit significand and covers every text a person
// types into a field. The reading divides by these, so 10^-k is never needed.
constexpr long double kSmallPowers[] = {
    0x8000000000000000p-63L, 0xA000000000000000p-60L, 0xC800000000000000p-57L,
    0xFA00000000000000p-54L, 0x9C40000000000000p-50L, 0xC350000000000000p-47L,
    0xF424000000000000p-44L, 0x9896800000000000p-40L, 0xBEBC200000000000p-37L,
    0xEE6B280000000000p-34L, 0x9502F90000000000p-30L, 0xBA43B74000000000p-27L,
    0xE8D4A51000000000p-24L, 0x9184E72A00000000p-20L, 0xB5E620F480000000p-17L,
    0xE35FA931A0000000p-14L, 0x8E1BC9BF04000000p-10L, 0xB1A2BC2EC5000000p-7L,
    0xDE0B6B3A76400000p-4L, 0x8AC7230489E80000p+0L, 0xAD78EBC5AC620000p+3L,
    0xD8D726B7177A8000p+6L, 0x878678326EAC9000p+10L, 0xA968163F0A57B400p+13L,
    0xD3C21BCECCEDA100p+16L, 0x84595161401484A0p+20L, 0xA56FA5B99019A5C8p+23L,
    0xCECB8F27F4200F3Ap+26L, 0x813F3978F8940984p+30L, 0xA18F07D736B90BE5p+33L,
    0xC9F2C9CD04674EDFp+36L, 0xFC6F7C4045812296p+39L, 0x9DC5ADA82B70B59Ep+43L,
    0xC5371912364CE305p+46L, 0xF684DF56C3E01BC7p+49L, 0x9A130B963A6C115Cp+53L,
    0xC097CE7BC90715B3p+56L, 0xF0BDC21ABB48DB20p+59L, 0x96769950B50D88F4p+63L,
    0xBC143FA4E250EB31p+66L, 0xEB194F8E1AE525FDp+69L, 0x92EFD1B8D0CF37BEp+73L,
    0xB7ABC627050305AEp+76L, 0xE596B7B0C643C719p+79L, 0x8F7E32CE7BEA5C70p+83L,
    0xB35DBF821AE4F38Cp+86L, 0xE0352F62A19E306Fp+89L, 0x8C213D9DA502DE45p+93L,
    0xAF298D050E4395D7p+96L, 0xDAF3F04651D47B4Cp+99L, 0x88D8762BF324CD10p+103L,
    0xAB0E93B6EFEE0054p+106L, 0xD5D238A4ABE98068p+109L, 0x85A36366EB71F041p+113L,
    0xA70C3C40A64E6C52p+116L, 0xD0CF4B50CFE20766p+119L, 0x82818F1281ED44A0p+123L,
    0xA321F2D7226895C8p+126L, 0xCBEA6F8CEB02BB3Ap+129L, 0xFEE50B7025C36A08p+132L,
    0x9F4F2726179A2245p+136L, 0xC722F0EF9D80AAD6p+139L, 0xF8EBAD2B84E0D58Cp+142L,
    0x9B934C3B330C8577p+146L,
};
constexpr long double kLargePowers[] = {
    0x8000000000000000p-63L, 0xC2781F49FFCFA6D5p+149L, 0x93BA47C980E98CE0p+362L,
    0xE070F78D3927556Bp+574L, 0xAA7EEBFB9DF9DE8Ep+787L, 0x81842F29F2CCE376p+1000L,
    0xC4C5E310AEF8AA17p+1212L, 0x957A4AE1EBF7F3D4p+1425L, 0xE319A0AEA60E91C7p+1637L,
    0xAC83FB896B6795FDp+1850L, 0x830CF791E54A9D1Dp+2063L, 0xC71AA36A1F8F01CCp+2275L,
    0x973F9CA8CD00A68Cp+2488L, 0xE5CA5A0B8D737F0Ep+2700L, 0xAE8F2B2CE3D5DBEAp+2913L,
    0x849A672A0D2ECFD2p+3126L, 0xC976758681750C17p+3338L, 0x990A4D36997A9834p+3551L,
    0xE8833C181C3BBFE1p+3763L, 0xB0A08D798ABCE436p+3976L, 0x862C8C0EEB856ECBp+4189L,
    0xCBD96ED6466CF082p+4401L, 0x9ADA6CD496EF0E05p+4614L, 0xEB445F92A877BB0Ap+4826L,
    0xB2B8353B3993A7E4p+5039L, 0x87C37487CCF4B0BFp+5252L, 0xCE43A50AE4F7FB8Ep+5464L,
    0x9CB00BFD6F025339p+5677L, 0xEE0DDD84924AB88Cp+5889L, 0xB4D63576CAA95366p+6102L,
    0x895F2F074B86004Dp+6315L, 0xD0B52E179D84F733p+6527L, 0x9E8B3B5DC53D5DE5p+6740L,
    0xF0DFCF43277D1129p+6952L, 0xB6FAA16AC604D6F6p+7165L, 0x8AFFCA2BD1F88549p+7378L,
    0xD32E203241F4806Fp+7590L, 0xA06C0BD4CE9DB640p+7803L, 0xF3BA4E7089C084E0p+8015L,
    0xB9258C901050BC53p+8228L, 0x8CA554C020A1F0A6p+8441L, 0xD5AE91D3FF7A6F8Ep+8653L,
    0xA2528E74EAF101FDp+8866L, 0xF69D74FC97AEE56Ap+9078L, 0xBB570A9A9BD977CCp+9291L,
    0x8E4FDDBBD3E242B7p+9504L, 0xD83699BA2AE37E0Dp+9716L, 0xA43ED4844001A59Fp+9929L,
    0xF9895D25D88B5A8Bp+10141L, 0xBD8F2F7A1BA47D6Dp+10354L, 0x8FFF7443EC2F51EDp+10567L,
    0xDAC64EE70F466AE5p+10779L, 0xA630EF7D5699FE45p+10992L, 0xFC7E217A6ACE9F0Fp+11204L,
    0xBFCE0F5AB8A6761Ep+11417L, 0x91B427AB57BCE6AEp+11630L, 0xDD5DC8A2BF27F3F8p+11842L,
    0xA828F10FB963C71Dp+12055L, 0xFF7BDCD8F586AED1p+12267L, 0xC213BEA5C91F03D8p+12480L,
    0x936E07737DC64F6Ep+12693L, 0xDFFD1E7BE8191191p+12905L, 0xAA26EB2095A94E82p+13118L,
    0x81415538CE493BD6p+13331L, 0xC46052028A20979Bp+13543L, 0x952D234CCB7E5F2Bp+13756L,
    0xE2A46848A8D6F78Cp+13968L, 0xAC2AEFCB5DFE300Ap+14181L, 0x82C952E37BE11CB4p+14394L,
    0xC6B3DE56DB4AEF76p+14606L, 0x96F18B1742AAD752p+14819L, 0xE553BE2769F4765Fp+15031L,
    0xAE3511626ED559F0p+15244L, 0x8455F5578672AD69p+15457L, 0xC90E78C7FCBEE714p+15669L,
    0x98BB4EE309F04D45p+15882L, 0xE80B387FB9146D6Dp+16094L, 0xB045626FB50A35E7p+16307L,
};

constexpr int kLargestPower = 4932;  // the largest 10^k below the largest extended value

long double PowerOfTen(int k) { return kSmallPowers[k & 63] * kLargePowers[k >> 6]; }

// From this value on, rounding to double gives infinity: the largest double
// plus half its unit in the last place, 2^1024 - 2^970 (a tie rounds up, to
// even, since the largest double's significand is odd).
constexpr long double kDoubleOverflow = 0x3FFFFFFFFFFFFFp970L;

// Dividing by 10^k for k past three times the largest power leaves nothing of
// even the largest N: the quotient is far below the smallest denormal.
constexpr std::int64_t kZeroPower = 3 * kLargestPower;

[[noreturn]] void Invalid(const std::string& text) { throw EConvertError(text); }

}  // namespace

long double FieldPowerOfTen(int k) { return PowerOfTen(k); }

void SetDecimalSeparator(char32_t separator) {
    // Only a code point can be written as UTF-8; anything else cannot be a
    // locale's separator, and the point keeps every field readable.
    if (!IsValidCodePoint(separator)) separator = U'.';
    separatorWord.store(PackSeparator(separator), std::memory_order_relaxed);
}

char32_t DecimalSeparator() { return static_cast<char32_t>(separatorWord.load(std::memory_order_relaxed) >> 40); }

std::string FormatFieldNumber(float value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return "INF";
    if (value == 0) return "0";

    // A single widens to a double without change, so these are the first 18
    // significant digits of the exact value, rounded to nearest, ties to even:
    // "d.ddddddddddddddddde-dd".
    char exact[32];
    const auto written =
        std::to_chars(exact, exact + sizeof exact, static_cast<double>(value), std::chars_format::scientific, 17);
    const char* s = exact;
    const bool negative = *s == '-';
    if (negative) ++s;
    // The magnitude is d1.d2...e(x) = 0.d1d2... x 10^(x+1).
    const char* e = s + 19;
    const bool negativeX = e[1] == '-';
    int x = 0;
    for (const char* p = e + 2; p != written.ptr; ++p) x = x * 10 + (*p - '0');
    int exponent = (negativeX ? -x : x) + 1;

    // Seven digits; the eighth decides, and a dropped 5 always rounds up, so a
    // tie goes away from zero.
    char digits[7];
    digits[0] = s[0];
    std::memcpy(digits + 1, s + 2, 6);
    if (s[8] >= '5') {
        int i = 6;
        while (i >= 0 && digits[i] == '9') digits[i--] = '0';
        if (i >= 0) {
            ++digits[i];
        } else {
            digits[0] = '1';  // 9999999 carried out to 1000000: one digit more of magnitude
            ++exponent;
        }
    }
    int count = 7;
    while (digits[count - 1] == '0') --count;  // digits[0] is never '0'

    const Separator sep = CurrentSeparator();
    char out[24];
    char* o = out;
    if (negative) *o++ = '-';
    if (exponent >= 1 && exponent <= 7) {
        for (int i = 0; i < exponent; ++i) *o++ = i < count ? digits[i] : '0';
        if (count > exponent) {
            std::memcpy(o, sep.bytes, sep.length);
            o += sep.length;
            for (int i = exponent; i < count; ++i) *o++ = digits[i];
        }
    } else if (exponent <= 0 && exponent >= -3) {
        *o++ = '0';
        std::memcpy(o, sep.bytes, sep.length);
        o += sep.length;
        for (int i = exponent; i < 0; ++i) *o++ = '0';
        for (int i = 0; i < count; ++i) *o++ = digits[i];
    } else {
        *o++ = digits[0];
        if (count > 1) {
            std::memcpy(o, sep.bytes, sep.length);
            o += sep.length;
            for (int i = 1; i < count; ++i) *o++ = digits[i];
        }
        *o++ = 'E';
        int shown = exponent - 1;
        if (shown < 0) {
            *o++ = '-';
            shown = -shown;
        }
        if (shown >= 10) *o++ = static_cast<char>('0' + shown / 10);  // a single's exponent has two digits at most
        *o++ = static_cast<char>('0' + shown % 10);
    }
    return std::string(out, o);
}

double ParseFieldNumber(const std::string& text) {
    const Separator sep = CurrentSeparator();
    const char* p = text.data();
    const char* const end = p + text.size();

    while (p != end && *p == ' ') ++p;
    bool negative = false;
    if (p != end && (*p == '+' || *p == '-')) negative = *p++ == '-';

    // Every mantissa digit goes into one integer N, the fraction's too; each
    // step rounds in extended precision once N passes 2^64. Once N overflows
    // it stays infinite, so one check after the loop sees it.
    long double n = 0;
    bool mantissa = false;
    while (p != end && IsDigit(*p)) {
        n = n * 10 + static_cast<long double>(*p++ - '0');
        mantissa = true;
    }
    std::int64_t fractionDigits = 0;
    if (static_cast<std::size_t>(end - p) >= sep.length && std::memcmp(p, sep.bytes, sep.length) == 0) {
        p += sep.length;
        mantissa = true;  // a lone separator is a mantissa: it reads as zero
        const char* const fraction = p;
        while (p != end && IsDigit(*p)) n = n * 10 + static_cast<long double>(*p++ - '0');
        fractionDigits = p - fraction;
    }
    if (!mantissa) Invalid(text);

    // Exponent digits are taken only while the exponent is below 500, so it
    // never exceeds 4999 however many digits follow; those are stray.
    int exponent = 0;
    if (p != end && (*p == 'E' || *p == 'e')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '+' || *p == '-')) negativeExponent = *p++ == '-';
        while (p != end && exponent < 500 && IsDigit(*p)) exponent = exponent * 10 + (*p++ - '0');
        if (negativeExponent) exponent = -exponent;
    }
    while (p != end && *p == ' ') ++p;
    if (p != end) Invalid(text);

    // Infinity stands for "beyond the extended range" from here on: no trap is
    // enabled, so the overflow shows only in the value.
    if (std::isinf(n)) Invalid(text);
    long double magnitude = n;
    const std::int64_t power = exponent - fractionDigits;
    if (n == 0) {
        // Zero stays zero whatever the power: nothing exceeds the range.
    } else if (power > 0) {
        if (power > kLargestPower) Invalid(text);  // N is at least 1
        magnitude = n * PowerOfTen(static_cast<int>(power));
        if (std::isinf(magnitude)) Invalid(text);
    } else if (power < -kZeroPower) {
        magnitude = 0;
    } else {
        // A long fraction can call for more than 10^4932; then divide in
        // steps. Results below the extended range become denormal or zero.
        for (std::int64_t rest = -power; rest > 0; rest -= kLargestPower)
            magnitude /= PowerOfTen(static_cast<int>(rest < kLargestPower ? rest : kLargestPower));
    }

    if (magnitude >= kDoubleOverflow) throw EOverflow();
    const double result = static_cast<double>(magnitude);  // the one rounding to double
    return negative ? -result : result;
}

}  // namespace korvel
