#pragma once

// The extended type every intermediate of the engine is carried in: the x87
// 80-bit format, a sign, a 64-bit significand with its leading bit and a
// 15-bit exponent, rounded to nearest, ties to even, after every operation.
// Where long double is that format (x86) it is long double itself, so the
// arithmetic compiles to what it always did. Everywhere else long double is
// binary128 or double, whose roundings part from x87's now and then, so the
// format is carried out in integers instead: PortableWide, bit for bit what
// the x87 unit gives for + − × /, comparison, and conversions to and from
// single, double and 64-bit integers.

#include <bit>
#include <compare>
#include <cstdint>
#include <limits>

namespace korvel {

namespace wide_detail {

__extension__ typedef unsigned __int128 UInt128;

// A binary format as the rounding sees it: the significand's width, the
// exponent of the smallest subnormal's unit, and the first power of two
// beyond the largest finite value.
struct Format {
    int bits;
    int minUnit;
    int overflow;
};
inline constexpr Format kExtended{64, -16445, 16384};
inline constexpr Format kDouble{53, -1074, 1024};
inline constexpr Format kSingle{24, -149, 128};

enum class Kind : std::uint8_t { Zero, Finite, Infinite, NaN };

// A value as a rounding leaves it: finite values are significand × 2^exponent
// with significand below 2^bits, and subnormals at the smallest exponent.
struct Rounded {
    Kind kind;
    bool negative;
    std::uint64_t significand;
    int exponent;
};

constexpr int BitLength(UInt128 x) {
    const auto high = static_cast<std::uint64_t>(x >> 64);
    return high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<std::uint64_t>(x));
}

// sign × (exact × 2^exponent), where a set sticky stands for nonzero bits
// below exact's lowest (the caller keeps at least two bits of exact below any
// that can be rounded away), rounded to the format, ties to even.
constexpr Rounded Round(bool negative, UInt128 exact, int exponent, bool sticky, Format f) {
    if (exact == 0) return {Kind::Zero, negative, 0, 0};
    const int length = BitLength(exact);
    int unit = exponent + length - f.bits;
    if (unit < f.minUnit) unit = f.minUnit;
    const int drop = unit - exponent;
    UInt128 kept = 0;
    if (drop <= 0) {
        kept = exact << -drop;  // exact already, with room: length ≤ bits
    } else {
        bool half = false, below = sticky;
        if (drop > 128) {
            below = true;
        } else {
            half = (exact >> (drop - 1) & 1) != 0;
            if (drop > 1) below = below || (exact & ((UInt128{1} << (drop - 1)) - 1)) != 0;
            kept = drop == 128 ? 0 : exact >> drop;
        }
        if (half && (below || (kept & 1) != 0)) ++kept;
    }
    if (kept >> f.bits != 0) {  // carried out to the next power of two
        kept >>= 1;
        ++unit;
    }
    if (kept == 0) return {Kind::Zero, negative, 0, 0};
    if (unit + BitLength(kept) > f.overflow) return {Kind::Infinite, negative, 0, 0};
    return {Kind::Finite, negative, static_cast<std::uint64_t>(kept), unit};
}

}  // namespace wide_detail

class PortableWide {
public:
    constexpr PortableWide() = default;
    // Every single, double and 64-bit integer is exact in the format.
    constexpr PortableWide(float x) : PortableWide(FromBits(std::bit_cast<std::uint32_t>(x), 23, 8)) {}
    constexpr PortableWide(double x) : PortableWide(FromBits(std::bit_cast<std::uint64_t>(x), 52, 11)) {}
    constexpr PortableWide(int x) : PortableWide(x < 0, Magnitude(x)) {}
    constexpr PortableWide(long x) : PortableWide(x < 0, Magnitude(x)) {}
    constexpr PortableWide(long long x) : PortableWide(x < 0, Magnitude(x)) {}
    constexpr PortableWide(unsigned x) : PortableWide(false, std::uint64_t{x}) {}
    constexpr PortableWide(unsigned long x) : PortableWide(false, std::uint64_t{x}) {}
    constexpr PortableWide(unsigned long long x) : PortableWide(false, std::uint64_t{x}) {}

    // significand × 2^exponent, rounded once: the format's ldexp.
    static constexpr PortableWide Scaled(std::uint64_t significand, int exponent) {
        return PortableWide(wide_detail::Round(false, significand, exponent, false, wide_detail::kExtended));
    }
    static constexpr PortableWide Infinity() { return PortableWide(Kind::Infinite, false, 0, 0); }
    static constexpr PortableWide NaN() { return PortableWide(Kind::NaN, false, 0, 0); }

    // The 80-bit pattern x87 stores (the leading bit explicit), and back; a
    // not-a-number reads and writes as the one default quiet pattern.
    struct Bits {
        std::uint64_t significand;
        std::uint16_t signExponent;
        friend constexpr bool operator==(const Bits&, const Bits&) = default;
    };
    constexpr Bits ToBits() const {
        const std::uint16_t sign = negative_ ? 0x8000 : 0;
        if (kind_ == Kind::Finite) {
            // Canonical: the leading bit at bit 63, or a subnormal at the smallest unit.
            const wide_detail::Rounded r =
                wide_detail::Round(negative_, significand_, exponent_, false, wide_detail::kExtended);
            if (r.significand >> 63 == 0) return {r.significand, sign};
            return {r.significand, static_cast<std::uint16_t>(sign | (r.exponent + 63 + 16383))};
        }
        switch (kind_) {
            case Kind::Zero:
                return {0, sign};
            case Kind::Infinite:
                return {std::uint64_t{1} << 63, static_cast<std::uint16_t>(sign | 0x7FFF)};
            case Kind::NaN:
                return {std::uint64_t{3} << 62, 0xFFFF};
            case Kind::Finite:
                break;
        }
        return {};
    }
    static constexpr PortableWide FromBits(Bits b) {
        const bool negative = (b.signExponent & 0x8000) != 0;
        const int field = b.signExponent & 0x7FFF;
        if (field == 0x7FFF) {
            return b.significand << 1 == 0 ? PortableWide(Kind::Infinite, negative, 0, 0) : NaN();
        }
        if (b.significand == 0) return PortableWide(Kind::Zero, negative, 0, 0);
        // A field of 0 has the unit of a field of 1.
        return PortableWide(wide_detail::Round(negative, b.significand, (field == 0 ? 1 : field) - 16383 - 63, false,
                                               wide_detail::kExtended));
    }

    constexpr bool IsNaN() const { return kind_ == Kind::NaN; }
    constexpr bool IsInfinite() const { return kind_ == Kind::Infinite; }
    constexpr bool IsFinite() const { return kind_ == Kind::Zero || kind_ == Kind::Finite; }
    constexpr bool SignBit() const { return negative_; }

    constexpr float ToSingle() const {
        return std::bit_cast<float>(static_cast<std::uint32_t>(Narrowed(wide_detail::kSingle, 23, 8)));
    }
    constexpr double ToDouble() const { return std::bit_cast<double>(Narrowed(wide_detail::kDouble, 52, 11)); }
    explicit constexpr operator float() const { return ToSingle(); }
    explicit constexpr operator double() const { return ToDouble(); }
    // Toward zero; a value outside the 64-bit range, or a not-a-number, gives
    // the integer indefinite -2^63 as x87 does.
    constexpr std::int64_t TruncToInt64() const {
        constexpr auto indefinite = std::numeric_limits<std::int64_t>::min();
        if (kind_ == Kind::Zero) return 0;
        if (kind_ != Kind::Finite) return indefinite;
        const int length = 64 - std::countl_zero(significand_);
        if (exponent_ + length > 64) return indefinite;
        const std::uint64_t magnitude =
            exponent_ >= 0 ? significand_ << exponent_ : (exponent_ <= -64 ? 0 : significand_ >> -exponent_);
        if (negative_)
            return magnitude > std::uint64_t{1} << 63 ? indefinite : static_cast<std::int64_t>(0 - magnitude);
        return magnitude >> 63 != 0 ? indefinite : static_cast<std::int64_t>(magnitude);
    }

    constexpr PortableWide operator-() const {
        PortableWide r = *this;
        r.negative_ = !negative_;
        return r;
    }
    friend constexpr PortableWide operator+(const PortableWide& a, const PortableWide& b) { return Add(a, b, false); }
    friend constexpr PortableWide operator-(const PortableWide& a, const PortableWide& b) { return Add(a, b, true); }
    friend constexpr PortableWide operator*(const PortableWide& a, const PortableWide& b) {
        const bool negative = a.negative_ != b.negative_;
        if (a.kind_ == Kind::NaN || b.kind_ == Kind::NaN) return NaN();
        if (a.kind_ == Kind::Infinite || b.kind_ == Kind::Infinite) {
            if (a.kind_ == Kind::Zero || b.kind_ == Kind::Zero) return NaN();
            return PortableWide(Kind::Infinite, negative, 0, 0);
        }
        if (a.kind_ == Kind::Zero || b.kind_ == Kind::Zero) return PortableWide(Kind::Zero, negative, 0, 0);
        return PortableWide(wide_detail::Round(negative, static_cast<UInt128>(a.significand_) * b.significand_,
                                               a.exponent_ + b.exponent_, false, wide_detail::kExtended));
    }
    friend constexpr PortableWide operator/(const PortableWide& a, const PortableWide& b) {
        const bool negative = a.negative_ != b.negative_;
        if (a.kind_ == Kind::NaN || b.kind_ == Kind::NaN) return NaN();
        if (a.kind_ == Kind::Infinite) {
            return b.kind_ == Kind::Infinite ? NaN() : PortableWide(Kind::Infinite, negative, 0, 0);
        }
        if (b.kind_ == Kind::Zero) {
            return a.kind_ == Kind::Zero ? NaN() : PortableWide(Kind::Infinite, negative, 0, 0);
        }
        if (a.kind_ == Kind::Zero || b.kind_ == Kind::Infinite) return PortableWide(Kind::Zero, negative, 0, 0);
        // Both significands with their leading bit at bit 63: the quotient of
        // the first shifted by 63 lies in (2^62, 2^64), and a second step gives
        // 64 bits more, far more than the rounding needs; what is left over is
        // the sticky bit.
        const int shiftA = std::countl_zero(a.significand_), shiftB = std::countl_zero(b.significand_);
        const std::uint64_t x = a.significand_ << shiftA, y = b.significand_ << shiftB;
        const UInt128 first = (static_cast<UInt128>(x) << 63) / y;
        const UInt128 rest = ((static_cast<UInt128>(x) << 63) % y) << 64;
        const UInt128 second = rest / y;
        const bool sticky = rest % y != 0;
        return PortableWide(wide_detail::Round(negative, first << 64 | second,
                                               (a.exponent_ - shiftA) - (b.exponent_ - shiftB) - 127, sticky,
                                               wide_detail::kExtended));
    }
    constexpr PortableWide& operator+=(const PortableWide& b) { return *this = *this + b; }
    constexpr PortableWide& operator-=(const PortableWide& b) { return *this = *this - b; }
    constexpr PortableWide& operator*=(const PortableWide& b) { return *this = *this * b; }
    constexpr PortableWide& operator/=(const PortableWide& b) { return *this = *this / b; }

    // Ordered as numbers: -0 equals +0, and a not-a-number is unordered.
    friend constexpr bool operator==(const PortableWide& a, const PortableWide& b) {
        return Compare(a, b) == std::partial_ordering::equivalent;
    }
    friend constexpr std::partial_ordering operator<=>(const PortableWide& a, const PortableWide& b) {
        return Compare(a, b);
    }

private:
    using Kind = wide_detail::Kind;
    using UInt128 = wide_detail::UInt128;

    constexpr PortableWide(Kind kind, bool negative, std::uint64_t significand, int exponent)
        : kind_(kind), negative_(negative), significand_(significand), exponent_(exponent) {}
    constexpr explicit PortableWide(const wide_detail::Rounded& r)
        : PortableWide(r.kind, r.negative, r.significand, r.exponent) {}
    constexpr PortableWide(bool negative, std::uint64_t magnitude)
        : PortableWide(magnitude == 0 ? Kind::Zero : Kind::Finite, negative, magnitude, 0) {}
    template <class Integer>
    static constexpr std::uint64_t Magnitude(Integer x) {
        const auto bits = static_cast<std::uint64_t>(static_cast<long long>(x));
        return x < 0 ? 0 - bits : bits;
    }

    // An IEEE single or double from its bits, with its fraction's and its
    // exponent's widths.
    static constexpr PortableWide FromBits(std::uint64_t bits, int fraction, int exponentBits) {
        const bool negative = (bits >> (fraction + exponentBits) & 1) != 0;
        const int field = static_cast<int>(bits >> fraction & ((1u << exponentBits) - 1));
        const std::uint64_t rest = bits & ((std::uint64_t{1} << fraction) - 1);
        const int bias = (1 << (exponentBits - 1)) - 1;
        if (field == (1 << exponentBits) - 1) return rest == 0 ? PortableWide(Kind::Infinite, negative, 0, 0) : NaN();
        if (field == 0) {
            if (rest == 0) return PortableWide(Kind::Zero, negative, 0, 0);
            return PortableWide(Kind::Finite, negative, rest, 1 - bias - fraction);
        }
        return PortableWide(Kind::Finite, negative, rest | std::uint64_t{1} << fraction, field - bias - fraction);
    }

    // The IEEE bits of this value rounded once to a narrower format.
    constexpr std::uint64_t Narrowed(wide_detail::Format f, int fraction, int exponentBits) const {
        const std::uint64_t sign = std::uint64_t{negative_} << (fraction + exponentBits);
        const std::uint64_t all = (std::uint64_t{1} << exponentBits) - 1;
        switch (kind_) {
            case Kind::Zero:
                return sign;
            case Kind::Infinite:
                return sign | all << fraction;
            case Kind::NaN:
                return sign | all << fraction | std::uint64_t{1} << (fraction - 1);
            case Kind::Finite:
                break;
        }
        const wide_detail::Rounded r = wide_detail::Round(negative_, significand_, exponent_, false, f);
        if (r.kind == Kind::Zero) return sign;
        if (r.kind == Kind::Infinite) return sign | all << fraction;
        // Subnormal (below 2^fraction at the smallest unit) or normal; a
        // normal's field follows from its unit, and its leading bit is dropped.
        if (r.significand >> fraction == 0) return sign | r.significand;
        const auto field = static_cast<std::uint64_t>(r.exponent - f.minUnit + 1);
        return sign | field << fraction | (r.significand & ((std::uint64_t{1} << fraction) - 1));
    }

    static constexpr PortableWide Add(const PortableWide& a, PortableWide b, bool subtract) {
        if (subtract) b.negative_ = !b.negative_;
        if (a.kind_ == Kind::NaN || b.kind_ == Kind::NaN) return NaN();
        if (a.kind_ == Kind::Infinite || b.kind_ == Kind::Infinite) {
            if (a.kind_ == Kind::Infinite && b.kind_ == Kind::Infinite && a.negative_ != b.negative_) return NaN();
            return a.kind_ == Kind::Infinite ? a : b;
        }
        if (b.kind_ == Kind::Zero) {
            // -0 + -0 is -0; every other sum with a zero in it is the other operand, +0 for two zeros.
            if (a.kind_ == Kind::Zero) return PortableWide(Kind::Zero, a.negative_ && b.negative_, 0, 0);
            return a;
        }
        if (a.kind_ == Kind::Zero) return b;
        // The larger magnitude's leading bit at bit 125 leaves room for a carry;
        // the smaller one shifted into place, with whatever falls off jammed
        // into its lowest bit: with 61 bits below the 64 kept, that decides
        // every rounding as the exact sum would, cancellations included.
        const int lengthA = 64 - std::countl_zero(a.significand_), lengthB = 64 - std::countl_zero(b.significand_);
        const int topA = a.exponent_ + lengthA, topB = b.exponent_ + lengthB;
        const bool aLarger =
            topA != topB ? topA > topB : (a.significand_ << (64 - lengthA)) >= (b.significand_ << (64 - lengthB));
        const PortableWide& large = aLarger ? a : b;
        const PortableWide& small = aLarger ? b : a;
        const int lengthLarge = aLarger ? lengthA : lengthB, lengthSmall = aLarger ? lengthB : lengthA;
        const UInt128 x = static_cast<UInt128>(large.significand_) << (126 - lengthLarge);
        const int exponent = large.exponent_ - (126 - lengthLarge);
        const int shift = exponent - (small.exponent_ - (126 - lengthSmall));
        UInt128 y = static_cast<UInt128>(small.significand_) << (126 - lengthSmall);
        if (shift >= 126) {
            y = 1;
        } else if (shift > 0) {
            const bool lost = (y & ((UInt128{1} << shift) - 1)) != 0;
            y = y >> shift | UInt128{lost};
        }
        if (large.negative_ == small.negative_) {
            return PortableWide(wide_detail::Round(large.negative_, x + y, exponent, false, wide_detail::kExtended));
        }
        // An exact cancellation is +0 when rounding to nearest.
        const UInt128 difference = x - y;
        if (difference == 0) return PortableWide(Kind::Zero, false, 0, 0);
        return PortableWide(wide_detail::Round(large.negative_, difference, exponent, false, wide_detail::kExtended));
    }

    static constexpr std::partial_ordering Compare(const PortableWide& a, const PortableWide& b) {
        if (a.kind_ == Kind::NaN || b.kind_ == Kind::NaN) return std::partial_ordering::unordered;
        const int sa = a.Sign(), sb = b.Sign();
        if (sa != sb) return sa <=> sb;
        if (sa == 0) return std::partial_ordering::equivalent;
        const std::strong_ordering magnitude = CompareMagnitude(a, b);
        return sa > 0 ? magnitude : 0 <=> magnitude;
    }
    constexpr int Sign() const { return kind_ == Kind::Zero ? 0 : negative_ ? -1 : 1; }
    static constexpr std::strong_ordering CompareMagnitude(const PortableWide& a, const PortableWide& b) {
        if (a.kind_ == Kind::Infinite || b.kind_ == Kind::Infinite) {
            return (a.kind_ == Kind::Infinite) <=> (b.kind_ == Kind::Infinite);
        }
        const int lengthA = 64 - std::countl_zero(a.significand_), lengthB = 64 - std::countl_zero(b.significand_);
        const int topA = a.exponent_ + lengthA, topB = b.exponent_ + lengthB;
        if (topA != topB) return topA <=> topB;
        return (a.significand_ << (64 - lengthA)) <=> (b.significand_ << (64 - lengthB));
    }

    Kind kind_ = Kind::Zero;
    bool negative_ = false;
    std::uint64_t significand_ = 0;  // the value is significand × 2^exponent
    int exponent_ = 0;
};

// The native type is used only where it is the very format: on x86, unless a
// build asks for the portable one to test it there.
#if !defined(KORVEL_PORTABLE_WIDE) && defined(__LDBL_MANT_DIG__) && __LDBL_MANT_DIG__ == 64 && \
    __LDBL_MAX_EXP__ == 16384 && __FLT_RADIX__ == 2
#define KORVEL_NATIVE_WIDE 1
using Wide = long double;
#else
#define KORVEL_NATIVE_WIDE 0
using Wide = PortableWide;
#endif
static_assert(!KORVEL_NATIVE_WIDE ||
              (std::numeric_limits<long double>::digits == 64 && std::numeric_limits<long double>::radix == 2));

// The operations the engine needs beyond + − × / and comparison, for either type.
constexpr float ToSingle(long double x) { return static_cast<float>(x); }
constexpr float ToSingle(const PortableWide& x) { return x.ToSingle(); }
constexpr double ToDouble(long double x) { return static_cast<double>(x); }
constexpr double ToDouble(const PortableWide& x) { return x.ToDouble(); }
constexpr bool IsNaN(long double x) { return x != x; }
constexpr bool IsNaN(const PortableWide& x) { return x.IsNaN(); }
constexpr bool IsInfinite(long double x) {
    return x == std::numeric_limits<long double>::infinity() || x == -std::numeric_limits<long double>::infinity();
}
constexpr bool IsInfinite(const PortableWide& x) { return x.IsInfinite(); }
// Toward zero, for a value known to lie within the 64-bit range.
constexpr std::int64_t TruncInRange(long double x) { return static_cast<std::int64_t>(x); }
constexpr std::int64_t TruncInRange(const PortableWide& x) { return x.TruncToInt64(); }

// significand × 2^exponent in the extended format, rounded once.
inline Wide WideScaled(std::uint64_t significand, int exponent) {
#if KORVEL_NATIVE_WIDE
    return __builtin_ldexpl(static_cast<long double>(significand), exponent);
#else
    return PortableWide::Scaled(significand, exponent);
#endif
}

}  // namespace korvel
