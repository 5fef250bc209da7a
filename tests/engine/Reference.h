#pragma once

// A second, independent derivation of the network arithmetic for the tests to
// compare against bit for bit. It is written differently from the engine on
// purpose: nodes and links are tables walked by loops, the rounding is its own
// helper, and every wide step is spelled out one operation at a time, so a
// slip in the engine's order of operations or precision shows as a mismatch.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "engine/Errors.h"
#include "engine/Network.h"

namespace korvel::reference {

using Field = float NetworkState::*;

struct NamedField {
    const char* name;
    Field field;
};

#define KORVEL_REF_FIELD(f) \
    NamedField { #f, &NetworkState::f }
inline constexpr NamedField kFields[] = {
    KORVEL_REF_FIELD(Weight1),      KORVEL_REF_FIELD(Weight2),        KORVEL_REF_FIELD(Weight3),
    KORVEL_REF_FIELD(Weight4),      KORVEL_REF_FIELD(Weight5),        KORVEL_REF_FIELD(Weight6),
    KORVEL_REF_FIELD(BiasWeight3),  KORVEL_REF_FIELD(BiasWeight4),    KORVEL_REF_FIELD(BiasWeight5),
    KORVEL_REF_FIELD(Output3),      KORVEL_REF_FIELD(Output4),        KORVEL_REF_FIELD(Output5),
    KORVEL_REF_FIELD(Input1),       KORVEL_REF_FIELD(Input2),         KORVEL_REF_FIELD(BiasInput),
    KORVEL_REF_FIELD(LearningRate), KORVEL_REF_FIELD(ExpectedOutput), KORVEL_REF_FIELD(OutError),
    KORVEL_REF_FIELD(Momentum),     KORVEL_REF_FIELD(OldDelta1),      KORVEL_REF_FIELD(OldDelta2),
    KORVEL_REF_FIELD(OldDelta3),    KORVEL_REF_FIELD(OldDelta4),      KORVEL_REF_FIELD(OldDelta5),
    KORVEL_REF_FIELD(OldDelta6),    KORVEL_REF_FIELD(OldDeltaBW3),    KORVEL_REF_FIELD(OldDeltaBW4),
    KORVEL_REF_FIELD(OldDeltaBW5),
};
#undef KORVEL_REF_FIELD

inline std::uint32_t Bits(float value) { return std::bit_cast<std::uint32_t>(value); }

// The first field whose bit pattern differs, as a readable line; empty when
// the two states are identical.
inline std::string FirstMismatch(const NetworkState& actual, const NetworkState& expected) {
    for (const NamedField& f : kFields) {
        const float a = actual.*f.field;
        const float e = expected.*f.field;
        if (Bits(a) != Bits(e)) {
            char line[200];
            std::snprintf(line, sizeof line, "%s is %.9g (0x%08x), expected %.9g (0x%08x)", f.name, a, Bits(a), e,
                          Bits(e));
            return line;
        }
    }
    return {};
}

// The names of the fields whose bit patterns differ between two states, comma-separated.
inline std::string ChangedFields(const NetworkState& before, const NetworkState& after) {
    std::string names;
    for (const NamedField& f : kFields) {
        if (Bits(before.*f.field) != Bits(after.*f.field)) {
            names += names.empty() ? "" : ",";
            names += f.name;
        }
    }
    return names;
}

// Rounding to single through a volatile float, so no wider value can survive.
inline float Single(Wide value) {
    if (IsNaN(value)) {
        throw EInvalidOp();
    }
    volatile float stored = ToSingle(value);
    const float result = stored;
    if (std::isinf(result)) {
        throw EOverflow();
    }
    return result;
}

inline float Sigmoid(float x) {
    if (std::isnan(x)) return 0.0f;
    if (x > 80.0f) return 1.0f;
    if (x < -80.0f) return 0.0f;
    const double e = std::exp(-static_cast<double>(x));
    const float f = Single(e);
    const Wide denominator = Wide(1) + static_cast<Wide>(f);
    return Single(Wide(1) / denominator);
}

inline Wide Derivative(float x) {
    const Wide s = Sigmoid(x);
    const Wide complement = Wide(1) - s;
    return s * complement;
}

// sum of three products, each product and each partial sum wide, left to right
inline float NodeSum(float a, float wa, float b, float wb, float c, float wc) {
    const Wide pa = static_cast<Wide>(a) * static_cast<Wide>(wa);
    const Wide pb = static_cast<Wide>(b) * static_cast<Wide>(wb);
    const Wide pc = static_cast<Wide>(c) * static_cast<Wide>(wc);
    Wide total = pa;
    total = total + pb;
    total = total + pc;
    return Single(total);
}

struct Link {
    Field weight;
    Field oldDelta;
    Field source;
};

struct Node {
    Field output;  // its output and the two sources feeding it
    Link links[3];
};

inline constexpr Node kHidden3{&NetworkState::Output3,
                               {{&NetworkState::Weight1, &NetworkState::OldDelta1, &NetworkState::Input1},
                                {&NetworkState::Weight2, &NetworkState::OldDelta2, &NetworkState::Input2},
                                {&NetworkState::BiasWeight3, &NetworkState::OldDeltaBW3, &NetworkState::BiasInput}}};
inline constexpr Node kHidden4{&NetworkState::Output4,
                               {{&NetworkState::Weight3, &NetworkState::OldDelta3, &NetworkState::Input1},
                                {&NetworkState::Weight4, &NetworkState::OldDelta4, &NetworkState::Input2},
                                {&NetworkState::BiasWeight4, &NetworkState::OldDeltaBW4, &NetworkState::BiasInput}}};
inline constexpr Node kOutput5{&NetworkState::Output5,
                               {{&NetworkState::Weight5, &NetworkState::OldDelta5, &NetworkState::Output3},
                                {&NetworkState::Weight6, &NetworkState::OldDelta6, &NetworkState::Output4},
                                {&NetworkState::BiasWeight5, &NetworkState::OldDeltaBW5, &NetworkState::BiasInput}}};

inline float NodeSum(const NetworkState& n, const Node& node) {
    const Link* l = node.links;
    return NodeSum(n.*l[0].source, n.*l[0].weight, n.*l[1].source, n.*l[1].weight, n.*l[2].source, n.*l[2].weight);
}

inline void FeedForward(NetworkState& n) {
    for (const Node* node : {&kHidden3, &kHidden4, &kOutput5}) {
        n.*node->output = Sigmoid(NodeSum(n, *node));
    }
}

inline void ChangeWeights(NetworkState& n, const Node& node, float error) {
    for (const Link& l : node.links) {
        Wide wide = static_cast<Wide>(n.LearningRate) * static_cast<Wide>(error);
        wide = wide * static_cast<Wide>(n.*l.source);
        const float delta = Single(wide);
        Wide sum = static_cast<Wide>(n.*l.oldDelta) * static_cast<Wide>(n.Momentum);
        sum = sum + static_cast<Wide>(delta);
        sum = sum + static_cast<Wide>(n.*l.weight);
        n.*l.weight = Single(sum);
        n.*l.oldDelta = delta;
    }
}

inline float HiddenError(const NetworkState& n, const Node& node, float outgoingWeight) {
    Wide wide = Derivative(NodeSum(n, node));
    wide = wide * static_cast<Wide>(n.OutError);
    wide = wide * static_cast<Wide>(outgoingWeight);
    return Single(wide);
}

inline void BackProp(NetworkState& n) {
    const Wide difference = static_cast<Wide>(n.ExpectedOutput) - static_cast<Wide>(n.Output5);
    n.OutError = Single(Derivative(NodeSum(n, kOutput5)) * difference);
    ChangeWeights(n, kOutput5, n.OutError);
    ChangeWeights(n, kHidden3, HiddenError(n, kHidden3, n.Weight5));
    ChangeWeights(n, kHidden4, HiddenError(n, kHidden4, n.Weight6));
}

}  // namespace korvel::reference
