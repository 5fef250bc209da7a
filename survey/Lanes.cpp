// Training runs in SIMD lanes. Highway compiles the sample below once for
// every instruction set it knows and picks the best one this machine runs, so
// the same binary uses AVX-512, AVX2 or SSE4; each gives the same bytes,
// because every store is decided against the engine's own rounding, never by
// the lane arithmetic itself.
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
//
// A store keeps round(D) when the whole interval [D - B, D + B] rounds to one
// single, bit for bit (rounding is monotonic, so checking its two ends is
// enough; bit for bit, because an interval around 0 can reach both -0 and +0),
// and lies below the overflow threshold 0x1.ffffffp127, where the engine's
// store would raise. B = kBound·|D| or kBound·M with kBound = 2^-49: a product
// chain has at most n = 4 roundings on each side (2^-51·|R|), a sum 2^-52·M,
// so the bound is three to eight times what is needed, the half double step
// by which D - B and D + B may themselves round inwards included. Otherwise
// the sample is undecided and the engine makes it again. The roundings a
// side, store by store, are noted where each store is made below.
//
// A store whose double computation was exact needs no bound at all: the
// extended result is exact as well, so D = X. Every product of two singles is
// exact (48 bits fit a double's 53), so is a product scaled by 0 or a power of
// two (a delta whose source is an input of 0 or 1, or the bias input), and
// TwoSum (six additions, no multiplication, so it holds on every instruction
// set, with or without fused multiply-add) tells whether an addition was. This
// matters because sums of two or three singles (a forward sum with inputs 0
// and 1, a weight change with momentum 0) and a learning rate of few bits
// (0.5, 1.5) times an error land exactly on a rounding midpoint often; with a
// bound they would all be redone. Exactness is asked only where the bound
// left a lane undecided, as it costs as much as the store.
//
// The exponential is the one place where the double is not computed the
// engine's way: the engine calls the C library's exp, the lanes Highway's.
// Both are documented within 1 unit in the last place of double (glibc's
// within 0.51), so the two differ by at most about 2·2^-52 relatively;
// kExpBound = 2^-44 gives that a factor of more than 100. exp of a nonzero
// single is irrational, so it never sits exactly on a midpoint, and exp(0) is
// 1 in both. A test compares the two exponentials over millions of arguments
// on every instruction set.
//
// The stores that were tightest, where the bound is reached most often in the
// reference survey (about 2 samples in 10^5 redone in all): OutError, six in
// ten of them (with the output near 0 or 1 its factors have few significant
// bits, so the product is often exact and now and then exactly a midpoint,
// which a bound cannot decide), then the exponentials, whose bound is the
// widest, and the deltas of the output node's links.
//
// The file is compiled with -ffp-contract=off: a multiply fused into an
// addition behind our back would break TwoSum's exactness test.
#include "survey/Lanes.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/Checked.h"
#include "engine/Errors.h"
#include "engine/NetworkFields.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "survey/Lanes.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
// foreach_target.h includes this file again for every instruction set.
#include "hwy/contrib/math/math-inl.h"
#include "hwy/highway.h"

#ifndef KORVEL_LANES_GROUP
#define KORVEL_LANES_GROUP
namespace korvel::lanes {

// The record's 28 fields in kNetworkFields' order, then the running error sum.
enum Slot : int {
    kWeight1, kWeight2, kWeight3, kWeight4, kWeight5, kWeight6, kBiasWeight3, kBiasWeight4, kBiasWeight5,
    kOutput3, kOutput4, kOutput5, kInput1, kInput2, kBiasInput, kLearningRate, kExpectedOutput, kOutError,
    kMomentum, kOldDelta1, kOldDelta2, kOldDelta3, kOldDelta4, kOldDelta5, kOldDelta6, kOldDeltaBW3,
    kOldDeltaBW4, kOldDeltaBW5, kErrorSum, kSlots
};

// As many doubles as the widest vector of any instruction set holds (2048
// bits). Written out, because HWY_MAX_BYTES is the first compiled set's.
constexpr std::size_t kMaxWidth = 32;

// One pack's worth of runs (see kPack), a row per value: the sample reads every value of
// every lane from here and writes back the lanes whose stores were all decided.
struct Group {
    alignas(256) double value[kSlots][kMaxWidth] = {};
};

}  // namespace korvel::lanes
#endif  // KORVEL_LANES_GROUP

HWY_BEFORE_NAMESPACE();
namespace korvel::lanes::HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

using D = hn::ScalableTag<double>;
using DF = hn::Rebind<float, D>;
using DU = hn::RebindToUnsigned<D>;
using V = hn::Vec<D>;
using M = hn::Mask<D>;

// A sample is one long chain of dependent operations (three exponentials,
// three divisions, thirty stores), so one vector alone leaves the core
// waiting on latencies. Each operation below works on kPack vectors side by
// side, independent runs, whose chains the core overlaps.
constexpr std::size_t kPack = 2;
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
#define KORVEL_EACH(expr)                                    \
    do {                                                     \
        for (std::size_t k = 0; k < kPack; ++k) expr;        \
    } while (false)
HWY_INLINE P Splat(double x) {
    P r;
    KORVEL_EACH(r.v[k] = hn::Set(D(), x));
    return r;
}
#define KORVEL_BINARY(Name, Op)                 \
    HWY_INLINE P Name(const P& a, const P& b) { \
        P r;                                    \
        KORVEL_EACH(r.v[k] = Op(a.v[k], b.v[k])); \
        return r;                               \
    }
KORVEL_BINARY(Add, hn::Add)
KORVEL_BINARY(Sub, hn::Sub)
KORVEL_BINARY(Mul, hn::Mul)
KORVEL_BINARY(Div, hn::Div)
KORVEL_BINARY(Max, hn::Max)
#undef KORVEL_BINARY
#define KORVEL_COMPARE(Name, Op)                 \
    HWY_INLINE PM Name(const P& a, const P& b) { \
        PM r;                                    \
        KORVEL_EACH(r.m[k] = Op(a.v[k], b.v[k])); \
        return r;                                \
    }
KORVEL_COMPARE(Eq, hn::Eq)
KORVEL_COMPARE(Ne, hn::Ne)
KORVEL_COMPARE(Lt, hn::Lt)
KORVEL_COMPARE(Gt, hn::Gt)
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
HWY_INLINE P Exp(const P& a) {
    P r;
    KORVEL_EACH(r.v[k] = hn::Exp(D(), a.v[k]));
    return r;
}
// The nearest single of each value (ties to even), widened again.
HWY_INLINE P Single(const P& a) {
    P r;
    KORVEL_EACH(r.v[k] = hn::PromoteTo(D(), hn::DemoteTo(DF(), a.v[k])));
    return r;
}
// Zero or a power of two: no fraction bits (no value here is subnormal in double).
HWY_INLINE PM PowerOfTwoOrZero(const P& a) {
    PM r;
    const DU du;
    KORVEL_EACH(r.m[k] = hn::RebindMask(D(), hn::Eq(hn::And(hn::BitCast(du, a.v[k]), hn::Set(du, 0x000fffffffffffffu)),
                                                   hn::Zero(du))));
    return r;
}
HWY_INLINE PM SameBits(const P& a, const P& b) {
    PM r;
    const DU du;
    KORVEL_EACH(r.m[k] = hn::RebindMask(D(), hn::Eq(hn::BitCast(du, a.v[k]), hn::BitCast(du, b.v[k]))));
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

// The error of a + b rounded to s (Knuth's TwoSum): zero exactly when the
// addition was exact.
HWY_INLINE P SumError(const P& a, const P& b, const P& s) {
    const P bb = Sub(s, a);
    return Add(Sub(a, Sub(s, bb)), Sub(b, bb));
}

// Decides stores, collecting in `ok` the lanes whose every store so far was
// certain, and in `finite` whether every single kept was finite.
struct Rounder {
    PM ok;
    // Each kept single times 0, summed: 0 while every one is finite, a
    // not-a-number from the first infinity on. Cheaper than a comparison a store.
    P finite = Splat(0.0);

    // undecided: every store counts as undecided (the forced mode of the tests).
    explicit Rounder(bool undecided = false) : ok(AllLanes(!undecided)) {}

    // The single the engine stores for an extended value within `bound` of
    // v, and in `good` the lanes where the two ends round alike. A value at
    // or beyond the overflow threshold rounds to an infinity there, which
    // Accept catches; the targets whose conversion saturates at the largest
    // single instead test the threshold here.
    static HWY_INLINE P Round(const P& v, const P& bound, PM& good) {
        // v - 0 is v for either zero; v + 0 would turn -0 into +0, so the
        // upper end is taken as -((-v) - bound), the same value otherwise.
        const P lo = Sub(v, bound);
        const P hi = Neg(Sub(Neg(v), bound));
        const P low = Single(lo);
        // Bit for bit: an interval around 0 whose ends round to -0 and +0 is
        // undecided, as the sign of the zero stored is part of the value.
        good = SameBits(low, Single(hi));
#if HWY_TARGET == HWY_SCALAR || HWY_TARGET == HWY_EMU128
        good = And(good, And(Gt(lo, Splat(-kOverflowAt)), Lt(hi, Splat(kOverflowAt))));
#endif
        return low;
    }
    HWY_INLINE P Accept(const P& kept, const PM& good) {
        ok = And(ok, good);
        finite = MulAdd(kept, Splat(0.0), finite);
        return kept;
    }
    HWY_INLINE P Keep(const P& v, const P& bound) {
        PM good;
        const P kept = Round(v, bound, good);
        return Accept(kept, good);
    }
    // The lanes whose every store was certain and finite.
    HWY_INLINE PM Decided() const { return And(ok, Eq(finite, Splat(0.0))); }

    // A product chain of at most four roundings a side.
    HWY_INLINE P KeepProduct(const P& v) { return Keep(v, Mul(Abs(v), Splat(kBound))); }

    // An exact product scaled by `source`: exact too when the source is zero
    // or a power of two (as inputs of 0 and 1 and the bias input are), else
    // one rounding a side. Exactness matters: a learning rate with few
    // significant bits (0.5, 1.5, 1.75) makes rate × error a midpoint often.
    // Asked, again, only when the bound leaves a lane undecided.
    HWY_INLINE P KeepScaled(const P& exactProduct, const P& source) {
        const P v = Mul(exactProduct, source);
        const P bound = Mul(Abs(v), Splat(kBound));
        PM good;
        P kept = Round(v, bound, good);
        if (!AllTrue(good)) kept = Round(v, IfThenZeroElse(PowerOfTwoOrZero(source), bound), good);
        return Accept(kept, good);
    }

    // One link's change: delta = rate × error × source, rate × error exact;
    // weight = old delta × momentum + delta + weight, a sum of exact terms;
    // the old delta becomes delta.
    HWY_INLINE void Link(const P& rate, const P& momentum, const P& error, const P& source, P& weight, P& oldDelta) {
        const P delta = KeepScaled(Mul(rate, error), source);
        weight = KeepSum(Mul(oldDelta, momentum), delta, weight);
        oldDelta = delta;
    }

    // p1 + p2 + p3 of exact terms, added in that order. Whether the
    // additions were exact is asked only when the bound leaves a lane
    // undecided: rarely for a weight change, whose old delta × momentum has
    // 48 bits, often for a forward sum of weights times inputs of 0 and 1.
    HWY_INLINE P KeepSum(const P& p1, const P& p2, const P& p3) {
        const P s = Add(p1, p2);
        const P t = Add(s, p3);
        const P bound = Mul(Add(Add(Abs(p1), Abs(p2)), Abs(p3)), Splat(kBound));
        PM good;
        P kept = Round(t, bound, good);
        if (!AllTrue(good)) {
            const P zero = Splat(0.0);
            const PM exact = And(Eq(SumError(p1, p2, s), zero), Eq(SumError(s, p3, t), zero));
            kept = Round(t, IfThenZeroElse(exact, bound), good);
        }
        return Accept(kept, good);
    }

    // The engine's sigmoid: 1 above 80, 0 below -80; between, f = exp(-x)
    // rounded to single, then 1 / (1 + f) in extended rounded to single.
    // The cut-offs compare singles, so they are decided exactly; a lane beyond
    // them may fail its exponential's stores harmlessly, as they are not used.
    HWY_INLINE P Sigmoid(const P& x) {
        const P one = Splat(1.0);
        const PM above = Gt(x, Splat(80.0));
        const PM below = Lt(x, Splat(-80.0));
        Rounder inner;
        // Beyond the cut-offs (or a not-a-number, whose store has failed
        // already) the exponential is not used; it is given 0 instead, as
        // some targets' exp converts its argument to an integer first.
        const P e = Exp(Neg(IfThenZeroElse(Or(Or(above, below), Ne(x, x)), x)));
        // one rounding in either exponential's result: the bound of the exponentials' own errors
        const P f = inner.Keep(e, Mul(e, Splat(kExpBound)));
        // two roundings a side (the sum, the quotient); f is exact in both
        const P s = inner.KeepProduct(Div(one, Add(one, f)));
        ok = And(ok, Or(Or(above, below), inner.Decided()));
        return IfThenElse(above, one, IfThenZeroElse(below, s));
    }
};

// One sample on every lane of the group, from the inputs the group holds.
// Returns the lanes that need the engine: a store undecided or raising.
std::uint64_t TrainSample(Group& group, bool undecided) {
    const D d;
    const std::size_t n = hn::Lanes(d);
    Rounder r(undecided);
    double (&g)[kSlots][kMaxWidth] = group.value;
    const auto load = [&](int slot) HWY_ATTR __attribute__((always_inline)) {
        P p;
        KORVEL_EACH(p.v[k] = hn::Load(d, g[slot] + k * n));
        return p;
    };
    const P one = Splat(1.0);

    const P input1 = load(kInput1), input2 = load(kInput2), biasInput = load(kBiasInput);
    const P expected = load(kExpectedOutput), rate = load(kLearningRate), momentum = load(kMomentum);
    P w1 = load(kWeight1), w2 = load(kWeight2), w3 = load(kWeight3), w4 = load(kWeight4);
    P w5 = load(kWeight5), w6 = load(kWeight6), bw3 = load(kBiasWeight3), bw4 = load(kBiasWeight4);
    P bw5 = load(kBiasWeight5);

    // Forward pass. Each sum's terms are products of two singles, exact.
    const P sum3 = r.KeepSum(Mul(input1, w1), Mul(input2, w2), Mul(biasInput, bw3));
    const P out3 = r.Sigmoid(sum3);
    const P sum4 = r.KeepSum(Mul(input1, w3), Mul(input2, w4), Mul(biasInput, bw4));
    const P out4 = r.Sigmoid(sum4);
    const P sum5 = r.KeepSum(Mul(out3, w5), Mul(out4, w6), Mul(biasInput, bw5));
    const P out5 = r.Sigmoid(sum5);

    // Error sum: difference² + sum. The difference rounds once, its square
    // once more (doubling the first: three), the addition once: four
    // roundings, every term non-negative but the old sum, so the bound is
    // relative to difference² + |sum|. Exact when the difference was exact
    // and fits a single (then its square fits a double) and the addition was.
    const P difference = Sub(expected, out5);
    const P square = Mul(difference, difference);
    const P oldSum = load(kErrorSum);
    const P newSum = Add(square, oldSum);
    const P sumBound = Mul(Add(square, Abs(oldSum)), Splat(kBound));
    PM sumGood;
    P errorSum = Rounder::Round(newSum, sumBound, sumGood);
    if (!AllTrue(sumGood)) {
        const P zero = Splat(0.0);
        const PM exact =
            And(And(Eq(SumError(expected, Neg(out5), difference), zero), Eq(Single(difference), difference)),
                Eq(SumError(square, oldSum, newSum), zero));
        errorSum = Rounder::Round(newSum, IfThenZeroElse(exact, sumBound), sumGood);
    }
    r.Accept(errorSum, sumGood);

    // Back-propagation. Its net inputs are the forward sums again (nothing
    // they read has changed yet), so each derivative is out × (1 − out) of the
    // stored output: 1 − out rounds once, the product once.
    // OutError = slope × difference: 2 + 1 + 1 roundings.
    const P outError = r.KeepProduct(Mul(Mul(out5, Sub(one, out5)), difference));

    // The output node's links.
    P od5 = load(kOldDelta5), od6 = load(kOldDelta6), odb5 = load(kOldDeltaBW5);
    const auto link = [&](const P& error, const P& source, P& weight, P& oldDelta)
                          HWY_ATTR __attribute__((always_inline)) { r.Link(rate, momentum, error, source, weight, oldDelta); };
    link(outError, out3, w5, od5);
    link(outError, out4, w6, od6);
    link(outError, biasInput, bw5, odb5);

    // Hidden error terms, through the output links as just changed:
    // slope × OutError × weight, 2 + 1 + 1 roundings.
    const P errorTop = r.KeepProduct(Mul(Mul(Mul(out3, Sub(one, out3)), outError), w5));
    P od1 = load(kOldDelta1), od2 = load(kOldDelta2), odb3 = load(kOldDeltaBW3);
    link(errorTop, input1, w1, od1);
    link(errorTop, input2, w2, od2);
    link(errorTop, biasInput, bw3, odb3);

    const P errorBot = r.KeepProduct(Mul(Mul(Mul(out4, Sub(one, out4)), outError), w6));
    P od3 = load(kOldDelta3), od4 = load(kOldDelta4), odb4 = load(kOldDeltaBW4);
    link(errorBot, input1, w3, od3);
    link(errorBot, input2, w4, od4);
    link(errorBot, biasInput, bw4, odb4);

    // The lanes that failed keep the state from before the sample, for the engine.
    const PM ok = r.Decided();
    const bool all = AllTrue(ok);
    const auto keep = [&](int slot, const P& value) HWY_ATTR __attribute__((always_inline)) {
        if (all) {
            KORVEL_EACH(hn::Store(value.v[k], d, g[slot] + k * n));
        } else {
            KORVEL_EACH(hn::Store(hn::IfThenElse(ok.m[k], value.v[k], hn::Load(d, g[slot] + k * n)), d, g[slot] + k * n));
        }
    };
    keep(kOutput3, out3);
    keep(kOutput4, out4);
    keep(kOutput5, out5);
    keep(kOutError, outError);
    keep(kErrorSum, errorSum);
    keep(kWeight1, w1);
    keep(kWeight2, w2);
    keep(kWeight3, w3);
    keep(kWeight4, w4);
    keep(kWeight5, w5);
    keep(kWeight6, w6);
    keep(kBiasWeight3, bw3);
    keep(kBiasWeight4, bw4);
    keep(kBiasWeight5, bw5);
    keep(kOldDelta1, od1);
    keep(kOldDelta2, od2);
    keep(kOldDelta3, od3);
    keep(kOldDelta4, od4);
    keep(kOldDelta5, od5);
    keep(kOldDelta6, od6);
    keep(kOldDeltaBW3, odb3);
    keep(kOldDeltaBW4, odb4);
    keep(kOldDeltaBW5, odb5);

    // One bit a lane, the packs' vectors one after another.
    std::uint64_t failed = 0;
    for (std::size_t k = 0; k < kPack; ++k) {
        std::uint8_t bits[8] = {};
        hn::StoreMaskBits(d, hn::Not(ok.m[k]), bits);
        std::uint64_t word = 0;
        std::memcpy(&word, bits, sizeof bits);
        failed |= (word & ((std::uint64_t{1} << n) - 1)) << (k * n);
    }
    return failed;
}
#undef KORVEL_EACH

// exp of each value, as the sigmoid takes it (tests check its bound).
void Exponentials(const double* in, double* out, std::size_t count) {
    const D d;
    const std::size_t n = hn::Lanes(d);
    HWY_ALIGN double buffer[kMaxWidth] = {};
    for (std::size_t i = 0; i < count; i += n) {
        const std::size_t take = std::min(n, count - i);
        std::copy(in + i, in + i + take, buffer);
        hn::Store(hn::Exp(d, hn::Load(d, buffer)), d, buffer);
        std::copy(buffer, buffer + take, out + i);
    }
}

// The lanes of one group: kPack vectors.
std::size_t Width() { return kPack * hn::Lanes(D()); }
std::int64_t Target() { return HWY_TARGET; }

}  // namespace korvel::lanes::HWY_NAMESPACE
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace korvel {

namespace lanes {

HWY_EXPORT(TrainSample);
HWY_EXPORT(Width);
HWY_EXPORT(Exponentials);
HWY_EXPORT(Target);

namespace {

constexpr int kSamplesPerTraining = 25000;
constexpr int kReportAfter = 100;  // a report every 101 samples

// A single widens to a double exactly, except a not-a-number, which the
// conversion quiets: its bits are kept whole in the double's payload instead,
// so a record with a signalling not-a-number in a field the sample never
// stores comes back bit for bit. Lane arithmetic on such a value fails its
// store, so only the engine ever uses it.
double Widen(float value) {
    if (!std::isnan(value)) return value;
    return std::bit_cast<double>(0x7ff8000000000000u | std::bit_cast<std::uint32_t>(value));
}

float Narrow(double value) {
    if (!std::isnan(value)) return static_cast<float>(value);
    return std::bit_cast<float>(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(value)));
}

void Put(Group& group, std::size_t lane, const NetworkState& net, float errorSum) {
    for (std::size_t f = 0; f < kNetworkFields.size(); ++f) group.value[f][lane] = Widen(net.*kNetworkFields[f].field);
    group.value[kErrorSum][lane] = Widen(errorSum);
}

NetworkState Get(const Group& group, std::size_t lane) {
    NetworkState net;
    for (std::size_t f = 0; f < kNetworkFields.size(); ++f) net.*kNetworkFields[f].field = Narrow(group.value[f][lane]);
    return net;
}

void SetRow(Group& group, std::size_t lane, const XorPattern& row) {
    group.value[kInput1][lane] = Widen(row.Input1);
    group.value[kInput2][lane] = Widen(row.Input2);
    group.value[kExpectedOutput][lane] = Widen(row.ExpectedOutput);
}

// A lane with no run: all zeros, on which every store is certain.
void Clear(Group& group, std::size_t lane) {
    for (auto& row : group.value) row[lane] = 0.0;
}

// The engine makes the lane's sample from the state the group kept; true if
// it raised, with the message and the state it left.
bool Redo(Group& group, std::size_t lane, const XorPattern& row, NetworkState& left, std::string& error) {
    NetworkState net = Get(group, lane);
    float errorSum = Narrow(group.value[kErrorSum][lane]);
    try {
        TrainSample(net, errorSum, row);
    } catch (const Error& raised) {
        left = net;
        error = raised.what();
        return true;
    }
    Put(group, lane, net, errorSum);
    return false;
}

std::uint64_t Sample(Group& group, LaneCheck check, std::uint64_t live) {
    return HWY_DYNAMIC_DISPATCH(TrainSample)(group, check == LaneCheck::RedoEverySample) & live;
}

// x % n for a 15-bit x and n from 1 to 16, without a division: with
// m = floor(2^32 / n) + 1, x·m / 2^32 exceeds x / n by less than x / 2^32,
// far below the 1/n that would carry it past the next whole number.
struct Modulo {
    explicit Modulo(std::uint32_t n) : n(n), m((std::uint64_t{1} << 32) / n + 1) {}
    std::uint32_t operator()(std::uint32_t x) const {
        return x - static_cast<std::uint32_t>((x * m) >> 32) * n;
    }
    std::uint32_t n;
    std::uint64_t m;
};

void TrainGroup(std::span<LaneRun> runs, std::span<const XorPattern> rows, int trainings, LaneCheck check,
                LaneCounts& counts) {
    Group group;
    std::uint64_t live = 0;
    for (std::size_t l = 0; l < runs.size(); ++l) {
        Put(group, l, runs[l].Net, 0.0f);
        live |= std::uint64_t{1} << l;
    }
    const Modulo modulo(static_cast<std::uint32_t>(rows.size()));
    std::array<std::array<double, 3>, kMaxTrainingRows> wide{};
    for (std::size_t r = 0; r < rows.size(); ++r)
        wide[r] = {Widen(rows[r].Input1), Widen(rows[r].Input2), Widen(rows[r].ExpectedOutput)};
    std::array<std::uint32_t, kMaxWidth> row{};
    for (int t = 0; t < trainings && live != 0; ++t) {
        for (std::size_t l = 0; l < runs.size(); ++l) group.value[kErrorSum][l] = 0.0;
        int samplesSinceReport = 0;
        for (int k = 0; k < kSamplesPerTraining && live != 0; ++k) {
            std::uint64_t count = 0;
            for (std::uint64_t m = live; m != 0; m &= m - 1, ++count) {
                const auto l = static_cast<std::size_t>(std::countr_zero(m));
                const std::uint32_t r = modulo(runs[l].Generator.Next15());
                row[l] = r;
                group.value[kInput1][l] = wide[r][0];
                group.value[kInput2][l] = wide[r][1];
                group.value[kExpectedOutput][l] = wide[r][2];
            }
            ++samplesSinceReport;
            counts.Samples += count;
            for (std::uint64_t m = Sample(group, check, live); m != 0; m &= m - 1) {
                const auto l = static_cast<std::size_t>(std::countr_zero(m));
                ++counts.Redone;
                if (Redo(group, l, rows[row[l]], runs[l].Net, runs[l].Error)) {
                    live &= ~(std::uint64_t{1} << l);
                    Clear(group, l);
                }
            }
            if (samplesSinceReport > kReportAfter) {
                for (std::uint64_t m = live; m != 0; m &= m - 1) {
                    const auto l = static_cast<std::size_t>(std::countr_zero(m));
                    if (runs[l].Listener)
                        runs[l].Listener->Report(TrainingReport{k, static_cast<float>(group.value[kErrorSum][l])});
                    group.value[kErrorSum][l] = 0.0;
                }
                samplesSinceReport = 0;
            }
        }
        for (std::uint64_t m = live; m != 0; m &= m - 1) {
            const auto l = static_cast<std::size_t>(std::countr_zero(m));
            if (runs[l].Listener) runs[l].Listener->Finished();
        }
    }
    for (std::uint64_t m = live; m != 0; m &= m - 1) {
        const auto l = static_cast<std::size_t>(std::countr_zero(m));
        runs[l].Net = Get(group, l);
    }
}

}  // namespace
}  // namespace lanes

LaneCounts TrainRowsInLanes(std::span<LaneRun> runs, std::span<const XorPattern> rows, int trainings,
                            LaneCheck check) {
    LaneCounts counts;
    if (trainings <= 0) return counts;
    // No row to draw from, or more than the draw is meant to choose among: the
    // engine refuses before it draws.
    if (rows.empty() || rows.size() > kMaxTrainingRows) {
        for (LaneRun& run : runs) run.Error = ERangeError().what();
        return counts;
    }
    const std::size_t width = LaneWidth();
    for (std::size_t first = 0; first < runs.size(); first += width)
        lanes::TrainGroup(runs.subspan(first, std::min(width, runs.size() - first)), rows, trainings, check, counts);
    return counts;
}

void TrainSampleInLanes(std::span<LaneSample> samples, LaneCheck check) {
    using namespace lanes;
    const std::size_t width = LaneWidth();
    for (std::size_t first = 0; first < samples.size(); first += width) {
        const std::span<LaneSample> part = samples.subspan(first, std::min(width, samples.size() - first));
        Group group;
        std::uint64_t live = 0;
        for (std::size_t l = 0; l < part.size(); ++l) {
            Put(group, l, part[l].Net, part[l].ErrorSum);
            SetRow(group, l, part[l].Row);
            live |= std::uint64_t{1} << l;
        }
        const std::uint64_t failed = Sample(group, check, live);
        for (std::size_t l = 0; l < part.size(); ++l) {
            LaneSample& sample = part[l];
            sample.Redone = (failed >> l & 1) != 0;
            sample.Error.clear();
            if (sample.Redone && Redo(group, l, sample.Row, sample.Net, sample.Error)) continue;
            sample.Net = Get(group, l);
            sample.ErrorSum = Narrow(group.value[kErrorSum][l]);
        }
    }
}

std::vector<double> LaneExponentials(std::span<const double> x) {
    std::vector<double> out(x.size());
    HWY_DYNAMIC_DISPATCH(lanes::Exponentials)(x.data(), out.data(), x.size());
    return out;
}

std::size_t LaneWidth() { return HWY_DYNAMIC_DISPATCH(lanes::Width)(); }

std::string LaneTargetName() { return LaneTargetName(HWY_DYNAMIC_DISPATCH(lanes::Target)()); }

std::string LaneTargetName(std::int64_t target) { return hwy::TargetName(target); }

std::vector<std::int64_t> LaneTargets() {
    LimitLaneTarget(0);
    return hwy::SupportedAndGeneratedTargets();
}

void LimitLaneTarget(std::int64_t target) { hwy::SetSupportedTargetsForTest(target); }

}  // namespace korvel
#endif  // HWY_ONCE
