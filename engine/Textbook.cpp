#include "engine/Textbook.h"

#include <cstddef>

#include "engine/Checked.h"
#include "engine/Errors.h"
#include "engine/NetworkFields.h"
#include "engine/StateBefore.h"
#include "engine/Topology.h"

// The textbook's step is written out beside the engine rather than made a
// mode of it: the engine's routines stay the one code that trains, and this
// one only answers "what would the course's rule have given here".

namespace korvel {

namespace {

// o(1 − o) of a stored output: the textbook's derivative, wide like Korvel's
// σ′, so the two differ only where the stored output is not σ(net).
Wide Slope(float output) { return (Wide)output * (Wide(1) - output); }

float Store(TextbookBackPropValues& out, Wide wide) {
    const float stored = StoreSingle(wide);
    ++out.stores;
    return stored;
}

// A node's three links, from the state before the step and the node's δ.
// The weight takes the listing's sum, so that the weights differ only where
// the δ did; the change kept is the whole Δw, rounded once to be kept.
void ChangeLinks(const NetworkState& before, int first, float error, TextbookBackPropValues& out) {
    for (int i = first; i < first + 3; ++i) {
        const TopologyLink& l = kLinks[i];
        TextbookLink& link = out.links[i];
        link.delta = Store(out, (Wide)before.LearningRate * error * (before.*l.source));
        const Wide momentumShare = (Wide)(before.*l.oldDelta) * before.Momentum;
        link.weight = Store(out, momentumShare + link.delta + (before.*l.weight));
        link.change = Store(out, link.delta + momentumShare);  // Δw = η·δ·x + α·Δw_prev
    }
}

}  // namespace

TextbookBackPropValues TextbookBackProp(const NetworkState& before) {
    TextbookBackPropValues out;
    for (std::size_t i = 0; i < out.links.size(); ++i) out.links[i].name = kLinks[i].name;
    try {
        // δ₅ = (t − o)·o(1 − o)
        out.OutError = Store(out, ((Wide)before.ExpectedOutput - before.Output5) * Slope(before.Output5));
        ChangeLinks(before, 0, out.OutError, out);
        // δ₃ = h₃(1 − h₃)·δ₅·w₅₃ and δ₄ = h₄(1 − h₄)·δ₅·w₅₄, with the output
        // weights of the forward pass: the state before the step.
        out.ErrorTop = Store(out, Slope(before.Output3) * out.OutError * before.Weight5);
        ChangeLinks(before, 3, out.ErrorTop, out);
        out.ErrorBot = Store(out, Slope(before.Output4) * out.OutError * before.Weight6);
        ChangeLinks(before, 6, out.ErrorBot, out);
    } catch (const Error& error) {
        out.error = error.what();
    }
    return out;
}

float TextbookError(float expected, float output) {
    const Wide difference = (Wide)expected - output;
    return StoreSingle(Wide(0.5) * (difference * difference));
}

float TextbookErrorSum(float expected, float output, float korvelSumSoFar) {
    // The textbook's sum over the same samples is half of Korvel's, exactly:
    // halving is exact in binary, so it commutes with every rounding.
    const Wide difference = (Wide)expected - output;
    return StoreSingle(Wide(0.5) * (difference * difference) + Wide(0.5) * korvelSumSoFar);
}

namespace {

using Entries = std::vector<TraceEntry>;

bool IsBackPropStep(const TraceStep& step) {
    switch (step.id) {
        case StepId::Net:
        case StepId::ErrorTerm:
        case StepId::Delta:
        case StepId::Weight:
        case StepId::OldDelta:
            return true;
        default:
            return false;
    }
}

// BackProp's first store: the output node's net input, summed again.
bool StartsBackProp(const TraceStep& step) {
    return step.id == StepId::Net && step.node == NodeOf(Node::Output5).number;
}

constexpr std::size_t kBackPropEntries = 33;  // 3 net inputs, 3 error terms, 9 links of 3

// Where in the textbook's order of stores a BackProp entry's value is made;
// -1 for an entry the textbook has no value of (the recomputed net inputs).
// Each working node makes its δ, then its three links' three stores.
int TextbookPosition(const TraceStep& step) {
    const auto firstOf = [](int nodeNumber) {
        for (std::size_t n = 0; n < kWorkingNodes.size(); ++n) {
            if (NodeOf(kWorkingNodes[n]).number == nodeNumber) return static_cast<int>(n * 10);
        }
        return -1;
    };
    if (step.id == StepId::ErrorTerm) return firstOf(step.node);
    const int offset = step.id == StepId::Delta      ? 0
                       : step.id == StepId::Weight   ? 1
                       : step.id == StepId::OldDelta ? 2
                                                     : -1;
    if (offset < 0 || step.linkIndex >= kLinkCount) return -1;
    const int i = static_cast<int>(step.linkIndex);
    return 1 + (i / 3) * 10 + (i % 3) * 3 + offset;
}

std::optional<float> ValueAt(const TextbookBackPropValues& values, int position) {
    if (position < 0 || position >= values.stores) return std::nullopt;
    if (position == 0) return values.OutError;
    if (position == 10) return values.ErrorTop;
    if (position == 20) return values.ErrorBot;
    const int node = position / 10;
    const int within = position % 10 - 1;
    const TextbookLink& link = values.links[node * 3 + within / 3];
    return within % 3 == 0 ? link.delta : within % 3 == 1 ? link.weight : link.change;
}

// The textbook's values of one BackProp's entries, from `begin`; returns the
// end of the BackProp's entries.
std::size_t BackPropValues(const Entries& entries, std::size_t begin, std::vector<std::optional<float>>& values,
                           std::vector<std::string>& raised) {
    std::size_t end = begin + 1;
    while (end < entries.size() && end - begin < kBackPropEntries && IsBackPropStep(*entries[end].step) &&
           !StartsBackProp(*entries[end].step)) {
        ++end;
    }
    const NetworkState before = StateBeforeOf(std::span(entries).subspan(begin, end - begin)).state;
    const TextbookBackPropValues textbook = TextbookBackProp(before);
    for (std::size_t i = begin; i < end; ++i) {
        const int position = TextbookPosition(*entries[i].step);
        values[i] = ValueAt(textbook, position);
        // The store that raised is the one after those made.
        if (!textbook.error.empty() && position == textbook.stores && entries[i].error.empty()) {
            raised[i] = textbook.error;
        }
    }
    return end;
}

template <class Function>
std::optional<float> Unless(Function f, std::string& raised) {
    try {
        return f();
    } catch (const Error& error) {
        raised = error.what();
        return std::nullopt;
    }
}

float Operand(const TraceEntry& e, std::size_t i) { return static_cast<float>(e.operands[i].value); }

}  // namespace

std::vector<std::optional<float>> TextbookValues(const Trace& trace, std::vector<std::string>* raised) {
    const Entries& entries = trace.Entries();
    std::vector<std::optional<float>> values(entries.size());
    std::vector<std::string> errors(entries.size());
    std::size_t i = 0;
    while (i < entries.size()) {
        const TraceEntry& e = entries[i];
        const TraceStep& step = *e.step;
        if (StartsBackProp(step)) {
            i = BackPropValues(entries, i, values, errors);
            continue;
        }
        std::string error;
        if (step.id == StepId::SquaredError && e.operands.size() == 2) {
            values[i] = Unless([&] { return TextbookError(Operand(e, 0), Operand(e, 1)); }, error);
        } else if (step.id == StepId::ErrorSum && e.operands.size() == 3) {
            values[i] = Unless([&] { return TextbookErrorSum(Operand(e, 0), Operand(e, 1), Operand(e, 2)); }, error);
        }
        if (e.error.empty()) errors[i] = std::move(error);
        ++i;
    }
    if (raised != nullptr) *raised = std::move(errors);
    return values;
}

}  // namespace korvel
