// The number text of the fields: the 7-digit format, the reading of a
// field's text with its two errors, and the decimal separator both share.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "text/FieldNumber.h"

namespace korvel {
namespace {

// Taken before any test runs, so the default is seen whatever the order.
const char32_t separatorAtStart = DecimalSeparator();

const std::string kArabicSeparator = "\xD9\xAB";  // U+066B ARABIC DECIMAL SEPARATOR in UTF-8

// The code point goes to SetDecimalSeparator and the UTF-8 form goes into the texts, so both
// fields of a row must stand for the same character.
struct SeparatorCase {
    const char* name;
    char32_t separator;
    std::string utf8;
};
// Both separators take one byte. RandomPatternsShowReadAndShowAgainAlike relies on that: it limits
// the text by bytes and swaps ',' for '.' as single chars, so a longer separator cannot simply be
// added as a row here.
const SeparatorCase kSeparators[] = {{"point", U'.', "."}, {"comma", U',', ","}};

// The same text written with another separator in place of ".".
std::string WithSeparator(const std::string& text, const std::string& separator) {
    // Each point is replaced, not just the first, so the malformed "1.5." becomes "1,5," and still
    // has two separators. A text without a point, such as "INF", comes back unchanged, which lets
    // one table serve each separator.
    std::string out;
    for (char c : text) {
        if (c == '.') {
            out += separator;
        } else {
            out += c;
        }
    }
    return out;
}

std::size_t Characters(const std::string& utf8) {
    std::size_t count = 0;
    // UTF-8 continuation bytes have 10 as their top two bits, so counting the other bytes counts
    // characters. In D9 AB, D9 & C0 is C0 and counts, while AB & C0 is 80 and does not: one
    // character.
    for (unsigned char c : utf8) count += (c & 0xC0) != 0x80;
    return count;
}

// What a read gave: a value, or which error with which message.
struct Reading {
    // A read that throws nothing sets no kind, so the default has to be Value.
    enum Kind { Value, Convert, Overflow, Other } kind = Value;
    double value = 0;
    std::string message;
};

Reading Read(const std::string& text) {
    Reading r;
    try {
        // When the parser throws, this assignment does not happen and value stays 0. Zero is also
        // a valid reading, so kind must be checked before value is used.
        r.value = ParseFieldNumber(text);
    } catch (const EConvertError& e) {
        r.kind = Reading::Convert;
        r.message = e.what();
    } catch (const EOverflow& e) {
        r.kind = Reading::Overflow;
        r.message = e.what();
    } catch (const std::exception& e) {
        // Handlers are tried in order, so this one stands last; placed first it would take any
        // error derived from std::exception. No table expects Other, so an unforeseen exception
        // shows as a failed comparison with its message instead of ending the test.
        r.kind = Reading::Other;
        r.message = e.what();
    }
    return r;
}

// The text is quoted as given, with its blanks, tabs and separator; nothing is trimmed or escaped.
std::string ConvertMessage(const std::string& text) { return "'" + text + "' is not a valid floating point value"; }

// Bit patterns compare -0 and +0 apart.
void ExpectSameDouble(double got, double want) {
    EXPECT_EQ(std::bit_cast<std::uint64_t>(got), std::bit_cast<std::uint64_t>(want))
        << "got " << got << " (" << std::hexfloat << got << "), want " << std::defaultfloat << want << " ("
        << std::hexfloat << want << ")";
}

// The separator outlives the test that sets it. A failed ASSERT returns from the middle of a loop
// with the comma still set, but TearDown runs even then, so later tests, including those outside
// this fixture, start from the point.
class FieldNumberTest : public ::testing::Test {
protected:
    void SetUp() override { SetDecimalSeparator(U'.'); }
    void TearDown() override { SetDecimalSeparator(U'.'); }
};

// ---------------------------------------------------------------------------
// Format

struct FormatCase {
    const char* name;
    float value;
    const char* text;  // with "." standing for the separator
};

const FormatCase kFormatCases[] = {
    {"zero", 0.0f, "0"},
    {"negative zero", -0.0f, "0"},
    {"one", 1.0f, "1"},
    {"0.1 drops the inexact tail", 0.1f, "0.1"},
    {"first weight", 0.6038f, "0.6038"},
    {"negative half", -0.5f, "-0.5"},
    {"five digits", 0.21423f, "0.21423"},
    {"1E-5 is scientific", 0.00001f, "1E-5"},
    {"9.9E-6", 0.0000099f, "9.9E-6"},
    {"seven integer digits", 1234567.0f, "1234567"},
    {"eight integer digits round and go scientific", 12345678.0f, "1.234568E7"},
    {"1E20 drops the inexact tail", 1e20f, "1E20"},
    {"negative tiny", -1e-20f, "-1E-20"},
    {"rounding to 0.0001 raises E into fixed", 0.0001f, "0.0001"},
    {"largest fixed integer", 9999999.0f, "9999999"},
    {"1E7 is scientific", 10000000.0f, "1E7"},
    {"tie on the 8th digit rounds up (scientific)", 16777215.0f, "1.677722E7"},
    {"tie on the 8th digit rounds up (fixed)", 0.00048828125f, "0.0004882813"},
    {"fraction of a large value", 999999.9375f, "999999.9"},
    {"largest single", FLT_MAX, "3.402823E38"},
    {"smallest positive single", std::numeric_limits<float>::denorm_min(), "1.401298E-45"},
    {"positive infinity", std::numeric_limits<float>::infinity(), "INF"},
    {"negative infinity", -std::numeric_limits<float>::infinity(), "INF"},
    {"NaN", std::numeric_limits<float>::quiet_NaN(), "NAN"},
    {"negative NaN", -std::numeric_limits<float>::quiet_NaN(), "NAN"},
    // Boundaries and carries beyond the worked examples.
    {"just below 0.0001 is scientific", 0.00009999f, "9.999E-5"},
    {"carry out of the first digit in fixed", 0.01f, "0.01"},
    {"carry out of the first digit raises the exponent", 1e11f, "1E11"},
    {"million pads with zeros", 1000000.0f, "1000000"},
    {"fixed with integer and fraction", 1234.5f, "1234.5"},
    {"fixed below one with leading zeros", 0.0001234f, "0.0001234"},
    {"longest fixed text", -0.0001234567f, "-0.0001234567"},
    {"longest scientific text", -1.234567e-38f, "-1.234567E-38"},
    {"largest denormal", 1.1754942e-38f, "1.175494E-38"},
};

TEST_F(FieldNumberTest, FormatTableWithEachSeparator) {
    for (const SeparatorCase& sep : kSeparators) {
        SetDecimalSeparator(sep.separator);
        for (const FormatCase& c : kFormatCases) {
            SCOPED_TRACE(std::string(c.name) + ", separator " + sep.name);
            EXPECT_EQ(FormatFieldNumber(c.value), WithSeparator(c.text, sep.utf8));
        }
    }
}

// Fixed: sign, "0", separator, three zeros and seven digits make 1+1+1+3+7 = 13. Scientific: sign,
// digit, separator, six digits, "E", "-" and two exponent digits make 1+1+1+6+1+1+2 = 13. The
// count is in characters because the Arabic separator adds a byte but no character.
TEST_F(FieldNumberTest, LongestTextsHaveThirteenCharacters) {
    for (const char* name : {"point", "arabic"}) {
        SCOPED_TRACE(name);
        SetDecimalSeparator(std::string(name) == "point" ? U'.' : U'\u066B');
        for (float value : {-0.0001234567f, -1.234567e-38f, -1.401298e-45f}) {
            EXPECT_EQ(Characters(FormatFieldNumber(value)), 13u) << value;
        }
    }
}

TEST_F(FieldNumberTest, MultiByteSeparatorIsWrittenAsUtf8) {
    SetDecimalSeparator(U'\u066B');
    EXPECT_EQ(DecimalSeparator(), U'\u066B');
    EXPECT_EQ(FormatFieldNumber(0.5f), "0" + kArabicSeparator + "5");
    EXPECT_EQ(FormatFieldNumber(12345678.0f), "1" + kArabicSeparator + "234568E7");
    EXPECT_EQ(FormatFieldNumber(-0.0001234567f), "-0" + kArabicSeparator + "0001234567");  // 14 bytes, 13 characters
    ExpectSameDouble(ParseFieldNumber("-0" + kArabicSeparator + "25"), -0.25);
    ExpectSameDouble(ParseFieldNumber(kArabicSeparator), 0.0);
    // Half of the separator's bytes is not the separator.
    for (const std::string text : {"0.5", "0,5",
                                   "0\xD9"
                                   "5",
                                   "0\xD9"}) {
        SCOPED_TRACE(text);
        const Reading r = Read(text);
        EXPECT_EQ(r.kind, Reading::Convert);
        EXPECT_EQ(r.message, ConvertMessage(text));
    }
}

// ---------------------------------------------------------------------------
// Parse: values

struct ParseCase {
    const char* name;
    std::string text;  // with "." standing for the separator
    double value;
};

// Half a unit above DBL_MAX lies at about 1.79769313486231581E308, so a mantissa ending in 3158
// still rounds down to DBL_MAX, while the one ending in 3159 is an overflow in kErrorCases. Values
// too small for a double are no error: they read as zero and keep their sign, so the rows
// expecting -0.0 need the comparison by bits.
const std::vector<ParseCase> kParseCases = {
    {"blanks around a signed exponent form", " -1.5e3 ", -1500.0},
    {"plus sign and no integer digits", "+.5", 0.5},
    {"leading and trailing zeros", "00012.50", 12.5},
    {"leading zeros in the exponent", "1E0000000001", 10.0},
    {"lone separator is zero", ".", 0.0},
    {"minus and lone separator is negative zero", "-.", -0.0},
    {"minus zero is negative zero", "-0", -0.0},
    {"first weight", "0.6038", 0.6038},
    {"integer", "42", 42.0},
    {"trailing separator", "7.", 7.0},
    {"letter with no exponent digits", "1E", 1.0},
    {"lower-case letter and sign with no digits", "1e-", 1.0},
    {"plus exponent sign", "2.5E+2", 250.0},
    {"negative exponent", "25e-3", 0.025},
    {"separator then exponent", ".E5", 0.0},
    {"many blanks", "     3     ", 3.0},
    {"more digits than 64 bits hold", "123456789012345678901234567890", 123456789012345678901234567890.0},
    {"long fraction", "0.000000000000000000000000000000000001", 1e-36},
    {"zero with a huge exponent stays zero", "0E4999", 0.0},
    {"largest double", "1.7976931348623157E308", DBL_MAX},
    {"just below half a unit above the largest double", "1.7976931348623158E308", DBL_MAX},
    {"smallest normal double", "2.2250738585072014E-308", DBL_MIN},
    {"smallest denormal double", "4.9406564584124654E-324", std::numeric_limits<double>::denorm_min()},
    {"below the double range reads as zero", "1E-330", 0.0},
    {"below the extended range reads as zero", "1E-4999", 0.0},
    {"negative and below the range is negative zero", "-1E-400", -0.0},
};

TEST_F(FieldNumberTest, ParseValuesWithEachSeparator) {
    for (const SeparatorCase& sep : kSeparators) {
        SetDecimalSeparator(sep.separator);
        for (const ParseCase& c : kParseCases) {
            SCOPED_TRACE(std::string(c.name) + ", separator " + sep.name);
            const std::string text = WithSeparator(c.text, sep.utf8);
            const Reading r = Read(text);
            // Checked first because a failed read leaves value at 0, which would match the rows
            // that expect zero. The ASSERT ends the whole test, so rows after the failing one are
            // not tried.
            ASSERT_EQ(r.kind, Reading::Value) << r.message;
            ExpectSameDouble(r.value, c.value);
        }
    }
}

// 10^k for k <= 27: 5^k fits 64 bits, so the value is exact.
Wide ExactPowerOfTen(int k) {
    std::uint64_t five = 1;
    for (int i = 0; i < k; ++i) five *= 5;
    return WideScaled(five, k);
}

// Up to 19 digits N is exact, and up to 10^27 so is the power: the only
// rounding left is the one product or quotient, so the reading must equal the
// correctly rounded extended value narrowed to double.
TEST_F(FieldNumberTest, ParseSmallPowersMatchCorrectlyRoundedExtended) {
    std::mt19937_64 random(7);
    std::uniform_int_distribution<int> digitCount(1, 19), power(-27, 27), split(0, 19);
    for (int i = 0; i < 20000; ++i) {
        std::string digits;
        const int count = digitCount(random);
        for (int d = 0; d < count; ++d) digits += static_cast<char>('0' + random() % 10);
        const int p = power(random);
        const int fraction = std::min(count, split(random));
        // Fraction digits lower P; the exponent makes up the rest of it.
        const int exponent = p + fraction;
        if (std::abs(p) > 27 || std::abs(exponent) >= 500) continue;
        std::string text = digits.substr(0, count - fraction) + "." + digits.substr(count - fraction);
        text += 'E';
        text += std::to_string(exponent);
        // N and 10^|p| are exact in the extended type, and one operation of it
        // rounds correctly.
        std::uint64_t n = 0;
        for (char d : digits) n = n * 10 + static_cast<std::uint64_t>(d - '0');
        const Wide reference = p >= 0 ? Wide(n) * ExactPowerOfTen(p) : Wide(n) / ExactPowerOfTen(-p);
        SCOPED_TRACE(text);
        ExpectSameDouble(ParseFieldNumber(text), ToDouble(reference));
    }
}

// Thousands of digits: N rounds at every step past 2^64, so these agree with
// the exact value to a few units of the double, not to the bit.
TEST_F(FieldNumberTest, LongDigitStringsReadNearTheExactValue) {
    struct Case {
        const char* name;
        std::string text;
        double value;
    };
    // In the last row the digits give N = 10^4000 after 4990 + 1 + 4000 = 8991 fraction digits, so
    // the power is 4999 - 8991 = -3992 and the value 10^8. The first two rows stay readable
    // because 10^4932 is still below the largest extended value, about 1.19E4932.
    const Case cases[] = {
        {"digits beyond the double range brought back by the exponent", "1" + std::string(4000, '0') + "E-4000", 1.0},
        {"4933 digits brought back by the exponent", "1" + std::string(4932, '0') + "E-4932", 1.0},
        // 10^4900 / 10^5000: more than 10^4932 to divide by, done in steps.
        {"a divisor beyond the extended range", "1" + std::string(4899, '0') + ".0E-4999", 1e-100},
        {"a long fraction", "0." + std::string(4990, '0') + "1" + std::string(4000, '0') + "E4999", 1e8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Reading r = Read(c.text);
        ASSERT_EQ(r.kind, Reading::Value) << r.message;
        // The tolerance scales with the expected value, since one fixed tolerance could not suit
        // both 1E-100 and 1E8. At 1E-15 it allows roughly 4 to 9 units in the last place of a
        // double.
        EXPECT_NEAR(r.value, c.value, c.value * 1e-15);
    }
}

// 10^k = 5^k × 2^k, with 5^k worked out exactly in 32-bit words and rounded
// to the 64-bit significand by hand, ties to even: the value the reading
// means on every machine, whatever its long double is.
TEST_F(FieldNumberTest, EveryPowerOfTenIsCorrectlyRounded) {
    std::vector<std::uint32_t> five{1};  // 5^k, lowest word first
    for (int k = 0; k <= 4932; ++k) {
        if (k > 0) {
            std::uint64_t carry = 0;
            for (std::uint32_t& word : five) {
                carry += std::uint64_t{word} * 5;
                word = static_cast<std::uint32_t>(carry);
                carry >>= 32;
            }
            if (carry != 0) five.push_back(static_cast<std::uint32_t>(carry));
        }
        const int length = static_cast<int>(five.size()) * 32 - std::countl_zero(five.back());
        const auto bit = [&](int i) { return i >= 0 && (five[static_cast<std::size_t>(i / 32)] >> (i % 32) & 1) != 0; };
        const int low = length - 64;  // the lowest bit the significand keeps
        std::uint64_t significand = 0;
        for (int i = length - 1; i >= std::max(low, 0); --i) significand = significand << 1 | (bit(i) ? 1 : 0);
        if (low < 0) significand <<= -low;
        bool below = false;
        for (int i = 0; i < low - 1; ++i) below = below || bit(i);
        int exponent = low + k;
        if (bit(low - 1) && (below || (significand & 1) != 0) && ++significand == 0) {
            significand = std::uint64_t{1} << 63;
            ++exponent;
        }
        EXPECT_EQ(FieldPowerOfTen(k), WideScaled(significand, exponent)) << "10^" << k;
    }
}

// ---------------------------------------------------------------------------
// Parse: errors

struct ErrorCase {
    const char* name;
    std::string text;  // with "." standing for the separator
    Reading::Kind kind;
};

// Exponent digits are taken while the exponent so far is below 500. "1E1000" goes 1, 10, 100, 1000
// and is read whole; "1E4999" passes 499 and takes the last 9; "1E5000" stands at 500 with a digit
// left over and is invalid. Leading zeros do not count, so "1E0500" is read and "1E05000" is not.
// Size then picks the error: a value beyond the extended range is a conversion error, one that
// fits extended but not double an overflow. The digits must fit extended by themselves, before the
// exponent is applied.
const std::vector<ErrorCase> kErrorCases = {
    {"empty", "", Reading::Convert},
    {"three blanks", "   ", Reading::Convert},
    {"exponent without mantissa", "E5", Reading::Convert},
    {"blank between sign and mantissa", "- 5", Reading::Convert},
    {"two signs", "--5", Reading::Convert},
    {"stray letter after a blank", "5 x", Reading::Convert},
    {"blank as thousands separator", "1 000", Reading::Convert},
    {"hexadecimal", "0x10", Reading::Convert},
    {"infinity text", "INF", Reading::Convert},
    {"not-a-number text", "NAN", Reading::Convert},
    {"leading tab", "\t1", Reading::Convert},
    {"trailing tab", "1\t", Reading::Convert},
    {"no-break space",
     "\xC2\xA0"
     "1",
     Reading::Convert},
    {"sign alone", "-", Reading::Convert},
    {"sign and exponent", "+E1", Reading::Convert},
    {"two separators", "1.5.", Reading::Convert},
    {"second exponent", "1e5e5", Reading::Convert},
    {"exponent digit after reaching 500", "1E5000", Reading::Convert},
    {"exponent digit after reaching 500 via leading zero", "1E05000", Reading::Convert},
    // Below the range or times zero these would read as zero if the digit
    // after 500 were taken.
    {"negative exponent digit after reaching 500", "1E-5000", Reading::Convert},
    {"zero with a digit after reaching 500", "0E5000", Reading::Convert},
    {"beyond the extended range", "2E4932", Reading::Convert},
    {"just beyond the largest extended value", "1.1897314953572318E4932", Reading::Convert},
    {"exponent up to 4999 beyond the extended range", "1E4999", Reading::Convert},
    {"5000 digits", "1" + std::string(4999, '0'), Reading::Convert},
    {"digits alone beyond the range even with the exponent bringing it back", "1" + std::string(4999, '0') + "E-4999",
     Reading::Convert},
    {"beyond the double range", "1E500", Reading::Overflow},
    {"largest extended power", "1E4932", Reading::Overflow},
    {"just below the largest extended value", "1.1897314953572317E4932", Reading::Overflow},
    {"exponent read whole up to 1000", "1E1000", Reading::Overflow},
    {"exponent 500 after a leading zero", "1E0500", Reading::Overflow},
    {"half a unit above the largest double", "1.7976931348623159E308", Reading::Overflow},
    {"negative beyond the double range", "-1E309", Reading::Overflow},
    {"4933 digits fit extended but not double", "1" + std::string(4932, '0'), Reading::Overflow},
};

TEST_F(FieldNumberTest, ParseErrorsByTypeAndMessageWithEachSeparator) {
    for (const SeparatorCase& sep : kSeparators) {
        SetDecimalSeparator(sep.separator);
        for (const ErrorCase& c : kErrorCases) {
            SCOPED_TRACE(std::string(c.name) + ", separator " + sep.name);
            const std::string text = WithSeparator(c.text, sep.utf8);
            const Reading r = Read(text);
            EXPECT_EQ(r.kind, c.kind) << r.message;
            // The message quotes the text with the separator already swapped in, so it is built
            // from text and not from c.text. The overflow message does not name the text.
            EXPECT_EQ(r.message, c.kind == Reading::Convert ? ConvertMessage(text) : "Floating point overflow");
            EXPECT_EQ(DecimalSeparator(), sep.separator) << "a failed read must leave the separator";
        }
    }
}

TEST_F(FieldNumberTest, ConversionMessageKeepsTheTextAsTyped) {
    EXPECT_EQ(Read("   ").message, "'   ' is not a valid floating point value");
    EXPECT_EQ(Read("  1 x ").message, "'  1 x ' is not a valid floating point value");
    EXPECT_EQ(Read("1,5").message, "'1,5' is not a valid floating point value");
}

// ---------------------------------------------------------------------------
// The separator

TEST_F(FieldNumberTest, SeparatorDefaultsToPoint) { EXPECT_EQ(separatorAtStart, U'.'); }

TEST_F(FieldNumberTest, TextWithTheOtherSeparatorIsInvalid) {
    struct Case {
        const char* name;
        char32_t separator;
        const char* text;
    };
    const Case invalid[] = {{"comma under point", U'.', "1,5"},
                            {"point under comma", U',', "0.5"},
                            {"point under arabic", U'\u066B', "0.5"}};
    for (const Case& c : invalid) {
        SCOPED_TRACE(c.name);
        SetDecimalSeparator(c.separator);
        EXPECT_EQ(Read(c.text).kind, Reading::Convert);
    }
    // One setting rules both directions: under the comma 0.5 is written as "0,5", and that text
    // reads back.
    SetDecimalSeparator(U',');
    EXPECT_EQ(FormatFieldNumber(0.5f), "0,5");
    EXPECT_EQ(ParseFieldNumber("0,5"), 0.5);
    for (char32_t separator : {U'.', U',', U'\u066B'}) {
        SetDecimalSeparator(separator);
        EXPECT_EQ(ParseFieldNumber("-1500"), -1500.0) << "a text without a separator reads alike under any";
    }
}

TEST_F(FieldNumberTest, SeparatorThatIsNotACodePointFallsBackToPoint) {
    for (char32_t bad : {char32_t{0xD800}, char32_t{0xDFFF}, char32_t{0x110000}, char32_t{0xFFFFFFFF}}) {
        // The comma is set first so that falling back to the point can be told from keeping the
        // previous separator.
        SetDecimalSeparator(U',');
        SetDecimalSeparator(bad);
        // The cast prints the number; C++20 deletes the output of a char32_t to a narrow stream.
        EXPECT_EQ(DecimalSeparator(), U'.') << static_cast<std::uint32_t>(bad);
        EXPECT_EQ(FormatFieldNumber(0.5f), "0.5");
    }
    SetDecimalSeparator(U'\U0001D7CE');  // four UTF-8 bytes
    // The literal is split before the 5 because a hex escape takes in each hex digit that follows:
    // "\x8E5" would be one escape, too large for a char.
    EXPECT_EQ(FormatFieldNumber(0.5f),
              "0\xF0\x9D\x9F\x8E"
              "5");
    EXPECT_EQ(ParseFieldNumber("0\xF0\x9D\x9F\x8E"
                               "5"),
              0.5);
}

// ---------------------------------------------------------------------------
// Format and parse together

TEST_F(FieldNumberTest, FormatAndParseAreNotInverse) {
    // Singles near 0.1 are about 7.5E-9 apart, but the seventh digit there is worth 1E-7, so
    // several neighbours share the text "0.1" and only one of them can be read back.
    const float above = std::nextafter(0.1f, 1.0f);  // 0.100000008940697...
    ASSERT_EQ(FormatFieldNumber(above), "0.1");
    const float stored = static_cast<float>(ParseFieldNumber("0.1"));
    EXPECT_EQ(stored, 0.1f);
    EXPECT_NE(stored, above);
}

// Near 1E28 the singles are further apart than 7-digit decimals: the single
// just above 10^28 shows as 1E28, and 1E28 reads as the single just below,
// which shows as 9.999999E27. The reading is right; the text does not come
// back.
TEST_F(FieldNumberTest, SevenDigitsDoNotSingleOutEverySingle) {
    // Given by its bits, so that it is plainly the neighbour of 0x6E013F39, one unit in the last
    // place away.
    const float above = std::bit_cast<float>(0x6E013F3Au);  // 1.0000000622...E28
    ASSERT_EQ(FormatFieldNumber(above), "1E28");
    const float back = static_cast<float>(ParseFieldNumber("1E28"));
    // 1E28 lies about 5.6E20 above this single and 6.2E20 below the other, so narrowing picks this
    // one.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(back), 0x6E013F39u);  // 9.9999994421...E27, the nearer one
    EXPECT_EQ(FormatFieldNumber(back), "9.999999E27");
}

// A field left unchanged stores the reading of its text; the text of that
// is the same again, for every kind of value a single can hold.
TEST_F(FieldNumberTest, RandomPatternsShowReadAndShowAgainAlike) {
    // Created outside the separator loop, so the comma run goes on with new patterns instead of
    // repeating those of the point. Raw 32-bit patterns also bring in denormals, infinities and
    // NaNs.
    std::mt19937 random(20261222u);
    for (const SeparatorCase& sep : kSeparators) {
        SetDecimalSeparator(sep.separator);
        for (int i = 0; i < 150000; ++i) {
            const std::uint32_t bits = random();
            const float value = std::bit_cast<float>(bits);
            const std::string text = FormatFieldNumber(value);
            ASSERT_LE(text.size(), 13u) << std::hex << bits << " gives " << text;
            // "INF" and "NAN" are written but are invalid as input, so for these values only the
            // length is checked.
            if (!std::isfinite(value)) continue;
            const Reading r = Read(text);
            ASSERT_EQ(r.kind, Reading::Value) << std::hex << bits << " gives '" << text << "': " << r.message;
            const float back = static_cast<float>(r.value);
            if (FormatFieldNumber(back) == text) continue;
            // A handful of singles share their text with a nearer neighbour
            // (see SevenDigitsDoNotSingleOutEverySingle); then the reading
            // must have landed nearer the text's value than the original.
            std::string plain = text;
            // from_chars knows only the point as decimal separator, whatever SetDecimalSeparator
            // holds.
            std::replace(plain.begin(), plain.end(), ',', '.');
            long double decimal = 0;
            std::from_chars(plain.data(), plain.data() + plain.size(), decimal);
            // Traced with 1E28: back is off by about 5.6E20 and the original by 6.2E20, so the
            // strict comparison holds. The difference is taken in long double because decimal is
            // one.
            ASSERT_LT(std::fabs(back - decimal), std::fabs(value - decimal)) << std::hex << bits << " " << text;
        }
    }
}

}  // namespace
}  // namespace korvel
