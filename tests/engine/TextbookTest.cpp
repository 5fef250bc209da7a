// The textbook's step beside Korvel's: the four places where the rules
// differ, each against a second working of the textbook's formulas written
// here from the formulas alone, and the places where the rules agree, where
// the textbook's value must be Korvel's bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/NetworkFields.h"
#include "engine/Textbook.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "tests/engine/Reference.h"

namespace korvel {
namespace {

using reference::Bits;
using reference::Single;

// The textbook's step, written from its formulas over Reference.h's tables
// of nodes and links, every wide operation on its own line:
//   δ₅ = (t − o)·o(1 − o);  δ₃ = h₃(1 − h₃)·δ₅·w₅₃;  δ₄ = h₄(1 − h₄)·δ₅·w₅₄
//   Δw = η·δ·x + α·Δw(t−1);  w ← w + Δw
// with every δ from the state before the step.
struct Worked {
    float d5 = 0, d3 = 0, d4 = 0;
    std::vector<float> delta, weight, change;  // BackProp's order of links
};

Wide OneMinusTimes(float y) {
    const Wide wide = y;
    const Wide complement = Wide(1) - wide;
    return wide * complement;
}

void WorkLinks(const NetworkState& n, const reference::Node& node, float d, Worked& w) {
    for (const reference::Link& l : node.links) {
        Wide fresh = static_cast<Wide>(n.LearningRate) * static_cast<Wide>(d);
        fresh = fresh * static_cast<Wide>(n.*l.source);
        const float delta = Single(fresh);
        const Wide share = static_cast<Wide>(n.*l.oldDelta) * static_cast<Wide>(n.Momentum);
        // Δw is a line of its own, from the wide η·δ·x; the weight adds the stored Δw.
        const float change = Single(fresh + share);
        w.change.push_back(change);
        w.weight.push_back(Single(static_cast<Wide>(n.*l.weight) + static_cast<Wide>(change)));
        w.delta.push_back(delta);
    }
}

Worked WorkTextbook(const NetworkState& n) {
    Worked w;
    const Wide error = static_cast<Wide>(n.ExpectedOutput) - static_cast<Wide>(n.Output5);
    w.d5 = Single(error * OneMinusTimes(n.Output5));
    WorkLinks(n, reference::kOutput5, w.d5, w);
    Wide back = OneMinusTimes(n.Output3) * static_cast<Wide>(w.d5);
    w.d3 = Single(back * static_cast<Wide>(n.Weight5));
    WorkLinks(n, reference::kHidden3, w.d3, w);
    back = OneMinusTimes(n.Output4) * static_cast<Wide>(w.d5);
    w.d4 = Single(back * static_cast<Wide>(n.Weight6));
    WorkLinks(n, reference::kHidden4, w.d4, w);
    return w;
}

NetworkState AfterForward(float input1, float input2, float expected) {
    NetworkState n;
    n.Input1 = input1;
    n.Input2 = input2;
    n.ExpectedOutput = expected;
    FeedForward(n);
    return n;
}

// The state BackProp starts from in the second Cycle on (1, 0) → 1, where
// every link has a previous change for momentum.
NetworkState SecondStep() {
    NetworkState n = AfterForward(1, 0, 1);
    BackProp(n);
    FeedForward(n);
    return n;
}

// What Korvel and the textbook store at one of the four places.
struct Difference {
    const char* name;
    std::function<NetworkState()> state;
    std::function<float(const NetworkState& korvelAfter)> korvel;
    std::function<float(const TextbookBackPropValues&)> textbook;
    std::function<float(const Worked&)> worked;
};

TEST(Textbook, TheFourPlacesGiveTheIndependentlyWorkedValueAndNotKorvels) {
    const Difference cases[] = {
        {"1. δ₃ takes w₅₃ before its change", [] { return AfterForward(1, 0, 1); },
         [](const NetworkState&) {
             // Korvel's δ₃ is not in the record; its trace has it.
             NetworkState n = AfterForward(1, 0, 1);
             Trace trace;
             BackProp(n, trace);
             return trace.Entries()[1 + 1 + 9 + 1].value;  // net₅, δ₅, three links, net₃, then δ₃
         },
         [](const TextbookBackPropValues& t) { return t.ErrorTop; }, [](const Worked& w) { return w.d3; }},
        {"1. δ₄ takes w₅₄ before its change", [] { return AfterForward(0, 1, 1); },
         [](const NetworkState&) {
             NetworkState n = AfterForward(0, 1, 1);
             Trace trace;
             BackProp(n, trace);
             return trace.Entries()[32 - 9].value;  // δ₄, before node 4's three links
         },
         [](const TextbookBackPropValues& t) { return t.ErrorBot; }, [](const Worked& w) { return w.d4; }},
        {"2. the whole Δw₅₃ is kept, momentum share and all", SecondStep,
         [](const NetworkState& k) { return k.OldDelta5; },
         [](const TextbookBackPropValues& t) { return t.links[0].change; },
         [](const Worked& w) { return w.change[0]; }},
        {"2. the whole Δw₃b is kept", SecondStep, [](const NetworkState& k) { return k.OldDeltaBW3; },
         [](const TextbookBackPropValues& t) { return t.links[5].change; },
         [](const Worked& w) { return w.change[5]; }},
        {"3. δ₅ takes o(1 − o) of the stored output",
         [] {
             // A weight typed in after Forward: the stored output is no longer σ(net₅).
             NetworkState n = AfterForward(1, 1, 0);
             n.Weight5 = -1.5f;
             return n;
         },
         [](const NetworkState& k) { return k.OutError; }, [](const TextbookBackPropValues& t) { return t.OutError; },
         [](const Worked& w) { return w.d5; }},
        {"3. δ₃ takes h₃(1 − h₃) of the stored output",
         [] {
             NetworkState n = AfterForward(1, 1, 0);
             // h₃ = 0: the link from node 3 gets no change, so w₅₃ is the
             // same before and after, and only the derivative differs.
             n.Output3 = 0.0f;
             return n;
         },
         [](const NetworkState&) {
             NetworkState n = AfterForward(1, 1, 0);
             n.Output3 = 0.0f;
             Trace trace;
             BackProp(n, trace);
             return trace.Entries()[12].value;
         },
         [](const TextbookBackPropValues& t) { return t.ErrorTop; }, [](const Worked& w) { return w.d3; }},
    };
    for (const Difference& c : cases) {
        SCOPED_TRACE(c.name);
        const NetworkState before = c.state();
        NetworkState korvel = before;
        BackProp(korvel);
        const TextbookBackPropValues textbook = TextbookBackProp(before);
        ASSERT_EQ(textbook.error, "");
        EXPECT_EQ(textbook.stores, kTextbookBackPropStores);
        const float expected = c.worked(WorkTextbook(before));
        EXPECT_EQ(Bits(c.textbook(textbook)), Bits(expected)) << c.textbook(textbook) << " vs " << expected;
        EXPECT_NE(Bits(c.korvel(korvel)), Bits(expected)) << "the rules should differ here";
    }
}

TEST(Textbook, TheErrorIsHalfTheSquareKorvelAdds) {
    struct Case {
        const char* name;
        float expected, output, sumSoFar;
    };
    const Case cases[] = {
        {"start values", 0.0f, 0.7544317f, 0.0f},
        {"target above", 1.0f, 0.3123f, 2.5f},
        {"exact", 1.0f, 0.5f, 0.75f},  // ½·¼ = 0.125; ½·(¼ + ¾) = 0.5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Wide d = static_cast<Wide>(c.expected) - static_cast<Wide>(c.output);
        const float squared = Single(d * d);
        const float half = Single(d * d / Wide(2));
        EXPECT_EQ(Bits(TextbookError(c.expected, c.output)), Bits(half));
        EXPECT_NE(Bits(TextbookError(c.expected, c.output)), Bits(squared));
        // Korvel's running sum, and the textbook's sum over the same samples.
        const float korvelSum = Single(d * d + static_cast<Wide>(c.sumSoFar));
        EXPECT_EQ(Bits(TextbookErrorSum(c.expected, c.output, c.sumSoFar)), Bits(korvelSum / 2.0f));
    }
    EXPECT_EQ(TextbookError(1.0f, 0.5f), 0.125f);
    EXPECT_EQ(TextbookErrorSum(1.0f, 0.5f, 0.75f), 0.5f);
}

// Values chosen so every product is exact in binary, for a step worked by hand.
NetworkState ByHand() {
    NetworkState n;
    n.Input1 = 1.0f;
    n.Input2 = 0.0f;
    n.ExpectedOutput = 1.0f;
    n.Output3 = 0.5f;
    n.Output4 = 0.25f;
    n.Output5 = 0.5f;
    n.Weight5 = 2.0f;
    n.Weight6 = -1.0f;
    n.LearningRate = 0.5f;
    n.Momentum = 0.5f;
    n.OldDelta5 = 0.25f;
    return n;
}

TEST(Textbook, AStepWorkedByHand) {
    const NetworkState n = ByHand();
    const TextbookBackPropValues t = TextbookBackProp(n);
    EXPECT_EQ(t.OutError, 0.125f);       // (1 − ½)·½·(1 − ½)
    EXPECT_EQ(t.ErrorTop, 0.0625f);      // ½·½·0.125·2, with w₅₃ = 2 before its change
    EXPECT_EQ(t.ErrorBot, -0.0234375f);  // ¼·¾·0.125·(−1)
    EXPECT_EQ(t.links[0].name, "Weight5");
    EXPECT_EQ(t.links[0].delta, 0.03125f);   // ½·0.125·½
    EXPECT_EQ(t.links[0].weight, 2.15625f);  // 2 + ½·¼ + 0.03125
    EXPECT_EQ(t.links[0].change, 0.15625f);  // ½·¼ + 0.03125; Korvel keeps 0.03125
    EXPECT_EQ(t.links[3].name, "Weight1");
    EXPECT_EQ(t.links[3].delta, 0.03125f);       // ½·0.0625·x₁
    EXPECT_EQ(t.links[4].delta, 0.0f);           // x₂ = 0
    EXPECT_EQ(t.links[8].change, -0.01171875f);  // ½·(−0.0234375)·b
}

// Where the rules agree, the textbook's store is Korvel's, bit for bit: no
// difference beyond the four comes from how the textbook's values are worked.
TEST(Textbook, WhereTheRulesAgreeTheValuesAreKorvels) {
    for (const NetworkState& before : {AfterForward(0, 0, 0), AfterForward(1, 0, 1), AfterForward(1, 1, 0)}) {
        NetworkState korvel = before;
        BackProp(korvel);
        const TextbookBackPropValues t = TextbookBackProp(before);
        EXPECT_EQ(Bits(t.OutError), Bits(korvel.OutError));  // o is σ(net₅) after Forward
        // The output links: same δ₅, no previous change, so all three stores agree.
        const float NetworkState::*weights[] = {&NetworkState::Weight5, &NetworkState::Weight6,
                                                &NetworkState::BiasWeight5};
        const float NetworkState::*kept[] = {&NetworkState::OldDelta5, &NetworkState::OldDelta6,
                                             &NetworkState::OldDeltaBW5};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(Bits(t.links[i].weight), Bits(korvel.*weights[i])) << i;
            EXPECT_EQ(Bits(t.links[i].delta), Bits(korvel.*kept[i])) << i;
            EXPECT_EQ(Bits(t.links[i].change), Bits(korvel.*kept[i])) << i;
        }
    }
    // With w₅₃ left unchanged by a zero δ₅ (o = t), δ₃ agrees as well.
    NetworkState still = AfterForward(1, 0, 0);
    still.ExpectedOutput = still.Output5;
    NetworkState korvel = still;
    BackProp(korvel);
    const TextbookBackPropValues t = TextbookBackProp(still);
    EXPECT_EQ(t.OutError, 0.0f);
    EXPECT_EQ(Bits(t.links[3].weight), Bits(korvel.Weight1));
}

// The textbook's formulas in double, as a student's calculator would work
// them: a check on the formulas themselves, where the worked version above
// checks the precision.
TEST(Textbook, AgreesWithTheFormulasInDoubleToSinglePrecision) {
    const NetworkState n = SecondStep();
    const TextbookBackPropValues t = TextbookBackProp(n);
    const double o = n.Output5, h3 = n.Output3, h4 = n.Output4;
    const double d5 = (n.ExpectedOutput - o) * o * (1 - o);
    const double d3 = h3 * (1 - h3) * d5 * n.Weight5;
    const double d4 = h4 * (1 - h4) * d5 * n.Weight6;
    EXPECT_NEAR(t.OutError, d5, std::abs(d5) * 1e-6);
    EXPECT_NEAR(t.ErrorTop, d3, std::abs(d3) * 1e-6);
    EXPECT_NEAR(t.ErrorBot, d4, std::abs(d4) * 1e-6);
    const double dw53 = n.LearningRate * d5 * h3 + n.Momentum * n.OldDelta5;
    EXPECT_NEAR(t.links[0].change, dw53, std::abs(dw53) * 1e-5);
    EXPECT_NEAR(t.links[0].weight, n.Weight5 + dw53, 1e-6);
    const double dw31 = n.LearningRate * d3 * n.Input1 + n.Momentum * n.OldDelta1;
    EXPECT_NEAR(t.links[3].change, dw31, std::abs(dw31) * 1e-5);
}

TEST(Textbook, AStoreThatRaisesEndsTheStepThere) {
    NetworkState n = AfterForward(1, 1, 1);
    n.Weight5 = 3e38f;
    n.OldDelta5 = 3e38f;
    n.Momentum = 1.0f;  // w₅₃ + Δw₅₃ overflows at the first link's weight
    const TextbookBackPropValues t = TextbookBackProp(n);
    EXPECT_EQ(t.error, "Floating point overflow");
    EXPECT_EQ(t.stores, 3);  // δ₅, the first η·δ·x and its Δw
}

// What the worked step says a trace's row should have, by the row's name;
// nullopt for the rows the textbook has no value of.
std::optional<float> WorkedRow(const TraceEntry& e, const Worked& w) {
    static const char* const links[] = {"Weight5",     "Weight6", "BiasWeight5", "Weight1",    "Weight2",
                                        "BiasWeight3", "Weight3", "Weight4",     "BiasWeight4"};
    const auto link = [&] {
        for (int i = 0; i < 9; ++i) {
            if (e.step->link == links[i]) return i;
        }
        ADD_FAILURE() << "no link " << e.step->link;
        return 0;
    };
    const std::string name(e.step->name);
    switch (e.step->kind) {
        case TraceKind::ErrorTerm:
            return name == "OutError" ? w.d5 : name == "ErrorTop" ? w.d3 : w.d4;
        case TraceKind::Delta:
            return w.delta[link()];
        case TraceKind::WeightChange:
            return w.weight[link()];
        case TraceKind::OldDelta:
            return w.change[link()];
        default:
            break;
    }
    if (name == "SquaredError" || (name == "ErrorSum" && e.operands.size() == 3)) {
        Wide d = e.operands[0].value - e.operands[1].value;
        Wide sum = d * d;
        if (e.operands.size() == 3) sum = sum + e.operands[2].value;
        return Single(sum / Wide(2));
    }
    return std::nullopt;
}

// The values read back from a trace are those worked from the state the
// trace's BackProp started from; the rows the textbook has no value of have none.
TEST(Textbook, ValuesOfATraceAreThoseOfTheStateItsBackPropStartedFrom) {
    struct Case {
        const char* name;
        NetworkState before;  // BackProp's
        std::function<void(NetworkState&, Trace&)> run;
        NetworkState start;
    };
    NetworkState typedIn = SecondStep();
    typedIn.Weight5 = -0.75f;  // after the forward pass, so rule 3 shows too
    NetworkState forwarded;
    FeedForward(forwarded);
    const Case cases[] = {
        {"Cycle from the start values", forwarded,
         [](NetworkState& n, Trace& t) {
             Cycle(
                 n, [](int) {}, t);
         },
         NetworkState{}},
        {"BackProp, a weight typed in after Forward", typedIn, [](NetworkState& n, Trace& t) { BackProp(n, t); },
         typedIn},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkState net = c.start;
        Trace trace;
        c.run(net, trace);
        const std::vector<std::optional<float>> values = TextbookValues(trace);
        ASSERT_EQ(values.size(), trace.Entries().size());
        const Worked worked = WorkTextbook(c.before);
        int withValue = 0;
        for (std::size_t i = 0; i < values.size(); ++i) {
            const TraceEntry& e = trace.Entries()[i];
            const std::optional<float> expected = WorkedRow(e, worked);
            ASSERT_EQ(values[i].has_value(), expected.has_value()) << i << " " << e.step->name;
            if (expected) {
                ++withValue;
                EXPECT_EQ(Bits(*values[i]), Bits(*expected)) << i << " " << e.step->name;
            }
        }
        EXPECT_EQ(withValue, 30 + (c.start.Output5 == c.before.Output5 ? 0 : 1));
    }
}

TEST(Textbook, ATrainingRunsLastSampleAndABackPropCutShort) {
    NetworkState net;
    Random random;
    random.Seed(3);
    struct : TrainingListener {
        void Report(const TrainingReport&) override {}
        void Finished() override {}
    } quiet;
    Trace trace;
    TrainXor(net, random, quiet, trace);
    std::vector<std::optional<float>> values = TextbookValues(trace);
    ASSERT_EQ(values.size(), 43u);        // the row, the forward pass, the error sum, BackProp
    EXPECT_FALSE(values[8].has_value());  // o: the forward pass is the same rule
    ASSERT_TRUE(values[9].has_value());
    EXPECT_EQ(Bits(*values[9]), Bits(trace.Entries()[9].value / 2.0f));  // ΣE, half of Korvel's sum
    // Its BackProp, against the worked step from the operands it read. The
    // last sample's record before it is not kept elsewhere, so the state is
    // the one the trace's first mention of each value gives.
    NetworkState before;
    std::vector<std::string> seen;
    for (std::size_t i = 10; i < 43; ++i) {
        const TraceEntry& e = trace.Entries()[i];
        for (const TraceOperand& o : e.operands) {
            const NetworkField* f = FindNetworkField(o.name);
            if (f != nullptr && std::find(seen.begin(), seen.end(), o.name) == seen.end()) {
                before.*f->field = ToSingle(o.value);
                seen.emplace_back(o.name);
            }
        }
        seen.emplace_back(e.step->name);
    }
    EXPECT_EQ(Bits(before.Weight1), Bits(ToSingle(trace.Entries()[3].operands[1].value)));  // the forward pass's w₃₁
    const Worked worked = WorkTextbook(before);
    for (std::size_t i = 10; i < 43; ++i) {
        const std::optional<float> expected = WorkedRow(trace.Entries()[i], worked);
        ASSERT_EQ(values[i].has_value(), expected.has_value()) << i;
        if (expected) {
            EXPECT_EQ(Bits(*values[i]), Bits(*expected)) << i;
        }
    }

    // An overflow at Weight5's store: the trace ends there, and so do the values.
    NetworkState huge = AfterForward(1, 1, 1);
    huge.Weight5 = 3e38f;
    huge.OldDelta5 = 3e38f;
    huge.Momentum = 1.0f;
    Trace cut;
    EXPECT_THROW(BackProp(huge, cut), EOverflow);
    values = TextbookValues(cut);
    ASSERT_EQ(values.size(), 4u);  // net₅, δ₅, η·δ₅·h₃, then w₅₃ that raised
    EXPECT_FALSE(values[0].has_value());
    EXPECT_TRUE(values[1].has_value());
    EXPECT_TRUE(values[2].has_value());
    EXPECT_FALSE(values[3].has_value());  // the textbook's sum raises there as well
    std::vector<std::string> raised;
    values = TextbookValues(cut, &raised);
    ASSERT_EQ(raised.size(), 4u);
    EXPECT_EQ(raised[3], "");  // Korvel's raised too: there the two rules agree
}

// The textbook keeps the whole Δw for momentum, which can overflow where
// Korvel's η·δ·x alone cannot. Korvel's step is whole; the textbook's ends
// at Δw₅₃, and that entry, with no textbook value, is no place of agreement.
TEST(Textbook, ATextbookStoreThatRaisesWhereKorvelsDoesNotIsSaid) {
    NetworkState net;
    net.Output3 = 1.0f;  // h₃ = 1 and w₅₃ = −3.4e38: σ′(net₅) is 0, o(1 − o) is not
    net.Output4 = 0.0f;
    net.Output5 = 0.5f;
    net.ExpectedOutput = 1.0f;
    net.Weight5 = -3.4e38f;
    net.OldDelta5 = 3.4e38f;
    net.Momentum = 1.0f;
    net.LearningRate = 1e38f;
    Trace trace;
    BackProp(net, trace);  // Korvel's δ₅ is 0: every store is made
    ASSERT_EQ(trace.Entries().size(), 33u);
    ASSERT_EQ(trace.Entries()[4].step->name, "OldDelta5");
    std::vector<std::string> raised;
    const std::vector<std::optional<float>> values = TextbookValues(trace, &raised);
    ASSERT_EQ(raised.size(), trace.Entries().size());
    // The chain stores Δw₅₃ before it adds it to w₅₃, so the new w₅₃ (entry
    // 3, before OldDelta5 in Korvel's order) has no textbook value either.
    EXPECT_FALSE(values[3].has_value());
    EXPECT_FALSE(values[4].has_value());
    EXPECT_EQ(raised[4], "Floating point overflow");  // Δw₅₃ = 1.25e37 + 3.4e38
    for (std::size_t i = 0; i < raised.size(); ++i) {
        if (i != 4) {
            EXPECT_EQ(raised[i], "") << i;
        }
        if (i >= 3) {
            EXPECT_FALSE(values[i].has_value()) << i;
        }
    }
}

// The chain's lines by their kind and link, in the worked step's terms.
float WorkedLine(const TraceEntry& e, const Worked& w) {
    static const char* const links[] = {"Weight5",     "Weight6", "BiasWeight5", "Weight1",    "Weight2",
                                        "BiasWeight3", "Weight3", "Weight4",     "BiasWeight4"};
    int link = -1;
    for (int i = 0; i < 9; ++i) {
        if (e.step->link == links[i]) link = i;
    }
    switch (e.step->kind) {
        case TraceKind::ErrorTerm:
            return e.step->name == "OutError" ? w.d5 : e.step->name == "ErrorTop" ? w.d3 : w.d4;
        case TraceKind::Delta:  // the chain's delta is the whole Δw(t)
        case TraceKind::OldDelta:
            return w.change.at(link);
        case TraceKind::WeightChange:
            return w.weight.at(link);
        default:
            ADD_FAILURE() << "not a back-propagation line: " << e.step->name;
            return 0.0f;
    }
}

// The whole step by the textbook's rule on the record, line by line, against
// the formulas worked above from the state after the forward pass; the
// forward pass and the error graph's point are Korvel's, bit for bit.
TEST(TextbookChain, ACycleIsTheFormulasWorkedLineByLine) {
    struct Case {
        const char* name;
        NetworkState start;
    };
    NetworkState momentum;  // a record with a previous change on every link
    momentum.Input1 = 1.0f;
    momentum.ExpectedOutput = 1.0f;
    Cycle(momentum, [](int) {});
    NetworkState drawn = momentum;
    Random random;
    random.Seed(11);
    RandomizeWeights(drawn, random, 11);
    drawn.Input2 = 1.0f;
    drawn.ExpectedOutput = 0.0f;
    std::vector<Case> cases{{"start values", NetworkState()},
                            {"after a step, with momentum", momentum},
                            {"random weights on row (1, 1)", drawn}};
    for (int row = 1; row < 4; ++row) {
        NetworkState n;
        n.Input1 = XorPatterns[row].Input1;
        n.Input2 = XorPatterns[row].Input2;
        n.ExpectedOutput = XorPatterns[row].ExpectedOutput;
        cases.push_back({"start values, a row of the set", n});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkState textbook = c.start;
        Trace chain;
        WorkCommand(StepRule::Textbook, NetworkCommand::Cycle, textbook, chain);
        NetworkState korvel = c.start;
        Trace own;
        Cycle(
            korvel, [](int) {}, own);
        NetworkState forwarded = c.start;
        FeedForward(forwarded);
        const Worked w = WorkTextbook(forwarded);
        const std::vector<TraceEntry>& e = chain.Entries();
        ASSERT_EQ(e.size(), 6u + 3u + 30u);  // forward pass, error graph, back-propagation
        for (std::size_t i = 0; i < 9; ++i) {
            EXPECT_EQ(e[i].step, own.Entries()[i].step) << i;
            EXPECT_EQ(Bits(e[i].value), Bits(own.Entries()[i].value)) << e[i].step->name;
        }
        for (std::size_t i = 9; i < e.size(); ++i) {
            EXPECT_TRUE(IsTextbookStep(*e[i].step)) << i;
            EXPECT_EQ(Bits(e[i].value), Bits(WorkedLine(e[i], w)))
                << i << " " << e[i].step->name << " " << e[i].step->link << ": " << e[i].value << " vs "
                << WorkedLine(e[i], w);
        }
        // The record after it holds what the chain stored.
        NetworkState expected = forwarded;
        expected.OutError = w.d5;
        const reference::Node* nodes[] = {&reference::kOutput5, &reference::kHidden3, &reference::kHidden4};
        std::size_t k = 0;
        for (const reference::Node* node : nodes) {
            for (const reference::Link& l : node->links) {
                expected.*l.weight = w.weight[k];
                expected.*l.oldDelta = w.change[k];
                ++k;
            }
        }
        EXPECT_EQ(reference::FirstMismatch(textbook, expected), "");
        // and the values read for the trace's notes are the chain's
        const TextbookBackPropValues values = TextbookBackProp(forwarded);
        for (std::size_t i = 0; i < 9; ++i) {
            EXPECT_EQ(Bits(values.links[i].change), Bits(w.change[i])) << i;
            EXPECT_EQ(Bits(values.links[i].weight), Bits(w.weight[i])) << i;
        }
    }
}

// The chain worked by hand, on values whose every product is exact.
TEST(TextbookChain, ABackPropWorkedByHand) {
    NetworkState n = ByHand();
    const float w1 = n.Weight1;
    Trace trace;
    WorkCommand(StepRule::Textbook, NetworkCommand::BackProp, n, trace);
    const std::vector<TraceEntry>& e = trace.Entries();
    ASSERT_EQ(e.size(), 30u);
    struct Line {
        std::size_t at;
        const char* name;
        float value;
    };
    const Line lines[] = {
        {0, "OutError", 0.125f},            // (1 − ½)·½·(1 − ½)
        {1, "ErrorTop", 0.0625f},           // ½·½·0.125·2: w₅₃ = 2 before its change
        {2, "ErrorBot", -0.0234375f},       // ¼·¾·0.125·(−1)
        {3, "delta", 0.15625f},             // Δw₅₃ = ½·0.125·½ + ½·¼
        {4, "Weight5", 2.15625f},           // 2 + 0.15625
        {5, "OldDelta5", 0.15625f},         // the whole Δw₅₃ is kept
        {12, "delta", 0.03125f},            // Δw₃₁ = ½·0.0625·1 + ½·0
        {15, "delta", 0.0f},                // Δw₃₂: x₂ = 0
        {29, "OldDeltaBW4", -0.01171875f},  // ½·(−0.0234375)·1
    };
    for (const Line& l : lines) {
        EXPECT_EQ(e[l.at].step->name, l.name) << l.at;
        EXPECT_EQ(e[l.at].value, l.value) << l.at << " " << l.name;
    }
    EXPECT_EQ(n.OutError, 0.125f);
    EXPECT_EQ(n.Weight5, 2.15625f);
    EXPECT_EQ(n.OldDelta5, 0.15625f);
    EXPECT_EQ(n.Weight1, w1 + 0.03125f);
    EXPECT_EQ(n.Output5, 0.5f);  // a BackProp runs no forward pass
}

// A walk of the training set is no step of one row: no rule works it.
TEST(TextbookChain, OnlyAStepOfOneRowIsWorkedByARule) {
    NetworkState n;
    Trace trace;
    EXPECT_THROW(WorkCommand(StepRule::Textbook, NetworkCommand::NextRow, n, trace), ERangeError);
    EXPECT_THROW(WorkCommand(StepRule::Korvel, NetworkCommand::Train, n, trace), ERangeError);
    EXPECT_TRUE(trace.Entries().empty());
    for (const NetworkCommandRow& row : StepCommands()) EXPECT_TRUE(IsStepCommand(row.value)) << row.word;
}

// A store that raises ends the chain there, with what was stored before it
// kept, as Korvel's BackProp does.
TEST(TextbookChain, AStoreThatRaisesEndsItThere) {
    NetworkState n;
    FeedForward(n);
    n.Weight5 = 3e38f;
    n.OldDelta5 = 3e38f;
    n.Momentum = 1.0f;
    Trace trace;
    EXPECT_THROW(WorkCommand(StepRule::Textbook, NetworkCommand::BackProp, n, trace), EOverflow);
    ASSERT_EQ(trace.Entries().size(), 5u);  // three δ, Δw₅₃, then w₅₃ raised
    EXPECT_EQ(trace.Entries().back().step->name, "Weight5");
    EXPECT_EQ(trace.Entries().back().error, "Floating point overflow");
    EXPECT_EQ(n.Weight5, 3e38f);
    EXPECT_EQ(n.OutError, trace.Entries()[0].value);
}

}  // namespace
}  // namespace korvel
