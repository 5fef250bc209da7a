#include "engine/Textbook.h"

#include <cstddef>

#include "engine/Checked.h"
#include "engine/Errors.h"
#include "engine/NetworkFields.h"
#include "engine/StateBefore.h"
#include "engine/Topology.h"
#include "engine/TraceRecorder.h"
#include "engine/Training.h"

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

// A node's three links, from the state before the step and the node's δ:
// the values of the textbook's own chain, and beside them η·δ·x, which is
// Korvel's delta line worked with the textbook's δ.
void ChangeLinks(const NetworkState& before, int first, float error, TextbookBackPropValues& out) {
    for (int i = first; i < first + 3; ++i) {
        const TopologyLink& l = kLinks[i];
        TextbookLink& link = out.links[i];
        const Wide fresh = (Wide)before.LearningRate * error * (before.*l.source);
        link.delta = Store(out, fresh);
        // Δw(t) = η·δ·x + α·Δw(t−1) and w + Δw(t), as the chain's lines store
        // them: the change is made first, since the weight adds it.
        const float change = Store(out, fresh + (Wide)before.Momentum * (before.*l.oldDelta));
        link.weight = Store(out, (Wide)(before.*l.weight) + change);
        link.change = change;
    }
}

}  // namespace

namespace {

// The chain's lines. The error terms come first, as a course works them:
// all three before any weight moves, so each reads the old weights. They
// are one part of a form ("Error terms"), each of its own node.
constexpr TraceStep kChainOutError{"OutError",
                                   "Error terms",
                                   "",
                                   TraceKind::ErrorTerm,
                                   "(ExpectedOutput − Output5) × Output5 × (1 − Output5)",
                                   {"ExpectedOutput", "Output5"},
                                   "",
                                   StepId::ErrorTerm,
                                   5};
#define KORVEL_CHAIN_HIDDEN(name, node, O, W)                                                                       \
    TraceStep {                                                                                                     \
        name, "Error terms", "", TraceKind::ErrorTerm, #O " × (1 − " #O ") × OutError × " #W, {#O, "OutError", #W}, \
            #W " as it was before the step", StepId::ErrorTerm, node                                                \
    }
constexpr TraceStep kChainErrorTop = KORVEL_CHAIN_HIDDEN("ErrorTop", 3, Output3, Weight5);
constexpr TraceStep kChainErrorBot = KORVEL_CHAIN_HIDDEN("ErrorBot", 4, Output4, Weight6);
#undef KORVEL_CHAIN_HIDDEN

struct ChainLinkSteps {
    TraceStep change, weight, kept;
};
// A link's three lines: the whole change, the weight, and the change kept
// for the next step's momentum (a copy).
#define KORVEL_CHAIN_LINK(node, W, OD, error, source)                                                            \
    ChainLinkSteps {                                                                                             \
        {"delta",                                                                                                \
         "Node " #node,                                                                                          \
         #W,                                                                                                     \
         TraceKind::Delta,                                                                                       \
         "LearningRate × " error " × " #source " + Momentum × " #OD,                                             \
         {"LearningRate", error, #source, "Momentum", #OD},                                                      \
         "",                                                                                                     \
         StepId::Delta,                                                                                          \
         node,                                                                                                   \
         LinkNamed(#W)},                                                                                         \
            {#W,   "Node " #node, #W, TraceKind::WeightChange, #W " + delta", {#W, "delta"}, "", StepId::Weight, \
             node, LinkNamed(#W)},                                                                               \
        {                                                                                                        \
#OD, "Node " #node, #W, TraceKind::OldDelta, "delta",                                                \
                {"delta" }, "kept whole, momentum share and all", StepId::OldDelta, node, LinkNamed(#W)          \
        }                                                                                                        \
    }
// In the order of kLinks.
constexpr ChainLinkSteps kChainLinks[9] = {
    KORVEL_CHAIN_LINK(5, Weight5, OldDelta5, "OutError", Output3),
    KORVEL_CHAIN_LINK(5, Weight6, OldDelta6, "OutError", Output4),
    KORVEL_CHAIN_LINK(5, BiasWeight5, OldDeltaBW5, "OutError", BiasInput),
    KORVEL_CHAIN_LINK(3, Weight1, OldDelta1, "ErrorTop", Input1),
    KORVEL_CHAIN_LINK(3, Weight2, OldDelta2, "ErrorTop", Input2),
    KORVEL_CHAIN_LINK(3, BiasWeight3, OldDeltaBW3, "ErrorTop", BiasInput),
    KORVEL_CHAIN_LINK(4, Weight3, OldDelta3, "ErrorBot", Input1),
    KORVEL_CHAIN_LINK(4, Weight4, OldDelta4, "ErrorBot", Input2),
    KORVEL_CHAIN_LINK(4, BiasWeight4, OldDeltaBW4, "ErrorBot", BiasInput),
};
#undef KORVEL_CHAIN_LINK

}  // namespace

void TextbookBackProp(NetworkState& net, Trace& trace) {
    TraceRecorder record(trace);
    // output node error term, from the outputs of the forward pass
    net.OutError = record.Store(kChainOutError, ((Wide)net.ExpectedOutput - net.Output5) * Slope(net.Output5),
                                net.ExpectedOutput, net.Output5);
    const float d5 = net.OutError;
    // hidden error terms, back through the output weights as they still are
    const float d3 = record.Store(kChainErrorTop, Slope(net.Output3) * d5 * net.Weight5, net.Output3, d5, net.Weight5);
    const float d4 = record.Store(kChainErrorBot, Slope(net.Output4) * d5 * net.Weight6, net.Output4, d5, net.Weight6);
    const float errors[3] = {d5, d3, d4};
    for (int i = 0; i < 9; ++i) {
        const TopologyLink& l = kLinks[i];
        const ChainLinkSteps& steps = kChainLinks[i];
        const float error = errors[i / 3];
        const float x = net.*l.source;
        const float previous = net.*l.oldDelta;
        // Δw(t) = η·δ·x + α·Δw(t−1), wide, one store
        const float change =
            record.Store(steps.change, (Wide)net.LearningRate * error * x + (Wide)net.Momentum * previous,
                         net.LearningRate, error, x, net.Momentum, previous);
        const float old = net.*l.weight;
        net.*l.weight = record.Store(steps.weight, (Wide)old + change, old, change);
        net.*l.oldDelta = record.Assign(steps.kept, change, change);
    }
}

bool IsTextbookStep(const TraceStep& step) {
    if (&step == &kChainOutError || &step == &kChainErrorTop || &step == &kChainErrorBot) return true;
    for (const ChainLinkSteps& l : kChainLinks) {
        if (&step == &l.change || &step == &l.weight || &step == &l.kept) return true;
    }
    return false;
}

bool IsStepCommand(NetworkCommand command) {
    for (const NetworkCommandRow& row : StepCommands()) {
        if (row.value == command) return true;
    }
    return false;
}

void WorkCommand(StepRule rule, NetworkCommand command, NetworkState& net, Trace& trace) {
    if (!IsStepCommand(command)) throw ERangeError();  // a walk of the set needs the set
    if (rule == StepRule::Korvel) {
        CommandRow(command).run(net, nullptr, trace);
        return;
    }
    if (command != NetworkCommand::BackProp) FeedForward(net, trace);
    if (command == NetworkCommand::Cycle) CycleErrorPoint(net, trace);
    if (command != NetworkCommand::Forward) TextbookBackProp(net, trace);
}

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
    // The chain stores a link's change before the weight that adds it.
    const int offset = step.id == StepId::Delta      ? 0
                       : step.id == StepId::OldDelta ? 1
                       : step.id == StepId::Weight   ? 2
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
    return within % 3 == 0 ? link.delta : within % 3 == 1 ? link.change : link.weight;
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
