// The portable extended type: its rules on every machine, and, where long
// double is the x87 format, bit for bit the x87 unit's results over random
// and adversarial operands.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>

#include "engine/Wide.h"
#include "tests/engine/X87.h"

namespace korvel {
namespace {

using Bits = PortableWide::Bits;

// Gives sign and exponent, then the significand, so one is 3fff:8000000000000000. The text is 21
// characters long and fits the buffer with room to spare. Comparing texts makes a failed check
// print both patterns.
std::string Hex(const Bits& b) {
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%016llx", b.signExponent, static_cast<unsigned long long>(b.significand));
    return text;
}

// Takes the sign and exponent first, as the patterns are printed; the structure itself has the
// significand first, hence the swap.
PortableWide P(std::uint16_t signExponent, std::uint64_t significand) {
    return PortableWide::FromBits({significand, signExponent});
}

// The extended format stores the leading bit of its significand, unlike single and double. This
// constant is that bit alone, so with it the value is exactly a power of two.
constexpr std::uint64_t kLead = std::uint64_t{1} << 63;
// The exponent field is biased by 0x3FFF, so this field with the leading bit alone is 2^0.
const PortableWide kOne = P(0x3FFF, kLead);
const PortableWide kInf = PortableWide::Infinity();

// The rules that decide a bit where a careless implementation goes wrong,
// checked against patterns worked out by hand; these hold on every machine.
TEST(PortableWide, RoundsAndSignsAsTheFormatSays) {
    struct Case {
        const char* name;
        PortableWide got;
        Bits expected;
    };
    // The operands follow from the spacing of the format. Above 1 neighbours are 2^-63 apart, so
    // half a step is 2^-64, with field 0x3FFF - 64 = 0x3FBF. Below 1 they are 2^-64 apart, so half
    // a step is 2^-65, with field 0x3FBE. The extra low bit in some significands is the tail that
    // turns a tie into a clear case.
    const Case cases[] = {
        {"1 + 2^-64 is a tie, to even: 1", kOne + P(0x3FBF, kLead), {kLead, 0x3FFF}},
        {"(1 + 2^-63) + 2^-64 is a tie, to even: up", P(0x3FFF, kLead | 1) + P(0x3FBF, kLead), {kLead | 2, 0x3FFF}},
        {"1 + 2^-64 + a sticky tail rounds up", kOne + P(0x3FBF, kLead | 1), {kLead | 1, 0x3FFF}},
        {"1 − 2^-65 is a tie below 1, to even: 1", kOne - P(0x3FBE, kLead), {kLead, 0x3FFF}},
        {"1 − 2^-65 − a tail rounds down", kOne - P(0x3FBE, kLead | 1), {~std::uint64_t{0}, 0x3FFE}},
        {"all ones + half an ulp carries to the next power",
         P(0x3FFF, ~std::uint64_t{0}) + P(0x3FBF, kLead),
         {kLead, 0x4000}},
        {"x − x is +0", kOne - kOne, {0, 0}},
        {"−0 + −0 is −0", -PortableWide(0) + -PortableWide(0), {0, 0x8000}},
        {"−0 − +0 is −0", -PortableWide(0) - PortableWide(0), {0, 0x8000}},
        {"+0 + −0 is +0", PortableWide(0) + -PortableWide(0), {0, 0}},
        {"−1 × 0 is −0", -kOne * PortableWide(0), {0, 0x8000}},
        {"1 / −inf is −0", kOne / -kInf, {0, 0x8000}},
        {"−1 / 0 is −inf", -kOne / PortableWide(0), {kLead, 0xFFFF}},
        {"the largest finite value twice overflows", P(0x7FFE, ~std::uint64_t{0}) * PortableWide(2), {kLead, 0x7FFF}},
        {"the smallest normal halved is subnormal", P(0x0001, kLead) / PortableWide(2), {kLead >> 1, 0}},
        {"the smallest subnormal halved is a tie, to even: 0", P(0x0000, 1) / PortableWide(2), {0, 0}},
        {"three halves of the smallest subnormal: to even, 2", P(0x0000, 1) * PortableWide(1.5), {2, 0}},
        {"1 / 3", kOne / PortableWide(3), {0xAAAAAAAAAAAAAAABull, 0x3FFD}},
        {"2 / 3", PortableWide(2) / PortableWide(3), {0xAAAAAAAAAAAAAAABull, 0x3FFE}},
        {"from −2^63", PortableWide(std::numeric_limits<std::int64_t>::min()), {kLead, 0xC03E}},
        {"from the smallest subnormal single", PortableWide(0x1p-149f), {kLead, 0x3F6A}},
    };
    for (const Case& c : cases) {
        // Patterns are compared, not numbers, because +0 and -0 are equal as numbers and the sign
        // of a zero is part of what is tested.
        EXPECT_EQ(Hex(c.got.ToBits()), Hex(c.expected)) << c.name;
    }
    // For these only the kind of result is checked; the bits inside the not-a-number are left
    // open.
    EXPECT_TRUE((kInf - kInf).IsNaN());
    EXPECT_TRUE((kInf * PortableWide(0)).IsNaN());
    EXPECT_TRUE((PortableWide(0) / PortableWide(0)).IsNaN());
    EXPECT_TRUE((kInf / kInf).IsNaN());
}

TEST(PortableWide, NarrowsToSingleAndDoubleInOneRounding) {
    struct Case {
        const char* name;
        PortableWide value;
        float single;
        double dbl;
    };
    // Each value is narrowed both ways from the same extended number. The overflow tie works like
    // this: the largest single is 2^128 - 2^104, and adding 2^103 lands halfway to 2^128, where
    // rounding to even gives infinity. Taking off 2^80 falls below the midpoint and gives the
    // largest single again.
    const Case cases[] = {
        // 1 + 2^-24 + 2^-60 rounded to 53 bits first would be the tie 1 + 2^-24, then 1.
        {"just above a single's tie", kOne + PortableWide(0x1p-24) + PortableWide(0x1p-60), 1.0f + 0x1p-23f,
         1.0 + 0x1p-24},
        {"half the smallest subnormal single: to even, 0", PortableWide(0x1p-150), 0.0f, 0x1p-150},
        {"just above it: the smallest subnormal single", PortableWide(0x1p-150) + PortableWide(0x1p-200), 0x1p-149f,
         0x1p-150 + 0x1p-200},
        {"three halves of it: to even, two of it", PortableWide(0x3p-150), 0x1p-148f, 0x3p-150},
        {"a subnormal single carried up to the smallest normal", PortableWide(0x1p-126) - PortableWide(0x1p-151),
         0x1p-126f, 0x1p-126 - 0x1p-151},
        {"the single overflow tie", PortableWide(FLT_MAX) + PortableWide(0x1p103),
         std::numeric_limits<float>::infinity(), static_cast<double>(FLT_MAX) + 0x1p103},
        {"just below it", PortableWide(FLT_MAX) + PortableWide(0x1p103) - PortableWide(0x1p80), FLT_MAX,
         static_cast<double>(FLT_MAX) + 0x1p103 - 0x1p80},
        {"below the smallest subnormal double", P(0x0001, kLead), 0.0f, 0.0},
        {"negative, below everything: −0", -P(0x0001, kLead), -0.0f, -0.0},
        {"beyond the largest double", P(0x43FF, kLead), std::numeric_limits<float>::infinity(),
         std::numeric_limits<double>::infinity()},
    };
    for (const Case& c : cases) {
        // Bits are compared so that a result of -0 is not accepted for +0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(c.value.ToSingle()), std::bit_cast<std::uint32_t>(c.single)) << c.name;
        EXPECT_EQ(std::bit_cast<std::uint64_t>(c.value.ToDouble()), std::bit_cast<std::uint64_t>(c.dbl)) << c.name;
    }
}

TEST(PortableWide, ComparesAndTruncatesAsNumbers) {
    const PortableWide nan = PortableWide::NaN();
    EXPECT_TRUE(PortableWide(0) == -PortableWide(0));
    EXPECT_FALSE(nan == nan);
    // A not-a-number is unordered, so all four relations must be false; none can be derived by
    // negating another.
    EXPECT_FALSE(nan < kOne || nan > kOne || nan <= kOne || nan >= kOne);
    // 0x8000 with significand 1 is the negative value closest to zero, so the chain runs from
    // minus infinity up to zero.
    EXPECT_TRUE(-kInf < -kOne && -kOne < P(0x8000, 1) && P(0x8000, 1) < PortableWide(0));
    EXPECT_TRUE(PortableWide(0) < P(0x0000, 1) && P(0x0000, 1) < P(0x0001, kLead) && kOne < kInf);
    // An unnormalized value (from an integer) against the same value normalized.
    EXPECT_TRUE(PortableWide(3) == P(0x4000, 3ull << 62));
    // The two values differ in the last of 64 bits, which a comparison made through double would
    // lose.
    EXPECT_TRUE(PortableWide(3) < P(0x4000, (3ull << 62) | 1));

    struct Case {
        PortableWide value;
        std::int64_t expected;
    };
    // The value returned when the result does not fit. It is also the correct answer for exactly
    // -2^63, so a caller cannot tell the two apart by the result alone.
    constexpr std::int64_t indefinite = std::numeric_limits<std::int64_t>::min();
    // The limits are met exactly: 2^63 - 1 fits, 2^63 does not, and -2^63 - 1 still has an exact
    // extended form of 64 bits, so it is out of range by one and not by rounding.
    const Case cases[] = {
        {PortableWide(2.9), 2},
        {PortableWide(-2.9), -2},
        {P(0x0000, 1), 0},
        {PortableWide(std::numeric_limits<std::int64_t>::max()), std::numeric_limits<std::int64_t>::max()},
        {PortableWide(std::numeric_limits<std::int64_t>::min()), indefinite},
        {PortableWide(0x1p63), indefinite},
        {-PortableWide(0x1p63) - kOne, indefinite},
        {kInf, indefinite},
        {nan, indefinite},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.value.TruncToInt64(), c.expected) << Hex(c.value.ToBits());
    }
}

#if KORVEL_HAVE_X87

// Operands that reach the corners of the rounding. Every one is a canonical
// pattern: x87 takes no other as a number.
class Operands {
public:
    // The standard fixes the output of this generator, so a seed reproduces the same engine draws
    // on any library.
    explicit Operands(std::uint64_t seed) : random_(seed) {}

    // Picks one of eight kinds of operand; the ordinary values near 1 take the two remaining
    // numbers, a quarter of the draws.
    Bits Any() {
        switch (random_() % 8) {
            case 0:
                return Make(Sign() | static_cast<std::uint16_t>(random_() % 0x7FFF), Significand());
            case 1:
                return Make(Sign() | 0, random_() >> (random_() % 64));  // subnormal or zero
            case 2:
                // Near clamps the exponent, so about half of these land exactly on 0x7FFE, the
                // largest finite exponent.
                return Make(Sign() | Near(0x7FFE, 64), Significand());  // near overflow
            case 3:
                return Make(Sign() | Near(0x0001, 64), Significand());  // near the subnormals
            case 4:
                // Up to three low bits are cleared, so a small addition either carries through the
                // whole significand or stops just short of it.
                return Make(Sign() | Near(0x3FFF, 200), ~std::uint64_t{0} << (random_() % 4));  // all ones
            case 5:
                return Make(Sign() | Near(0x3FFF, 200), kLead | (random_() % 4));  // just above a power of two
            default:
                return Make(Sign() | Near(0x3FFF, 100), Significand());
        }
    }
    // A second operand made to meet the first where the rounding is hard.
    Bits Against(const Bits& a) {
        const std::uint16_t sign = Sign();
        const int exponent = a.signExponent & 0x7FFF;
        // Lowers the exponent of the first operand by the given number of places. The floor of 1
        // keeps the field from wrapping round to a huge exponent when the first operand is already
        // small.
        const auto shifted = [&](int by) { return static_cast<std::uint16_t>(std::max(exponent - by, 1)); };
        switch (random_() % 8) {
            case 0:  // nearly equal: a cancellation
                // Only the low eight bits may differ, so subtracting values of equal sign leaves a
                // few bits that must be shifted far up.
                return Make(sign | static_cast<std::uint16_t>(exponent), (a.significand ^ (random_() % 256)) | kLead);
            case 1:  // one exponent apart, nearly halved: a cancellation of the leading bits
                return Make(sign | shifted(1), a.significand | kLead | 1);
            case 2:  // a sticky tail: shifted just beyond the significand
                // The shift is 62 to 69 places, on both sides of the 64-bit width of a
                // significand.
                return Make(sign | shifted(62 + static_cast<int>(random_() % 8)), Significand());
            case 3:  // exactly half an ulp of the first, or just off it: a midpoint
                // At 64 places down, the leading bit alone is half a unit in the last place of the
                // first operand. Five draws in eight give exactly that; the others lie just above
                // it.
                return Make(sign | shifted(64), kLead | (random_() % 2 == 0 ? 0 : random_() % 4));
            case 4:  // far below: only a sticky bit is left of it
                return Make(sign | shifted(65 + static_cast<int>(random_() % 200)), Significand());
            case 5:  // a product or quotient near the ends of the range
                // Multiplying adds the exponents and takes off the bias of 0x3FFF, so this partner
                // brings the product to about 0x7FFE. For a first operand at 0x3FFF it is 0x7FFE
                // itself, and the quotient then falls to about 0, the other end. The clamp keeps
                // the partner finite.
                return Make(sign | static_cast<std::uint16_t>(
                                       std::clamp<int>(0x7FFE - exponent + 0x3FFF + Delta(3), 1, 0x7FFE)),
                            Significand());
            default:
                return Any();
        }
    }
    std::uint64_t Raw() { return random_(); }

private:
    static Bits Make(int signExponent, std::uint64_t significand) {
        // A nonzero exponent field needs the leading bit; a zero one must not have it.
        if ((signExponent & 0x7FFF) != 0) significand |= kLead;
        return {significand, static_cast<std::uint16_t>(signExponent)};
    }
    std::uint16_t Sign() { return random_() % 2 == 0 ? 0 : 0x8000; }
    std::uint64_t Significand() { return random_() | kLead; }
    // Uniform from -spread to +spread: a spread of 3 gives a remainder of 0 to 6, then -3 to 3.
    int Delta(int spread) { return static_cast<int>(random_() % (2 * spread + 1)) - spread; }
    // The clamp keeps out field 0, for zero and subnormals, and field 0x7FFF, for infinities and
    // not-a-numbers.
    std::uint16_t Near(int centre, int spread) {
        return static_cast<std::uint16_t>(std::clamp(centre + Delta(spread), 1, 0x7FFE));
    }
    std::mt19937_64 random_;
};

TEST(PortableWide, GivesTheX87ResultOfEveryOperation) {
    Operands operands(20270102);
    int failures = 0;
    // The limit of 20 keeps a systematic error from flooding the output. It is tested once per
    // pair, so the last pair may take the count a little beyond it.
    for (int i = 0; i < 1000000 && failures < 20; ++i) {
        const Bits a = operands.Any();
        // Every other pair is made to meet at a hard rounding; the rest are independent, so
        // exponents far apart are covered too.
        const Bits b = i % 2 == 0 ? operands.Against(a) : operands.Any();
        const long double x = x87::FromBits(a), y = x87::FromBits(b);
        const PortableWide p = PortableWide::FromBits(a), q = PortableWide::FromBits(b);
        const struct {
            const char* op;
            long double native;
            PortableWide portable;
        } results[] = {{"+", x + y, p + q}, {"-", x - y, p - q}, {"*", x * y, p * q}, {"/", x / y, p / q}};
        for (const auto& r : results) {
            // The native result is narrowed by the x87 unit, so the portable conversions are
            // tested on results of arithmetic as well as on chosen values.
            const bool single = std::bit_cast<std::uint32_t>(static_cast<float>(r.native)) ==
                                std::bit_cast<std::uint32_t>(r.portable.ToSingle());
            const bool dbl = std::bit_cast<std::uint64_t>(static_cast<double>(r.native)) ==
                             std::bit_cast<std::uint64_t>(r.portable.ToDouble());
            // A value unequal to itself is a not-a-number. Its narrowed bits are not compared, but
            // the extended results must still agree.
            if (!x87::Same(r.native, r.portable) || (r.native == r.native && (!single || !dbl))) {
                ADD_FAILURE() << Hex(a) << " " << r.op << " " << Hex(b) << ": x87 " << Hex(x87::BitsOf(r.native))
                              << ", portable " << Hex(r.portable.ToBits()) << (single ? "" : ", singles differ")
                              << (dbl ? "" : ", doubles differ");
                ++failures;
            }
        }
        if ((x < y) != (p < q) || (x == y) != (p == q) || (x > y) != (p > q)) {
            ADD_FAILURE() << "comparison of " << Hex(a) << " and " << Hex(b);
            ++failures;
        }
        // Outside this range the language leaves the native cast undefined, so there would be
        // nothing to compare with. A not-a-number fails both relations and is skipped as well.
        if (x > -0x1p63L && x < 0x1p63L && static_cast<std::int64_t>(x) != p.TruncToInt64()) {
            ADD_FAILURE() << "truncation of " << Hex(a);
            ++failures;
        }
    }
}

TEST(PortableWide, ConvertsEverySingleDoubleAndIntegerExactly) {
    Operands operands(7);
    for (int i = 0; i < 200000; ++i) {
        const std::uint64_t raw = operands.Raw();
        // Every exponent of a single and a double, their subnormals, infinities and not-a-numbers among them.
        const float f = std::bit_cast<float>(static_cast<std::uint32_t>(raw));
        // Every third double is shifted right by 12, which clears the sign and exponent and leaves
        // a subnormal. Unshifted bits would give one only about once in 2,048 draws.
        const double d = std::bit_cast<double>(raw >> (i % 3 == 0 ? 12 : 0));
        // The shift of 0 to 63 places spreads the integers over all magnitudes; unshifted draws
        // would nearly all be huge.
        const auto n = static_cast<std::int64_t>(raw >> (raw % 64));
        ASSERT_TRUE(x87::Same(f, PortableWide(f))) << std::hex << raw;
        ASSERT_TRUE(x87::Same(d, PortableWide(d))) << std::hex << raw;
        // Extended precision has 64 significant bits, enough for any 64-bit integer, so the native
        // side is exact and the comparison tests for exactness.
        ASSERT_TRUE(x87::Same(static_cast<long double>(n), PortableWide(n))) << n;
        ASSERT_TRUE(x87::Same(static_cast<long double>(-n), PortableWide(-n))) << n;
    }
}

#endif

}  // namespace
}  // namespace korvel
