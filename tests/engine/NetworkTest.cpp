// The transfer function, the forward pass and back-propagation, checked bit for
// bit against the independent derivation in Reference.h and against values
// worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/NetworkFields.h"
#include "tests/engine/Reference.h"

namespace korvel {
namespace {

using reference::Bits;
using reference::ChangedFields;
using reference::Field;
using reference::FirstMismatch;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// ---------------------------------------------------------------- sigmoid

struct SigmoidCase {
    const char* name;
    float x;
    float expected;
};

// exp(80) in double, rounded to single, then 1 / (1 + f) wide and rounded.
const float kSigmoidMinus80 = ToSingle(Wide(1) / (Wide(1) + static_cast<float>(std::exp(80.0))));

TEST(Sigmoid, BoundariesAndSpecialArguments) {
    const SigmoidCase cases[] = {
        {"zero gives one half", 0.0f, 0.5f},
        {"negative zero gives one half", -0.0f, 0.5f},
        {"80 is not above the limit and rounds to 1", 80.0f, 1.0f},
        {"just above 80 is exactly 1", 80.0001f, 1.0f},
        {"-80 is not below the limit and uses the exponential", -80.0f, kSigmoidMinus80},
        {"just below -80 is exactly 0", -80.0001f, 0.0f},
        {"not-a-number gives 0", kNaN, 0.0f},
        {"negative not-a-number gives 0", -kNaN, 0.0f},
        {"plus infinity gives 1", kInf, 1.0f},
        {"minus infinity gives 0", -kInf, 0.0f},
    };
    for (const SigmoidCase& c : cases) {
        EXPECT_EQ(Bits(sigmoid(c.x)), Bits(c.expected)) << c.name << ": got " << sigmoid(c.x);
    }
    // The value at -80 is a real, tiny result, not the cut-off 0.
    EXPECT_NEAR(kSigmoidMinus80, 1.8048514e-35f, 1e-41f);
}

TEST(Sigmoid, MatchesReferenceAcrossTheComputedRange) {
    // Every 997th float pattern between -81 and 81: all exponents, both signs.
    for (std::uint32_t bits = 0; bits < 0x42a20000u; bits += 997) {  // 0x42a20000 = 81.0f
        for (const float x : {std::bit_cast<float>(bits), -std::bit_cast<float>(bits)}) {
            ASSERT_EQ(Bits(sigmoid(x)), Bits(reference::Sigmoid(x))) << "first mismatch at x = " << x;
        }
    }
}

TEST(Sigmoid, RepeatedAndInterleavedArgumentsGiveFreshValues) {
    // Arguments coming back in any order, and arguments that differ only in
    // sign or in their last bit, each give exactly their own value.
    const float pool[] = {0.23f, -0.23f, 0.9832f, std::nextafter(0.9832f, 1.0f), 0.0f, -0.0f, 5.5f, -79.9f};
    std::mt19937 pick(7);
    for (int i = 0; i < 2000; ++i) {
        const float x = pool[pick() % std::size(pool)];
        ASSERT_EQ(Bits(sigmoid(x)), Bits(reference::Sigmoid(x))) << "call " << i << ", x = " << x;
    }
}

TEST(DrvSigmoid, IsTheUnroundedProduct) {
    EXPECT_EQ(DrvSigmoid(0.0f), Wide(0.25));
    EXPECT_EQ(DrvSigmoid(100.0f), Wide(0));
    EXPECT_EQ(DrvSigmoid(-100.0f), Wide(0));
    EXPECT_EQ(DrvSigmoid(kNaN), Wide(0));
    // s * (1 - s) of a single s needs up to 48 bits; rounding it to single
    // before use would lose them.
    const Wide s = sigmoid(0.7f);
    const Wide wide = DrvSigmoid(0.7f);
    EXPECT_EQ(wide, s * (Wide(1) - s));
    EXPECT_NE(wide, static_cast<Wide>(ToSingle(wide)));
}

// ---------------------------------------------------------------- forward pass

struct ForwardCase {
    const char* name;
    float input1, input2;
    float output3, output4, output5;  // worked values, six decimals
};

TEST(FeedForward, WorkedValuesFromTheStartState) {
    const ForwardCase cases[] = {
        {"both inputs 0", 0.0f, 0.0f, 0.557248f, 0.727743f, 0.738076f},
        {"input 1 set", 1.0f, 0.0f, 0.697158f, 0.768067f, 0.754432f},
    };
    for (const ForwardCase& c : cases) {
        NetworkState net;
        net.Input1 = c.input1;
        net.Input2 = c.input2;
        NetworkState expected = net;
        FeedForward(net);
        reference::FeedForward(expected);
        EXPECT_EQ(FirstMismatch(net, expected), "") << c.name;
        EXPECT_NEAR(net.Output3, c.output3, 1e-6) << c.name;
        EXPECT_NEAR(net.Output4, c.output4, 1e-6) << c.name;
        EXPECT_NEAR(net.Output5, c.output5, 1e-6) << c.name;
    }
}

// A state drawn from the magnitudes the program meets in use: weights of a
// few units, inputs 0 or 1 or anything the user types, small rates.
NetworkState OrdinaryState(std::mt19937& g) {
    std::uniform_real_distribution<float> weight(-4.0f, 4.0f);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    NetworkState n;
    for (float* w : {&n.Weight1, &n.Weight2, &n.Weight3, &n.Weight4, &n.Weight5, &n.Weight6, &n.BiasWeight3,
                     &n.BiasWeight4, &n.BiasWeight5}) {
        *w = weight(g);
    }
    for (float* v : {&n.Output3, &n.Output4, &n.Output5}) *v = unit(g);
    for (float* v : {&n.Input1, &n.Input2, &n.ExpectedOutput}) *v = g() % 3 == 0 ? unit(g) : float(g() % 2);
    n.BiasInput = g() % 4 == 0 ? weight(g) : 1.0f;
    n.LearningRate = unit(g);
    n.Momentum = unit(g);
    for (float* d : {&n.OldDelta1, &n.OldDelta2, &n.OldDelta3, &n.OldDelta4, &n.OldDelta5, &n.OldDelta6, &n.OldDeltaBW3,
                     &n.OldDeltaBW4, &n.OldDeltaBW5}) {
        *d = weight(g) * 0.01f;
    }
    return n;
}

// Any finite single of any magnitude and sign, so overflows, underflows and
// invalid operations all happen somewhere in the routines.
NetworkState ExtremeState(std::mt19937& g) {
    std::uniform_int_distribution<int> exponent(-45, 38);
    std::uniform_real_distribution<float> mantissa(1.0f, 10.0f);
    NetworkState n;
    for (const reference::NamedField& f : reference::kFields) {
        const int kind = static_cast<int>(g() % 8);
        float v = kind == 0 ? 0.0f : kind == 1 ? 1.0f : mantissa(g) * std::pow(10.0f, float(exponent(g)));
        if (!std::isfinite(v)) v = std::numeric_limits<float>::max();
        n.*f.field = g() % 2 ? -v : v;
    }
    return n;
}

enum class Outcome { Completed, Overflow, InvalidOp };

const char* Name(Outcome o) {
    return o == Outcome::Completed ? "completed" : o == Outcome::Overflow ? "EOverflow" : "EInvalidOp";
}

Outcome RunRoutine(const std::function<void(NetworkState&)>& routine, NetworkState& n) {
    try {
        routine(n);
    } catch (const EOverflow&) {
        return Outcome::Overflow;
    } catch (const EInvalidOp&) {
        return Outcome::InvalidOp;
    }
    return Outcome::Completed;
}

// Runs the engine and the reference routine on many states; both must end the
// same way (completed, or the same error) and leave bit-identical states.
void ExpectSameAsReference(NetworkState (*draw)(std::mt19937&), void (*engine)(NetworkState&),
                           void (*ref)(NetworkState&), int count, int* failures) {
    std::mt19937 g(12345);
    *failures = 0;
    for (int i = 0; i < count; ++i) {
        const NetworkState start = draw(g);
        NetworkState actual = start;
        NetworkState expected = start;
        const Outcome a = RunRoutine(engine, actual);
        const Outcome e = RunRoutine(ref, expected);
        if (a != Outcome::Completed) ++*failures;
        ASSERT_EQ(Name(a), std::string(Name(e))) << "state " << i;
        ASSERT_EQ(FirstMismatch(actual, expected), "") << "state " << i << " (" << Name(a) << ")";
    }
}

TEST(FeedForward, MatchesReferenceOnOrdinaryStates) {
    int failures = 0;
    ExpectSameAsReference(OrdinaryState, FeedForward, reference::FeedForward, 20000, &failures);
    EXPECT_EQ(failures, 0);
}

TEST(FeedForward, MatchesReferenceOnExtremeStatesIncludingWhereItStops) {
    int failures = 0;
    ExpectSameAsReference(ExtremeState, FeedForward, reference::FeedForward, 20000, &failures);
    EXPECT_GT(failures, 1000) << "the extreme states should exercise the failing stores";
}

TEST(FeedForward, ChangesOnlyTheOutputs) {
    NetworkState net;
    net.Input1 = 1.0f;
    const NetworkState before = net;
    FeedForward(net);
    EXPECT_EQ(ChangedFields(before, net), "Output3,Output4,Output5");
}

// ---------------------------------------------------------------- precision

// Input1 * Weight1 is -(16 + 2^-7 + 2^-20) exactly: halfway between two
// singles, so a sum rounded to single or to double on the way rounds the tie
// to even, while in extended precision the tiny Input2 * Weight2 = -2^-56
// survives and tips the result to the other neighbour. Near -16 the sigmoid
// is steep enough in relative terms for that one step to show in Output3.
TEST(Precision, ExtendedSumDiffersFromSingleAndDouble) {
    NetworkState net;
    net.Input1 = 4.0009765625f;  // 4 + 2^-10
    net.Weight1 = -4.0009765625f;
    net.Input2 = 0x1p-28f;
    net.Weight2 = -0x1p-28f;
    net.BiasWeight3 = 0.0f;
    FeedForward(net);

    const float extended = -(16.0f + 0x1p-7f + 0x1p-19f);
    const float narrow = -(16.0f + 0x1p-7f);
    const float viaFloat = net.Input1 * net.Weight1 + net.Input2 * net.Weight2;
    const float viaDouble = static_cast<float>(double(net.Input1) * net.Weight1 + double(net.Input2) * net.Weight2);
    ASSERT_EQ(Bits(viaFloat), Bits(narrow));
    ASSERT_EQ(Bits(viaDouble), Bits(narrow));
    ASSERT_NE(Bits(sigmoid(extended)), Bits(sigmoid(narrow)));
    EXPECT_EQ(Bits(net.Output3), Bits(sigmoid(extended))) << net.Output3;
}

// The same tie in a weight change: OldDelta5 * Momentum is the tie, the old
// weight the tiny term that must survive the sum.
TEST(Precision, ExtendedWeightChangeDiffersFromSingleAndDouble) {
    NetworkState net;
    net.LearningRate = 0.0f;
    net.Momentum = 4.0009765625f;
    net.OldDelta5 = -4.0009765625f;
    net.Weight5 = -0x1p-56f;
    BackProp(net);
    const float viaFloat = -4.0009765625f * 4.0009765625f + 0.0f + -0x1p-56f;
    const float viaDouble = static_cast<float>(-4.0009765625 * 4.0009765625 + 0.0 + -0x1p-56);
    ASSERT_EQ(Bits(viaFloat), Bits(-(16.0f + 0x1p-7f)));
    ASSERT_EQ(Bits(viaDouble), Bits(-(16.0f + 0x1p-7f)));
    EXPECT_EQ(Bits(net.Weight5), Bits(-(16.0f + 0x1p-7f + 0x1p-19f))) << net.Weight5;
}

// ---------------------------------------------------------------- back-propagation

// the nine trainable values and their previous changes, pairwise
const Field kWeights[] = {&NetworkState::Weight1,     &NetworkState::Weight2,     &NetworkState::Weight3,
                          &NetworkState::Weight4,     &NetworkState::Weight5,     &NetworkState::Weight6,
                          &NetworkState::BiasWeight3, &NetworkState::BiasWeight4, &NetworkState::BiasWeight5};
const Field kOldDeltas[] = {&NetworkState::OldDelta1,   &NetworkState::OldDelta2,   &NetworkState::OldDelta3,
                            &NetworkState::OldDelta4,   &NetworkState::OldDelta5,   &NetworkState::OldDelta6,
                            &NetworkState::OldDeltaBW3, &NetworkState::OldDeltaBW4, &NetworkState::OldDeltaBW5};

// The table that the training run, the survey and its CSV read: in the
// record's order, exactly the weights BackProp moves, each paired with the
// previous change that holds the step it just took (with no momentum, the
// weight moved by that change, to within the new weight's rounding).
TEST(TrainableWeights, AreTheWeightsBackPropMovesEachWithItsOwnChange) {
    NetworkState net;
    net.Input1 = 1.0f;
    net.Input2 = 0.5f;
    net.BiasInput = 0.25f;  // every source differs, so no two links take the same step
    net.ExpectedOutput = 1.0f;
    net.Momentum = 0.0f;
    FeedForward(net);
    const NetworkState before = net;
    BackProp(net);

    std::string weights;
    std::string oldDeltas;
    for (const TrainableWeight& t : kTrainableWeights) {
        const std::string name(t.weight.name);
        EXPECT_EQ(FindNetworkField(t.weight.name)->field, t.weight.field) << name;
        EXPECT_EQ(FindNetworkField(t.oldDelta.name)->field, t.oldDelta.field) << name;
        if (!weights.empty()) weights += ',';
        weights += name;
        oldDeltas += ',';
        oldDeltas += t.oldDelta.name;
        const double change = double(net.*t.weight.field) - double(before.*t.weight.field);
        EXPECT_NEAR(change, net.*t.oldDelta.field, 1e-7) << name;
        for (const TrainableWeight& other : kTrainableWeights) {
            if (&other == &t) continue;
            EXPECT_GT(std::fabs(net.*other.oldDelta.field - net.*t.oldDelta.field), 1e-6) << name;
        }
    }
    EXPECT_EQ(ChangedFields(before, net), weights + ",OutError" + oldDeltas);
}

TEST(BackProp, MatchesReferenceOnOrdinaryStates) {
    int failures = 0;
    ExpectSameAsReference(OrdinaryState, BackProp, reference::BackProp, 20000, &failures);
    EXPECT_EQ(failures, 0);
}

TEST(BackProp, MatchesReferenceOnExtremeStatesIncludingWhereItStops) {
    int failures = 0;
    ExpectSameAsReference(ExtremeState, BackProp, reference::BackProp, 20000, &failures);
    EXPECT_GT(failures, 1000) << "the extreme states should exercise the failing stores";
}

TEST(BackProp, ZeroLearningRateSetsOnlyTheErrorTerm) {
    NetworkState net;
    FeedForward(net);
    net.LearningRate = 0.0f;
    const NetworkState before = net;
    BackProp(net);
    // The previous changes become zero deltas (signed zeros, as 0 times a
    // negative error term is -0), so by value only the error term moved.
    NetworkState unsignedZeros = net;
    for (Field d : kOldDeltas) {
        EXPECT_EQ(net.*d, 0.0f);
        unsignedZeros.*d = 0.0f;
    }
    EXPECT_EQ(ChangedFields(before, unsignedZeros), "OutError");
    // s * (1 - s) * (0 - s) with s = Output5 = 0.738076
    EXPECT_NEAR(net.OutError, -0.142685f, 1e-6);
}

TEST(BackProp, RightAfterStartUsesZeroOutputs) {
    NetworkState net;
    net.ExpectedOutput = 1.0f;
    const NetworkState before = net;
    BackProp(net);
    NetworkState expected = before;
    reference::BackProp(expected);
    EXPECT_EQ(FirstMismatch(net, expected), "");
    // net = BiasInput * BiasWeight5 = 0.132, sigmoid 0.532953, derivative 0.248914
    EXPECT_NEAR(net.OutError, 0.248914f, 1e-6);
    // the hidden outputs are 0, so the links from them do not move
    EXPECT_EQ(net.Weight5, before.Weight5);
    EXPECT_EQ(net.Weight6, before.Weight6);
    EXPECT_EQ(net.OldDelta5, 0.0f);
    EXPECT_NEAR(net.BiasWeight5 - before.BiasWeight5, 0.0248914f, 1e-7);
    EXPECT_NEAR(net.OldDeltaBW5, net.BiasWeight5 - before.BiasWeight5, 1e-8);  // within a rounding of the new weight
}

TEST(BackProp, MomentumAddsTheShareOfThePreviousChange) {
    struct Case {
        const char* name;
        float momentum;
    };
    for (const Case c :
         {Case{"momentum 0: the fresh delta only", 0.0f}, Case{"momentum 1: plus the whole previous delta", 1.0f}}) {
        NetworkState net;
        net.Input1 = 1.0f;
        net.Input2 = 1.0f;
        net.Momentum = c.momentum;
        FeedForward(net);
        BackProp(net);
        const NetworkState first = net;
        BackProp(net);  // same outputs, changed weights
        NetworkState expected = first;
        reference::BackProp(expected);
        EXPECT_EQ(FirstMismatch(net, expected), "") << c.name;
        for (std::size_t i = 0; i < std::size(kWeights); ++i) {
            const double change = double(net.*kWeights[i]) - double(first.*kWeights[i]);
            const double wanted = double(net.*kOldDeltas[i]) + c.momentum * double(first.*kOldDeltas[i]);
            EXPECT_NE(first.*kOldDeltas[i], 0.0f) << c.name << ", weight " << i;
            // one rounding of the new weight apart
            EXPECT_NEAR(change, wanted, 1e-7) << c.name << ", weight " << i;
        }
    }
}

// Which error, at which step, and what the routine had stored before it.
struct FailureCase {
    const char* name;
    std::function<void(NetworkState&)> setUp;
    Outcome error;
    const char* changed;  // fields that differ afterwards, in declaration order
};

TEST(BackProp, StopsAtTheFailingStoreKeepingWhatCameBefore) {
    const FailureCase cases[] = {
        {"first delta overflows: only the error term is stored",
         [](NetworkState& n) {
             FeedForward(n);
             n.ExpectedOutput = 100.0f;
             n.LearningRate = 1e38f;
         },
         Outcome::Overflow, "OutError"},
        {"learning rate 1e30: the output links change, the top bias delta overflows",
         [](NetworkState& n) {
             FeedForward(n);
             n.LearningRate = 1e30f;
         },
         Outcome::Overflow, "Weight5,Weight6,BiasWeight5,OutError,OldDelta5,OldDelta6,OldDeltaBW5"},
        {"a weight sum overflows before the weight is stored",
         [](NetworkState& n) {
             n.ExpectedOutput = 1.0f;
             n.Weight5 = 3e38f;
             n.OldDelta5 = 3e38f;
             n.Momentum = 1.0f;
         },
         Outcome::Overflow, "OutError"},
        {"the top error term overflows after the output links",
         [](NetworkState& n) {
             n.Weight5 = 3e38f;
             n.ExpectedOutput = 100.0f;
             n.LearningRate = 0.0f;
             n.Momentum = 0.0f;
             n.OldDelta5 = n.OldDelta6 = n.OldDeltaBW5 = 0.5f;
         },
         Outcome::Overflow, "OutError,OldDelta5,OldDelta6,OldDeltaBW5"},
        {"an infinite input is never stored: the top sum overflows",
         [](NetworkState& n) {
             n.ExpectedOutput = 1.0f;
             n.Input1 = std::numeric_limits<float>::infinity();
         },
         Outcome::Overflow, "BiasWeight5,OutError,OldDeltaBW5"},
        {"infinity times a zero weight is invalid",
         [](NetworkState& n) {
             n.ExpectedOutput = 1.0f;
             n.Input1 = std::numeric_limits<float>::infinity();
             n.Weight1 = 0.0f;
         },
         Outcome::InvalidOp, "BiasWeight5,OutError,OldDeltaBW5"},
        {"a not-a-number output stops at the first sum",
         [](NetworkState& n) { n.Output3 = std::numeric_limits<float>::quiet_NaN(); }, Outcome::InvalidOp, ""},
    };
    for (const FailureCase& c : cases) {
        NetworkState net;
        c.setUp(net);
        const NetworkState before = net;
        EXPECT_STREQ(Name(RunRoutine([](NetworkState& n) { BackProp(n); }, net)), Name(c.error)) << c.name;
        EXPECT_EQ(ChangedFields(before, net), c.changed) << c.name;
        NetworkState expected = before;
        RunRoutine(reference::BackProp, expected);
        EXPECT_EQ(FirstMismatch(net, expected), "") << c.name;
    }
}

}  // namespace
}  // namespace korvel
