// The lanes' kernel: a group of runs trained side by side, one a SIMD lane,
// compiled once for every instruction set (survey/Lanes.cpp includes it
// through Highway's foreach_target). Each store keeps exactly the single the
// engine's extended arithmetic stores, or leaves its lane to the engine.
//
// Why a double can stand in for the engine's extended value
// ---------------------------------------------------------
// The engine stores round(X) where X is an extended (64-bit mantissa) value;
// the lanes compute a double D of the same expression. Both are within a few
// roundings of the exact real value R: with u = 2^-53 (double) and
// v = 2^-64 (extended), n roundings of a product or quotient chain put each
// within n·u·|R| and n·v·|R| of it (each rounding is relative to its own
// result), so |D - X| <= n·(u + v)·|R|·(1 + 2^-50). A sum of three terms
// p1 + p2 + p3, added left to right, has two roundings whose errors are
// relative to the partial sums, so there |D - X| <= 2·(u + v)·M·(1 + 2^-50)
// with M = |p1| + |p2| + |p3|. No value here ever comes near the double's or
// the extended's underflow: every operand is a single (at least 2^-149) and no
// chain multiplies more than four of them, so every rounding is a relative one.
// (With the x87 unit at 53 bits instead of 64, v = u and every figure below
// at most doubles; the environment is checked and set before any sample, see
// engine/FloatEnvironment.h.)
//
// One rounding a store. The store rounds D once, to s, and takes the
// distance e = |D - s| (exact: D and s are within a factor of two). Let h be
// half the spacing of singles on D's side of s: h = 2^(E-24) with 2^E the
// power of two at or below |D|, read off D's exponent bits. Just below a
// power of two the spacing halves, and D's exponent then is the lower one,
// so h is the half spacing towards D in every case; on the other side of s
// the half spacing is h or h/2 or 2h. The store is decided when
//     e + 2B <= h,
// with B a bound on |D - X|: X then lies within B of D, at least h - e - B
// >= B > 0 inside the midpoint on D's side and at least e + h/2 - B > 0
// inside the other one, so X rounds to s too. Below the normal singles the
// spacing is 2^-149 >= 2h, so the test is only stricter there, and a value
// that rounds to a zero is never decided this way (e >= h), as a zero's sign
// would be the question. The comparison with <= is safe: h is a power of
// two, so the rounded e + 2B reaches h only when the exact one is within
// 2^-53·h of it, far less than B whenever B > 0; and B = 0 says D = X, where
// the same rounding of the same value is the same single, ties included.
//
// B is kBound·2^(E+1) for a product chain (more than kBound·|D|) and
// kBound·(|s1| + 2^(E+1)) for a sum whose first addition gave s1 (more than
// kBound·(|s1| + |D|), the two additions' results, to which their errors are
// relative), kBound = 2^-49: a product chain has at most n = 4 roundings on
// each side (2^-51·|R|), a sum one on each addition (2^-53 of each result),
// so kBound is four to sixteen times what the stores below need (the
// roundings of the bound itself and of |D| against |R| are within 2^-50 of
// it). With 2^(E+1) in place of |D| the test of a relative bound is one exact
// comparison, e <= (2^-24 - 4·kBound)·2^E (Rounder::Round). For a value
// that is a normal single for certain (the sigmoid's two stores), the same
// test is one integer comparison on the double's bits, e <= 2^28 - 2^5
// steps of a double (2^28 - 2^10 for kExpBound), and the rounding is an
// integer addition, shorter on the sample's chain than the conversions
// (Rounder::KeepNormal). The roundings a side are noted, store by store,
// where each store is made below:
//     forward sums (3)        1 + 1 an addition, relative to its result
//     exponentials (3)        kExpBound, below
//     sigmoid quotients (3)   1 + 1 (1 + f is exact in both), relative
//     error sum               4 + 1, relative to difference² + |sum|
//     OutError                2 + 1 + 1 (slope, times the difference)
//     ErrorTop, ErrorBot      2 + 1 + 1
//     deltas (9)              1 + 1 (rate × error is exact in both)
//     weight changes (9)      1 + 1 an addition of exact terms, as the sums
// lanes_test's BoundMargin cases measure the margin: with every bound scaled
// down by 2^-k, sums that cancel are right up to k = 6 and wrong from 7.
//
// A store whose double computation was exact needs no bound at all: the
// extended result is exact as well, so D = X. Every product of two singles is
// exact (48 bits fit a double's 53), so is a product scaled by 0 or a power of
// two (a delta whose source is an input of 0 or 1, or the bias input), and
// SumExact (four additions, no multiplication, so it holds on every
// instruction set, with or without fused multiply-add) tells whether an
// addition was. This matters because sums of two or three singles (a forward
// sum with inputs 0 and 1, a weight change with momentum 0) and a learning
// rate of few bits (0.5, 1.5) times an error land exactly on a rounding
// midpoint often; with a bound they would all be redone. A delta's source is
// known exact or not before the store, so those stores are decided without a
// branch (KeepScaled); the sums' exactness is asked only where the bound left
// a lane undecided, as it costs as much as the store.
//
// The exponential is the one place where the double is not computed the
// engine's way: the engine calls the C library's exp, the lanes their own
// (ExpOf: a table's on eight-double vectors, within 3·2^-52 of exp, and
// Highway's elsewhere, documented within 1 unit in the last place of
// double). glibc's is within 0.51 units, so the two differ by at most about
// 4·2^-52 relatively; kExpBound = 2^-44 gives that a factor of more than
// 60. exp of a nonzero single is irrational, so it never sits exactly on a
// midpoint, and exp(0) is 1 in both. A test compares the two exponentials
// over millions of arguments on every instruction set.
//
// The stores that were tightest, where the bound is reached most often in the
// reference survey (about 2 samples in 10^5 redone in all): OutError, six in
// ten of them (with the output near 0 or 1 its factors have few significant
// bits, so the product is often exact and now and then exactly a midpoint,
// which a bound cannot decide), then the exponentials, whose bound is the
// widest, and the deltas of the output node's links.
//
// The file is compiled with -ffp-contract=off: a multiply fused into an
// addition behind our back would break SumExact's exactness test.

#if defined(KORVEL_SURVEY_LANESKERNEL_INL_H_) == defined(HWY_TARGET_TOGGLE)
#ifdef KORVEL_SURVEY_LANESKERNEL_INL_H_
#undef KORVEL_SURVEY_LANESKERNEL_INL_H_
#else
#define KORVEL_SURVEY_LANESKERNEL_INL_H_
#endif

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hwy/contrib/math/math-inl.h"
#include "hwy/highway.h"
#include "survey/LanesGroup.h"

HWY_BEFORE_NAMESPACE();
namespace korvel::lanes::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<double>;
using DF = hn::Rebind<float, D>;
using DU = hn::RebindToUnsigned<D>;
using DI = hn::RebindToSigned<D>;
using DW = hn::Rebind<std::uint32_t, D>;  // a generator word a lane
using V = hn::Vec<D>;
using M = hn::Mask<D>;

// A sample is one long chain of dependent operations (three exponentials,
// three divisions, thirty stores), so one vector alone leaves the core
// waiting on latencies. Each operation below works on kPack vectors side by
// side, independent runs, whose chains the core overlaps.
constexpr std::size_t kPack = 3;
static_assert(HWY_MAX_BYTES / sizeof(double) * kPack <= kMaxWidth, "a group holds every lane of a pack");

constexpr double kBound = 0x1p-49;
constexpr double kExpBound = 0x1p-44;
// Below this a value rounds to a finite single; at it (a tie, which goes to
// the even infinity) and above, the engine's store raises EOverflow.
constexpr double kOverflowAt = 0x1.ffffffp127;

// kPack vectors and their masks, with the few operations the sample needs.
struct P {
    V v[kPack];
};
struct PM {
    M m[kPack];
};
#define KORVEL_EACH(expr)                             \
    do {                                              \
        for (std::size_t k = 0; k < kPack; ++k) expr; \
    } while (false)
HWY_INLINE P Splat(double x) {
    P r;
    KORVEL_EACH(r.v[k] = hn::Set(D(), x));
    return r;
}
#define KORVEL_BINARY(Name, Op)                   \
    HWY_INLINE P Name(const P& a, const P& b) {   \
        P r;                                      \
        KORVEL_EACH(r.v[k] = Op(a.v[k], b.v[k])); \
        return r;                                 \
    }
KORVEL_BINARY(Add, hn::Add)
KORVEL_BINARY(Sub, hn::Sub)
KORVEL_BINARY(Mul, hn::Mul)
KORVEL_BINARY(Div, hn::Div)
#undef KORVEL_BINARY
#define KORVEL_COMPARE(Name, Op)                  \
    HWY_INLINE PM Name(const P& a, const P& b) {  \
        PM r;                                     \
        KORVEL_EACH(r.m[k] = Op(a.v[k], b.v[k])); \
        return r;                                 \
    }
KORVEL_COMPARE(Eq, hn::Eq)
KORVEL_COMPARE(Ne, hn::Ne)
KORVEL_COMPARE(Lt, hn::Lt)
KORVEL_COMPARE(Gt, hn::Gt)
KORVEL_COMPARE(Le, hn::Le)
#undef KORVEL_COMPARE
HWY_INLINE P MulAdd(const P& a, const P& b, const P& c) {
    P r;
    KORVEL_EACH(r.v[k] = hn::MulAdd(a.v[k], b.v[k], c.v[k]));
    return r;
}
HWY_INLINE P Abs(const P& a) {
    P r;
    KORVEL_EACH(r.v[k] = hn::Abs(a.v[k]));
    return r;
}
HWY_INLINE P Neg(const P& a) {
    P r;
    KORVEL_EACH(r.v[k] = hn::Neg(a.v[k]));
    return r;
}
// exp(x) for |x| <= 80, the range the sigmoid takes it in (any value
// elsewhere, without a fault). Where a vector holds eight doubles, a table of
// 2^(j/8) in one register makes it shorter than Highway's: x = (8m + j)·ln2/8
// + r with |r| <= ln2/16, so exp(x) = 2^m · 2^(j/8) · e^r, and e^r is its
// Taylor polynomial of degree 7. Relative to exp(x) its errors are the
// polynomial's cut (|r|^8/8!·e^|r| < 1.5·2^-52), the table's and the last
// addition's roundings (2^-53 each) and those of r and of the polynomial's
// own steps (below 2^-55 together): under 3·2^-52 in all, so within 4·2^-52
// of the C library's (which is within 0.51 steps of a double), where
// kExpBound allows 2^-44. 2^m is added to the exponent bits, exactly, as the
// result is a normal double for every x of the range.
HWY_INLINE V ExpOf(const V x) {
    const D d;
#if HWY_ARCH_X86 && HWY_TARGET <= HWY_AVX3
    const DU du;
    const DI di;
    HWY_ALIGN static constexpr double kTable[8] = {0x1.0p+0,
                                                   0x1.172b83c7d517bp+0,
                                                   0x1.306fe0a31b715p+0,
                                                   0x1.4bfdad5362a27p+0,
                                                   0x1.6a09e667f3bcdp+0,
                                                   0x1.8ace5422aa0dbp+0,
                                                   0x1.ae89f995ad3adp+0,
                                                   0x1.d5818dcfba487p+0};
    static_assert(HWY_MAX_BYTES == 8 * sizeof(double), "the table is one vector");
    // 8m + j = x·8/ln2 rounded to a whole number, in the low bits of `whole`.
    const V magic = hn::Set(d, 0x1.8p52);
    const V whole = hn::MulAdd(x, hn::Set(d, 0x1.71547652b82fep+3), magic);
    const V n = hn::Sub(whole, magic);
    // r = x - n·ln2/8, ln2/8 in two parts, each product fused into its subtraction.
    const V r =
        hn::NegMulAdd(n, hn::Set(d, 0x1.abc9e3b39803fp-59), hn::NegMulAdd(n, hn::Set(d, 0x1.62e42fefa39efp-4), x));
    V q = hn::MulAdd(r, hn::Set(d, 1.0 / 5040), hn::Set(d, 1.0 / 720));
    q = hn::MulAdd(q, r, hn::Set(d, 1.0 / 120));
    q = hn::MulAdd(q, r, hn::Set(d, 1.0 / 24));
    q = hn::MulAdd(q, r, hn::Set(d, 1.0 / 6));
    q = hn::MulAdd(q, r, hn::Set(d, 0.5));
    q = hn::MulAdd(q, r, hn::Set(d, 1.0));
    const auto bits = hn::BitCast(du, whole);
    const V power = hn::TableLookupLanes(hn::Load(d, kTable),
                                         hn::IndicesFromVec(d, hn::BitCast(di, hn::And(bits, hn::Set(du, 7u)))));
    // 2^(j/8)·(1 + r·q), then m added to the exponent: bits << 49 is n·2^49,
    // whose bits from 52 up are m.
    const V y = hn::MulAdd(hn::Mul(power, r), q, power);
    return hn::BitCast(d,
                       hn::Add(hn::BitCast(du, y), hn::And(hn::ShiftLeft<49>(bits), hn::Set(du, 0xfff0000000000000u))));
#else
    return hn::Exp(d, x);
#endif
}
HWY_INLINE P Exp(const P& a) {
    P r;
    KORVEL_EACH(r.v[k] = ExpOf(a.v[k]));
    return r;
}
// The nearest single of each value (ties to even), widened again.
HWY_INLINE P Single(const P& a) {
    P r;
    KORVEL_EACH(r.v[k] = hn::PromoteTo(D(), hn::DemoteTo(DF(), a.v[k])));
    return r;
}
// 2^E for 2^E <= |a| < 2^(E+1): the exponent bits alone (0 for 0).
HWY_INLINE P PowerOfTwoBelow(const P& a) {
    P r;
    const DU du;
    KORVEL_EACH(r.v[k] = hn::BitCast(D(), hn::And(hn::BitCast(du, a.v[k]), hn::Set(du, 0x7ff0000000000000u))));
    return r;
}
// Zero or a power of two: no fraction bits (no value here is subnormal in double).
HWY_INLINE PM PowerOfTwoOrZero(const P& a) {
    PM r;
    const DU du;
    KORVEL_EACH(r.m[k] = hn::RebindMask(
                    D(), hn::Eq(hn::And(hn::BitCast(du, a.v[k]), hn::Set(du, 0x000fffffffffffffu)), hn::Zero(du))));
    return r;
}
HWY_INLINE PM And(const PM& a, const PM& b) {
    PM r;
    KORVEL_EACH(r.m[k] = hn::And(a.m[k], b.m[k]));
    return r;
}
HWY_INLINE PM Or(const PM& a, const PM& b) {
    PM r;
    KORVEL_EACH(r.m[k] = hn::Or(a.m[k], b.m[k]));
    return r;
}
HWY_INLINE P IfThenElse(const PM& m, const P& yes, const P& no) {
    P r;
    KORVEL_EACH(r.v[k] = hn::IfThenElse(m.m[k], yes.v[k], no.v[k]));
    return r;
}
HWY_INLINE P IfThenZeroElse(const PM& m, const P& no) {
    P r;
    KORVEL_EACH(r.v[k] = hn::IfThenZeroElse(m.m[k], no.v[k]));
    return r;
}
HWY_INLINE bool AllTrue(const PM& m) {
    bool all = true;
    KORVEL_EACH(all = all && hn::AllTrue(D(), m.m[k]));
    return all;
}
HWY_INLINE PM AllLanes(bool on) {
    PM r;
    KORVEL_EACH(r.m[k] = hn::FirstN(D(), on ? hn::Lanes(D()) : 0));
    return r;
}

// The lanes where a + b, rounded to s, was exact. Of the two subtractions,
// the one from s of the operand larger in magnitude is exact itself
// (Dekker's Fast2Sum), so its comparison says whether s = a + b; both hold
// when it was. Four additions, no multiplication, so it holds on every
// instruction set, with or without fused multiply-add.
HWY_INLINE PM SumExact(const P& a, const P& b, const P& s) { return And(Eq(Sub(s, a), b), Eq(Sub(s, b), a)); }

// Decides stores, collecting in `ok` the lanes whose every store so far was
// certain (and finite: see Round).
struct Rounder {
    PM ok;
    // The test's limits per unit of 2^E (see the top of the file and Round):
    // 2^-24 - 4·kBound and 2^-24 - 4·kExpBound, and 2·kBound for a bound's
    // part that is not relative to the value, each bound times `scale`.
    P relative, expRelative, twiceBound;
    // The same limits for KeepNormal, in steps of a double: 2^28 (half the
    // spacing of singles) less 2B, which is 2^5 (kBound) or 2^10 (kExpBound)
    // steps times `scale`, rounded up, and at least one step, so that a tie
    // is never decided by the bound.
    hn::Vec<DU> relativeSteps, expSteps;

    Rounder(bool undecided, double scale)
        : ok(AllLanes(!undecided)),
          relative(Splat(0x1p-24 - 4 * kBound * scale)),
          expRelative(Splat(0x1p-24 - 4 * kExpBound * scale)),
          twiceBound(Splat(2 * kBound * scale)),
          relativeSteps(Steps(4 * kBound * scale)),
          expSteps(Steps(4 * kExpBound * scale)) {}

    static hn::Vec<DU> Steps(double twiceBoundPerPower) {
        const double steps = std::max(1.0, std::ceil(twiceBoundPerPower * 0x1p52));
        return hn::Set(DU(), (std::uint64_t{1} << 28) - static_cast<std::uint64_t>(std::min(steps, 0x1p28)));
    }

    // Round's store and test for a value known to lie among the normal
    // singles, 2^-126 <= |v| < 2^128 (the sigmoid's, whose exponential is
    // taken between -80 and 80): both on the bits of the double, as integer
    // operations, which are shorter than the conversions on the sample's
    // chain of dependent steps. Adding half a spacing of singles (2^28 steps
    // of a double) and clearing the 29 bits a single has not rounds to the
    // nearest, away from zero at a tie, and carries into the exponent where
    // it must; v - s is then the distance in steps of v's own spacing (the
    // bits of neighbouring doubles are neighbouring integers, also across a
    // power of two), and |v - s| <= steps is Round's test, which a tie fails,
    // so a decided lane's s is the one the conversion gives.
    HWY_INLINE P KeepNormal(const P& v, const hn::Vec<DU>& steps) {
        const DU du;
        P s;
        KORVEL_EACH({
            const auto bits = hn::BitCast(du, v.v[k]);
            const auto rounded = hn::And(hn::Add(bits, hn::Set(du, std::uint64_t{1} << 28)),
                                         hn::Set(du, ~((std::uint64_t{1} << 29) - 1)));
            s.v[k] = hn::BitCast(D(), rounded);
            // |bits - rounded| <= steps, as one unsigned comparison
            const auto shifted = hn::Add(hn::Sub(bits, rounded), steps);
            ok.m[k] =
                hn::And(ok.m[k], hn::RebindMask(D(), hn::Lt(shifted, hn::Add(hn::Add(steps, steps), hn::Set(du, 1u)))));
        });
        return s;
    }

    // The single the engine stores for an extended value within
    // B = bound·(other + 2^(E+1)) of v, where 2^E <= |v| < 2^(E+1) and
    // `bound` is the constant of `limit` = 2^-24 - 4·bound, and in `good` the
    // lanes where that is certain: |v - s| + 2B <= 2^(E-24) (see the top of
    // the file) is |v - s| + 2·bound·other <= limit·2^E. 2^(E+1) > |v|, so a
    // bound relative to |v| needs no `other` at all.
    //
    // The test fails for every single that is not finite (|v - s| is then an
    // infinity or a not-a-number), so a store that would raise is left to the
    // engine; only the exactness found afterwards must check it again.
    static HWY_INLINE P Round(const P& v, const P& limit, PM& good) {
        const P s = Finite(v, Single(v));
        good = Le(Abs(Sub(v, s)), Mul(PowerOfTwoBelow(v), limit));
        return s;
    }
    HWY_INLINE P RoundBeside(const P& v, const P& other, PM& good) const {
        const P s = Finite(v, Single(v));
        good = Le(MulAdd(other, twiceBound, Abs(Sub(v, s))), Mul(PowerOfTwoBelow(v), relative));
        return s;
    }
    // On the targets whose conversion saturates at the largest single, a
    // value at or beyond the overflow threshold is made the infinity the
    // others round it to, of its sign: an infinity v then meets itself, and
    // v - s is a not-a-number, as on the other targets.
    static HWY_INLINE P Finite(const P& v, const P& s) {
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
        P infinity;
        KORVEL_EACH(infinity.v[k] = hn::CopySign(hn::Set(D(), HUGE_VAL), v.v[k]));
        return IfThenElse(Lt(Abs(v), Splat(kOverflowAt)), s, infinity);
#else
        (void)v;
        return s;
#endif
    }
    // A store the bound left undecided, decided by exactness after all where
    // `exact`, unless it overflowed.
    static HWY_INLINE PM IsFiniteP(const P& s) {
        PM r;
        KORVEL_EACH(r.m[k] = hn::IsFinite(s.v[k]));
        return r;
    }
    static HWY_INLINE PM OrExact(const PM& good, const PM& exact, const P& s) {
        PM r;
        KORVEL_EACH(r.m[k] = hn::Or(good.m[k], hn::And(exact.m[k], hn::IsFinite(s.v[k]))));
        return r;
    }
    HWY_INLINE P Accept(const P& kept, const PM& good) {
        ok = And(ok, good);
        return kept;
    }
    // The lanes whose every store was certain and finite.
    HWY_INLINE PM Decided() const { return ok; }

    // A product chain of at most four roundings a side, bound relative to the value.
    HWY_INLINE P KeepProduct(const P& v) {
        PM good;
        const P kept = Round(v, relative, good);
        return Accept(kept, good);
    }

    // An exact product scaled by `source`: exact too when the source is zero
    // or a power of two (as inputs of 0 and 1 and the bias input are), else
    // one rounding a side. Exactness matters: a learning rate with few
    // significant bits (0.5, 1.5, 1.75) makes rate × error a midpoint often.
    // An exact store needs no bound, only a finite single, and ScaledLimit
    // gives Round that test for the lanes of an exact source: its limit 2
    // makes the test |v - s| <= 2^(E+1), which every finite s meets (|v - s|
    // <= |v| when s is 0, else at most half a spacing of singles, less than
    // 2^E) and an infinite s or a not-a-number v fails (v is at most
    // rate × error × source, below 2^384, so 2^(E+1) is finite). The inputs'
    // and the bias input's limits are found once a sample, so these stores
    // have no branch; for an output as the source, which is a power of two
    // seldom (1/2, 1) and zero only beyond the cut-off, exactness is asked
    // only where the bound left a lane undecided.
    HWY_INLINE P ScaledLimit(const P& source) const {
        return IfThenElse(PowerOfTwoOrZero(source), Splat(2.0), relative);
    }

    template <bool kAskExact>
    HWY_INLINE P KeepScaled(const P& exactProduct, const P& source, const P& limit) {
        PM good;
        const P kept = Round(Mul(exactProduct, source), limit, good);
        if (kAskExact && !AllTrue(good)) good = OrExact(good, PowerOfTwoOrZero(source), kept);
        return Accept(kept, good);
    }

    // One link's change: delta = rate × error × source, rate × error exact;
    // weight = old delta × momentum + delta + weight, a sum of exact terms;
    // the old delta becomes delta. `limit` is the source's ScaledLimit, or
    // `relative` with exactness asked afterwards.
    template <bool kAskExact = false>
    HWY_INLINE void Link(const P& rate, const P& momentum, const P& error, const P& source, const P& limit, P& weight,
                         P& oldDelta) {
        const P delta = KeepScaled<kAskExact>(Mul(rate, error), source, limit);
        weight = KeepSum(Mul(oldDelta, momentum), delta, weight);
        oldDelta = delta;
    }

    // p1 + p2 + p3 of exact terms, added in that order: s = p1 + p2 rounds
    // by at most u·|s|, t = s + p3 by u·|t|, so B = kBound·(|s| + |t|) with
    // |t| taken as 2^(E+1). Whether the additions were exact is asked when
    // the bound leaves a lane undecided: rarely for a weight change, whose
    // old delta × momentum has 48 bits. A hidden node's forward sum of
    // weights times inputs of 0 and 1 is a sum of singles, a midpoint in
    // some lane of a group in most samples but not in all, so a branch on
    // the bound there is mispredicted often: kAlwaysAsk asks exactness first,
    // in every sample, and the bound only where some lane was not exact,
    // which such sums seldom are and other inputs nearly always.
    template <bool kAlwaysAsk = false>
    HWY_INLINE P KeepSum(const P& p1, const P& p2, const P& p3) {
        const P s = Add(p1, p2);
        const P t = Add(s, p3);
        if (kAlwaysAsk) {
            // exactness first, the bound only if some lane was not exact
            const PM exact = And(SumExact(p1, p2, s), SumExact(s, p3, t));
            const P kept = Finite(t, Single(t));
            PM good = And(exact, IsFiniteP(kept));
            if (!AllTrue(good)) {
                PM bound;
                RoundBeside(t, Abs(s), bound);
                good = Or(good, bound);
            }
            return Accept(kept, good);
        }
        PM good;
        const P kept = RoundBeside(t, Abs(s), good);
        if (!AllTrue(good)) {
            good = OrExact(good, And(SumExact(p1, p2, s), SumExact(s, p3, t)), kept);
        }
        return Accept(kept, good);
    }

    // The engine's sigmoid: 1 above 80, 0 below -80; between, f = exp(-x)
    // rounded to single, then 1 / (1 + f) in extended rounded to single.
    // The cut-offs compare singles, so they are decided exactly. A lane
    // beyond them takes the exponential at its cut-off instead, so no mask
    // is kept across the sample: above 80, exp(-80) rounds to a single below
    // 2^-115, 1 + f is 1 in double and the quotient is the engine's 1; below
    // -80 the output is made 0 at the end. The stores at the cut-offs are
    // decided by a wide margin: exp(80) and exp(-80) are 0.60 and 0.17 of
    // half a spacing of singles inside the nearest midpoint, past the bound,
    // and the quotients at -80 and 80 are 0.63 inside and exactly 1.
    HWY_INLINE P Sigmoid(const P& x) {
        const P one = Splat(1.0);
        P clamped;
        KORVEL_EACH(clamped.v[k] = hn::Min(hn::Max(x.v[k], hn::Set(D(), -80.0)), hn::Set(D(), 80.0)));
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
        // The emulated targets' exp converts its argument to an integer in
        // C++, where a not-a-number is undefined, so it is given 0 there (its
        // sum's store has failed already); the vector instructions convert
        // any value to some integer, harmlessly.
        clamped = IfThenZeroElse(Ne(x, x), clamped);
#endif
        // one rounding in either exponential's result: the bound of the
        // exponentials' own errors. exp of [-80, 80] and 1 / (1 + f) are
        // normal singles (between 2^-116 and 2^116), so KeepNormal.
        const P f = KeepNormal(Exp(Neg(clamped)), expSteps);
        // two roundings a side (the sum, the quotient); f is exact in both
        const P s = KeepNormal(Div(one, Add(one, f)), relativeSteps);
        return IfThenZeroElse(Lt(x, Splat(-80.0)), s);
    }
};

// The state of a group's lanes that carries from one sample to the next.
struct State {
    P w1, w2, w3, w4, w5, w6, bw3, bw4, bw5;
    P od1, od2, od3, od4, od5, od6, odb3, odb4, odb5;
    P errorSum;
    P input1, input2, expected, out3, out4, out5, outError;  // the last sample's, stored at the end
};

// The constants of a group: read once, never stored.
struct Fixed {
    P biasInput, rate, momentum;
    P biasLimit;  // the bias input's ScaledLimit
    PM dead;      // lanes without a run, or whose run has stopped: never undecided
};

HWY_INLINE P LoadSlot(const Group& group, int slot) {
    const D d;
    const std::size_t n = hn::Lanes(d);
    P p;
    KORVEL_EACH(p.v[k] = hn::Load(d, group.value[slot] + k * n));
    return p;
}

HWY_INLINE void StoreSlot(Group& group, int slot, const P& p) {
    const D d;
    const std::size_t n = hn::Lanes(d);
    KORVEL_EACH(hn::Store(p.v[k], d, group.value[slot] + k * n));
}

// The lanes that are in `ok` take `now`, the others keep `before`.
HWY_INLINE void StoreSlotWhere(Group& group, int slot, const PM& ok, const P& now) {
    StoreSlot(group, slot, IfThenElse(ok, now, LoadSlot(group, slot)));
}

// The 26 slots as a table, four a line, which the formatter would reflow.
// clang-format off
#define KORVEL_STATE_SLOTS(X)                                                             \
    X(w1, kWeight1) X(w2, kWeight2) X(w3, kWeight3) X(w4, kWeight4)                       \
    X(w5, kWeight5) X(w6, kWeight6) X(bw3, kBiasWeight3) X(bw4, kBiasWeight4)             \
    X(bw5, kBiasWeight5) X(od1, kOldDelta1) X(od2, kOldDelta2) X(od3, kOldDelta3)         \
    X(od4, kOldDelta4) X(od5, kOldDelta5) X(od6, kOldDelta6) X(odb3, kOldDeltaBW3)        \
    X(odb4, kOldDeltaBW4) X(odb5, kOldDeltaBW5) X(errorSum, kErrorSum) X(out3, kOutput3)  \
    X(out4, kOutput4) X(out5, kOutput5) X(outError, kOutError) X(input1, kInput1)         \
    X(input2, kInput2) X(expected, kExpectedOutput)
// clang-format on

HWY_INLINE State LoadState(const Group& group) {
    State s;
#define KORVEL_LOAD(field, slot) s.field = LoadSlot(group, slot);
    KORVEL_STATE_SLOTS(KORVEL_LOAD)
#undef KORVEL_LOAD
    return s;
}

HWY_INLINE void StoreState(Group& group, const State& s) {
#define KORVEL_STORE(field, slot) StoreSlot(group, slot, s.field);
    KORVEL_STATE_SLOTS(KORVEL_STORE)
#undef KORVEL_STORE
}

HWY_INLINE void StoreStateWhere(Group& group, const PM& ok, const State& s) {
#define KORVEL_STORE(field, slot) StoreSlotWhere(group, slot, ok, s.field);
    KORVEL_STATE_SLOTS(KORVEL_STORE)
#undef KORVEL_STORE
}

HWY_INLINE Fixed LoadFixed(const Group& group, const Rounder& r) {
    Fixed f{LoadSlot(group, kBiasInput), LoadSlot(group, kLearningRate), LoadSlot(group, kMomentum), {}, {}};
    f.biasLimit = r.ScaledLimit(f.biasInput);
    f.dead = Eq(LoadSlot(group, kLive), Splat(0.0));
    return f;
}

// One sample on every lane: `s` becomes the state after it, `ok` the lanes
// where every store was certain.
HWY_INLINE void Sample(State& s, const Fixed& c, const P& input1, const P& input2, const P& expected, Rounder& r) {
    const P one = Splat(1.0);

    // Forward pass. Each sum's terms are products of two singles, exact.
    const P sum3 = r.KeepSum<true>(Mul(input1, s.w1), Mul(input2, s.w2), Mul(c.biasInput, s.bw3));
    const P out3 = r.Sigmoid(sum3);
    const P sum4 = r.KeepSum<true>(Mul(input1, s.w3), Mul(input2, s.w4), Mul(c.biasInput, s.bw4));
    const P out4 = r.Sigmoid(sum4);
    const P sum5 = r.KeepSum(Mul(out3, s.w5), Mul(out4, s.w6), Mul(c.biasInput, s.bw5));
    const P out5 = r.Sigmoid(sum5);

    // Error sum: difference² + sum. The difference rounds once, its square
    // once more (doubling the first: three), the addition once: four
    // roundings, every term non-negative but the old sum, so the bound is
    // relative to difference² + |sum|. Exact when the difference was exact
    // and fits a single (then its square fits a double) and the addition was.
    const P difference = Sub(expected, out5);
    const P square = Mul(difference, difference);
    const P newSum = Add(square, s.errorSum);
    PM sumGood;
    const P errorSum = r.RoundBeside(newSum, Add(square, Abs(s.errorSum)), sumGood);
    if (!AllTrue(sumGood)) {
        sumGood =
            Rounder::OrExact(sumGood,
                             And(And(SumExact(expected, Neg(out5), difference), Eq(Single(difference), difference)),
                                 SumExact(square, s.errorSum, newSum)),
                             errorSum);
    }
    r.Accept(errorSum, sumGood);

    // Back-propagation. Its net inputs are the forward sums again (nothing
    // they read has changed yet), so each derivative is out × (1 − out) of the
    // stored output: 1 − out rounds once, the product once.
    // OutError = slope × difference: 2 + 1 + 1 roundings.
    const P outError = r.KeepProduct(Mul(Mul(out5, Sub(one, out5)), difference));
    const P limit1 = r.ScaledLimit(input1), limit2 = r.ScaledLimit(input2);

    // The output node's links.
    r.Link<true>(c.rate, c.momentum, outError, out3, r.relative, s.w5, s.od5);
    r.Link<true>(c.rate, c.momentum, outError, out4, r.relative, s.w6, s.od6);
    r.Link(c.rate, c.momentum, outError, c.biasInput, c.biasLimit, s.bw5, s.odb5);

    // Hidden error terms, through the output links as just changed:
    // slope × OutError × weight, 2 + 1 + 1 roundings.
    const P errorTop = r.KeepProduct(Mul(Mul(Mul(out3, Sub(one, out3)), outError), s.w5));
    r.Link(c.rate, c.momentum, errorTop, input1, limit1, s.w1, s.od1);
    r.Link(c.rate, c.momentum, errorTop, input2, limit2, s.w2, s.od2);
    r.Link(c.rate, c.momentum, errorTop, c.biasInput, c.biasLimit, s.bw3, s.odb3);

    const P errorBot = r.KeepProduct(Mul(Mul(Mul(out4, Sub(one, out4)), outError), s.w6));
    r.Link(c.rate, c.momentum, errorBot, input1, limit1, s.w3, s.od3);
    r.Link(c.rate, c.momentum, errorBot, input2, limit2, s.w4, s.od4);
    r.Link(c.rate, c.momentum, errorBot, c.biasInput, c.biasLimit, s.bw4, s.odb4);

    s.errorSum = errorSum;
    s.input1 = input1;
    s.input2 = input2;
    s.expected = expected;
    s.out3 = out3;
    s.out4 = out4;
    s.out5 = out5;
    s.outError = outError;
}

// One bit a lane, the packs' vectors one after another.
HWY_INLINE std::uint64_t Bits(const PM& m) {
    const D d;
    const std::size_t n = hn::Lanes(d);
    std::uint64_t bits = 0;
    for (std::size_t k = 0; k < kPack; ++k) {
        std::uint8_t bytes[8] = {};
        hn::StoreMaskBits(d, m.m[k], bytes);
        std::uint64_t word = 0;
        std::memcpy(&word, bytes, sizeof bytes);
        bits |= (word & ((std::uint64_t{1} << n) - 1)) << (k * n);
    }
    return bits;
}

// The lanes not in `ok`.
HWY_INLINE std::uint64_t Failed(const PM& ok) {
    const std::size_t width = kPack * hn::Lanes(D());
    return ~Bits(ok) & (width >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << width) - 1);
}

// The twister's tempering of a word of every lane, the 15 top bits kept (Random::Next15).
HWY_INLINE hn::Vec<DW> Draw15(hn::Vec<DW> y) {
    const DW dw;
    y = hn::Xor(y, hn::ShiftRight<11>(y));
    y = hn::Xor(y, hn::And(hn::ShiftLeft<7>(y), hn::Set(dw, 0x9d2c5680u)));
    y = hn::Xor(y, hn::And(hn::ShiftLeft<15>(y), hn::Set(dw, 0xefc60000u)));
    y = hn::Xor(y, hn::ShiftRight<18>(y));
    return hn::ShiftRight<17>(y);
}

// Each lane's row of the sample: its next word, drawn as Next15() % rows.
struct Draw {
    P input1, input2, expected;
};
// A training set that fits one vector is looked up in registers, a larger
// one gathered from memory.
static_assert(HWY_MAX_BYTES / sizeof(double) <= kMaxTrainingRows, "a vector of rows stays within the table");
struct Rows {
    const RowTable& table;
    bool inRegisters;
    V in1, in2, expected;
    explicit Rows(const RowTable& rows)
        : table(rows),
          inRegisters(rows.count <= hn::Lanes(D())),
          in1(hn::Load(D(), rows.in1)),
          in2(hn::Load(D(), rows.in2)),
          expected(hn::Load(D(), rows.expected)) {}
};
HWY_INLINE Draw DrawRows(const Group& group, const Rows& rows, std::size_t position) {
    const D d;
    const DU du;
    const DI di;
    const DW dw;
    const std::size_t n = hn::Lanes(d);
    const std::uint32_t* words = group.words[group.current][position];
    const std::uint32_t count = rows.table.count;
    const bool wholeBits = (count & (count - 1)) == 0;
    Draw out;
    for (std::size_t k = 0; k < kPack; ++k) {
        const auto x = hn::PromoteTo(du, Draw15(hn::Load(dw, words + k * n)));
        hn::Vec<DI> row;
        if (wholeBits) {
            row = hn::BitCast(di, hn::And(x, hn::Set(du, count - 1)));
        } else {
            // x % count in doubles, exactly: x < 2^15, so (x + 1/2) / count
            // is at least 1/(2·count) from a whole number, far more than the
            // product's rounding, and its floor is the quotient.
            const V magic = hn::Set(d, 0x1p52);
            const V xd = hn::Sub(hn::BitCast(d, hn::Or(x, hn::BitCast(du, magic))), magic);
            const V quotient = hn::Floor(hn::Mul(hn::Add(xd, hn::Set(d, 0.5)), hn::Set(d, 1.0 / count)));
            const V rest = hn::Sub(xd, hn::Mul(quotient, hn::Set(d, static_cast<double>(count))));
            row = hn::BitCast(di, hn::And(hn::BitCast(du, hn::Add(rest, magic)), hn::Set(du, 0xffu)));
        }
        if (rows.inRegisters) {
            const auto index = hn::IndicesFromVec(d, row);
            out.input1.v[k] = hn::TableLookupLanes(rows.in1, index);
            out.input2.v[k] = hn::TableLookupLanes(rows.in2, index);
            out.expected.v[k] = hn::TableLookupLanes(rows.expected, index);
        } else {
            out.input1.v[k] = hn::GatherIndex(d, rows.table.in1, row);
            out.input2.v[k] = hn::GatherIndex(d, rows.table.in2, row);
            out.expected.v[k] = hn::GatherIndex(d, rows.table.expected, row);
        }
    }
    return out;
}

std::size_t Train(Group& group, const RowTable& rows, std::size_t count, Knobs knobs, std::uint64_t& failed) {
    const double scale = std::ldexp(1.0, -knobs.boundShift);
    const Fixed fixed = LoadFixed(group, Rounder(knobs.undecided, scale));
    State state = LoadState(group);
    const Rows table(rows);
    failed = 0;
    for (std::size_t j = 0; j < count; ++j) {
        const Draw row = DrawRows(group, table, group.position + j);
        State next = state;
        Rounder r(knobs.undecided, scale);
        Sample(next, fixed, row.input1, row.input2, row.expected, r);
        const PM ok = Or(r.Decided(), fixed.dead);
        if (HWY_UNLIKELY(!AllTrue(ok))) {
            // The lanes that failed keep the state from before the sample, for the engine.
            StoreState(group, state);
            StoreStateWhere(group, ok, next);
            failed = Failed(ok);
            group.position += j + 1;
            group.drawn += j + 1;
            return j + 1;
        }
        state = next;
    }
    StoreState(group, state);
    group.position += count;
    group.drawn += count;
    return count;
}

std::uint64_t SampleOnce(Group& group, Knobs knobs) {
    const double scale = std::ldexp(1.0, -knobs.boundShift);
    Rounder r(knobs.undecided, scale);
    const Fixed fixed = LoadFixed(group, r);
    State state = LoadState(group);
    const State before = state;
    Sample(state, fixed, LoadSlot(group, kInput1), LoadSlot(group, kInput2), LoadSlot(group, kExpectedOutput), r);
    const PM ok = Or(r.Decided(), fixed.dead);
    StoreState(group, before);
    StoreStateWhere(group, ok, state);
    return Failed(ok);
}

// The twister's next words, every lane at once, into the other half of the
// group's words (std::mt19937's recurrence: each new word from the word
// kWords back, the one after it and the one kWords - 397 back).
void Twist(Group& group) {
    const DW dw;
    const std::size_t n = hn::Lanes(dw);
    const std::size_t width = kPack * hn::Lanes(D());
    auto& old = group.words[group.current];
    auto& next = group.words[1 - group.current];
    constexpr std::size_t kShift = 397;
    const auto upper = hn::Set(dw, 0x80000000u), lower = hn::Set(dw, 0x7fffffffu);
    const auto matrix = hn::Set(dw, 0x9908b0dfu), one = hn::Set(dw, 1u), zero = hn::Zero(dw);
    const auto word = [&](std::size_t i, std::size_t l) HWY_ATTR {
        // Words at and beyond kWords are this twist's own.
        return i < kWords ? hn::Load(dw, old[i] + l) : hn::Load(dw, next[i - kWords] + l);
    };
    for (std::size_t i = 0; i < kWords; ++i) {
        for (std::size_t l = 0; l < width; l += n) {
            const auto y = hn::Or(hn::And(word(i, l), upper), hn::And(word(i + 1, l), lower));
            const auto odd = hn::Eq(hn::And(y, one), one);
            const auto mixed = hn::Xor(hn::ShiftRight<1>(y), hn::IfThenElse(odd, matrix, zero));
            hn::Store(hn::Xor(word(i + kShift, l), mixed), dw, next[i] + l);
        }
    }
    group.current = 1 - group.current;
    group.position = 0;
}

// exp of each value, as the sigmoid takes it (tests check its bound).
void Exponentials(const double* in, double* out, std::size_t count) {
    const D d;
    const std::size_t n = hn::Lanes(d);
    HWY_ALIGN double buffer[kMaxWidth] = {};
    for (std::size_t i = 0; i < count; i += n) {
        const std::size_t take = std::min(n, count - i);
        std::copy(in + i, in + i + take, buffer);
        hn::Store(ExpOf(hn::Load(d, buffer)), d, buffer);
        std::copy(buffer, buffer + take, out + i);
    }
}

// The lanes of one group: kPack vectors.
std::size_t Width() { return kPack * hn::Lanes(D()); }

extern const Kernel kKernel;
const Kernel kKernel{HWY_TARGET, &Width, &Train, &SampleOnce, &Twist, &Exponentials};

#undef KORVEL_EACH
#undef KORVEL_STATE_SLOTS

}  // namespace korvel::lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#endif  // KORVEL_SURVEY_LANESKERNEL_INL_H_
