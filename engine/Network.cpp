#include "engine/Network.h"

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/Checked.h"
#include "engine/Errors.h"
#include "engine/Topology.h"
#include "engine/Trace.h"
#include "engine/TraceRecorder.h"

// Every named value is rounded to single where it is assigned, through
// StoreSingle; everything between two stores is carried in extended precision.
// Each expression is therefore written with its first operand cast to Wide,
// because a float*float product would otherwise be rounded to float on the
// spot.

namespace korvel {

namespace {

// A training step takes the sigmoid of the same three sums twice: the forward
// pass for the outputs, back-propagation for the derivatives. The last three
// results are remembered so each exponential is paid for once. The function
// is pure, so a remembered result is the value a fresh evaluation would give;
// keys are bit patterns, so +0 and -0 are told apart (harmlessly).
struct SigmoidMemo {
    std::uint32_t key[3] = {0, 0, 0};
    float value[3] = {0.5f, 0.5f, 0.5f};  // sigmoid(+0), the value of the key 0
    unsigned next = 0;
};
thread_local SigmoidMemo memo;

// Out of line on purpose: inlined, the call to exp makes the compiler spill
// every extended value its caller holds on the x87 stack around it.
[[gnu::noinline]] float EvaluateSigmoid(float x) {
    // The exponential is taken in double, then rounded to single like any stored value.
    const float f = StoreSingle(std::exp(-static_cast<double>(x)));
    return StoreSingle(Wide(1) / (Wide(1) + f));
}

}  // namespace

float sigmoid(float x) {
    if (x > 80.0f) {
        return 1.0f;
    }
    // A not-a-number fails both comparisons, so it is sent to 0 explicitly.
    if (x < -80.0f || std::isnan(x)) {
        return 0.0f;
    }
    const auto key = std::bit_cast<std::uint32_t>(x);
    for (int i = 0; i < 3; ++i) {
        if (memo.key[i] == key) {
            return memo.value[i];
        }
    }
    const float result = EvaluateSigmoid(x);
    memo.key[memo.next] = key;
    memo.value[memo.next] = result;
    memo.next = memo.next == 2 ? 0 : memo.next + 1;
    return result;
}

Wide DrvSigmoid(float x) {
    // The routine is pure, so one evaluation gives the same s for both factors.
    const float s = sigmoid(x);
    return (Wide)s * (Wide(1) - s);  // wide: the caller rounds what it makes of it
}

namespace {

// What each store of the two routines is, for a trace: one row per store, in
// the routines' order. The names are the listings' names.
constexpr std::string_view kNetSum3 = "Input1 × Weight1 + Input2 × Weight2 + BiasInput × BiasWeight3";
constexpr std::string_view kNetSum4 = "Input1 × Weight3 + Input2 × Weight4 + BiasInput × BiasWeight4";
constexpr std::string_view kNetSum5 = "Output3 × Weight5 + Output4 × Weight6 + BiasInput × BiasWeight5";
#define KORVEL_SUM3_OPERANDS \
    { "Input1", "Weight1", "Input2", "Weight2", "BiasInput", "BiasWeight3" }
#define KORVEL_SUM4_OPERANDS \
    { "Input1", "Weight3", "Input2", "Weight4", "BiasInput", "BiasWeight4" }
#define KORVEL_SUM5_OPERANDS \
    { "Output3", "Weight5", "Output4", "Weight6", "BiasInput", "BiasWeight5" }

constexpr TraceStep kSum3{"sum", "Node 3", "", TraceKind::NetInput, kNetSum3, KORVEL_SUM3_OPERANDS, "", StepId::Sum, 3};
constexpr TraceStep kOutput3{"Output3", "Node 3",       "", TraceKind::Output, "sigmoid(sum)", {"sum"},
                             "",        StepId::Output, 3};
constexpr TraceStep kSum4{"sum", "Node 4", "", TraceKind::NetInput, kNetSum4, KORVEL_SUM4_OPERANDS, "", StepId::Sum, 4};
constexpr TraceStep kOutput4{"Output4", "Node 4",       "", TraceKind::Output, "sigmoid(sum)", {"sum"},
                             "",        StepId::Output, 4};
constexpr TraceStep kSum5{"sum", "Node 5", "", TraceKind::NetInput, kNetSum5, KORVEL_SUM5_OPERANDS, "", StepId::Sum, 5};
constexpr TraceStep kOutput5{"Output5", "Node 5",       "", TraceKind::Output, "sigmoid(sum)", {"sum"},
                             "",        StepId::Output, 5};

constexpr TraceStep kNet5{"net",
                          "Node 5",
                          "",
                          TraceKind::NetInput,
                          kNetSum5,
                          KORVEL_SUM5_OPERANDS,
                          "BackProp runs no forward pass: these are the outputs the last one left",
                          StepId::Net,
                          5};
constexpr TraceStep kOutError{"OutError",
                              "Node 5",
                              "",
                              TraceKind::ErrorTerm,
                              "DrvSigmoid(net) × (ExpectedOutput − Output5)",
                              {"DrvSigmoid(net)", "ExpectedOutput", "Output5"},
                              "DrvSigmoid(net) = sigmoid(net) × (1 − sigmoid(net)) is not rounded to a single",
                              StepId::ErrorTerm,
                              5};
constexpr TraceStep kNet3{"net", "Node 3", "", TraceKind::NetInput, kNetSum3, KORVEL_SUM3_OPERANDS, "", StepId::Net, 3};
// A hidden node's error term, back through its link to the output node.
#define KORVEL_HIDDEN_ERROR(name, node, number, W)                                                                     \
    TraceStep {                                                                                                        \
        name, node, "", TraceKind::ErrorTerm, "DrvSigmoid(net) × OutError × " #W, {"DrvSigmoid(net)", "OutError", #W}, \
            "uses " #W " as just changed above, not the " #W " of the forward pass", StepId::ErrorTerm, number         \
    }
constexpr TraceStep kErrorTop = KORVEL_HIDDEN_ERROR("ErrorTop", "Node 3", 3, Weight5);
constexpr TraceStep kNet4{"net", "Node 4", "", TraceKind::NetInput, kNetSum4, KORVEL_SUM4_OPERANDS, "", StepId::Net, 4};
constexpr TraceStep kErrorBot = KORVEL_HIDDEN_ERROR("ErrorBot", "Node 4", 4, Weight6);
#undef KORVEL_HIDDEN_ERROR
#undef KORVEL_SUM3_OPERANDS
#undef KORVEL_SUM4_OPERANDS
#undef KORVEL_SUM5_OPERANDS

// One link of a node: the weight, the value it carries into the node, the
// previous change kept for its momentum, and the three stores of its change.
using Field = float NetworkState::*;
struct LinkSteps {
    TraceStep delta, weight, oldDelta;
};
struct Link {
    Field source, weight, oldDelta;
    LinkSteps steps;
};
// A node's three links, in the order its net input adds them up and
// BackProp changes them.
using NodeLinks = std::array<Link, 3>;

// Each link is named once here; the routines below read its operands, and
// the trace its names, from the same row.
#define KORVEL_LINK(node, W, OD, error, source)                     \
    Link {                                                          \
        &NetworkState::source, &NetworkState::W, &NetworkState::OD, \
            LinkSteps{                                              \
                {"delta",                                           \
                 "Node " #node,                                     \
                 #W,                                                \
                 TraceKind::Delta,                                  \
                 "LearningRate × " error " × " #source,             \
                 {"LearningRate", error, #source},                  \
                 "",                                                \
                 StepId::Delta,                                     \
                 node,                                              \
                 LinkNamed(#W)},                                    \
                {#W,                                                \
                 "Node " #node,                                     \
                 #W,                                                \
                 TraceKind::WeightChange,                           \
                 #OD " × Momentum + delta + " #W,                   \
                 {#OD, "Momentum", "delta", #W},                    \
                 "",                                                \
                 StepId::Weight,                                    \
                 node,                                              \
                 LinkNamed(#W)},                                    \
                {#OD,                                               \
                 "Node " #node,                                     \
                 #W,                                                \
                 TraceKind::OldDelta,                               \
                 "delta",                                           \
                 {"delta"},                                         \
                 "",                                                \
                 StepId::OldDelta,                                  \
                 node,                                              \
                 LinkNamed(#W)},                                    \
            },                                                      \
    }
constexpr NodeLinks kNode3Links{
    KORVEL_LINK(3, Weight1, OldDelta1, "ErrorTop", Input1),
    KORVEL_LINK(3, Weight2, OldDelta2, "ErrorTop", Input2),
    KORVEL_LINK(3, BiasWeight3, OldDeltaBW3, "ErrorTop", BiasInput),
};
constexpr NodeLinks kNode4Links{
    KORVEL_LINK(4, Weight3, OldDelta3, "ErrorBot", Input1),
    KORVEL_LINK(4, Weight4, OldDelta4, "ErrorBot", Input2),
    KORVEL_LINK(4, BiasWeight4, OldDeltaBW4, "ErrorBot", BiasInput),
};
constexpr NodeLinks kNode5Links{
    KORVEL_LINK(5, Weight5, OldDelta5, "OutError", Output3),
    KORVEL_LINK(5, Weight6, OldDelta6, "OutError", Output4),
    KORVEL_LINK(5, BiasWeight5, OldDeltaBW5, "OutError", BiasInput),
};
#undef KORVEL_LINK

// The rows above spell out their names for the trace's formulas; they must
// be the links of the one table, in its order.
constexpr bool SameLinks(const NodeLinks& links, Node to) {
    const auto into = LinksInto(to);
    for (std::size_t i = 0; i < links.size(); ++i) {
        const TopologyLink& l = kLinks[into[i]];
        if (links[i].source != l.source || links[i].weight != l.weight || links[i].oldDelta != l.oldDelta ||
            links[i].steps.weight.name != l.name || links[i].steps.oldDelta.name != l.oldDeltaName ||
            links[i].steps.delta.link != l.name || links[i].steps.delta.linkIndex != into[i] ||
            links[i].steps.delta.node != NodeOf(to).number) {
            return false;
        }
    }
    return true;
}
static_assert(SameLinks(kNode5Links, Node::Output5) && SameLinks(kNode3Links, Node::Hidden3) &&
              SameLinks(kNode4Links, Node::Hidden4));

// A node's net input: the three products and their sums wide, left to right,
// rounded once.
template <class Recorder>
float NetInput(const NetworkState& net, Recorder& record, const TraceStep& step, const NodeLinks& links) {
    const float s0 = net.*links[0].source, w0 = net.*links[0].weight;
    const float s1 = net.*links[1].source, w1 = net.*links[1].weight;
    const float s2 = net.*links[2].source, w2 = net.*links[2].weight;
    return record.Store(step, (Wide)s0 * w0 + (Wide)s1 * w1 + (Wide)s2 * w2, s0, w0, s1, w1, s2, w2);
}

template <class Recorder>
void FeedForwardSteps(NetworkState& net, Recorder& record) {
    // first hidden node
    float sum = NetInput(net, record, kSum3, kNode3Links);
    net.Output3 = record.Assign(kOutput3, sigmoid(sum), sum);

    // second hidden node
    sum = NetInput(net, record, kSum4, kNode4Links);
    net.Output4 = record.Assign(kOutput4, sigmoid(sum), sum);

    // output node, from the hidden outputs just computed
    sum = NetInput(net, record, kSum5, kNode5Links);
    net.Output5 = record.Assign(kOutput5, sigmoid(sum), sum);
}

// Each weight change has one form: delta = rate * error * source; the weight
// takes the momentum share of its previous change, the new delta and its own
// value, added in that order; the previous change becomes the bare delta.
// A failing store leaves everything assigned before it as it is.
template <class Recorder>
void ChangeLink(NetworkState& net, Recorder& record, const Link& link, float error) {
    const float source = net.*link.source;
    const float delta =
        record.Store(link.steps.delta, (Wide)net.LearningRate * error * source, net.LearningRate, error, source);
    float& weight = net.*link.weight;
    float& oldDelta = net.*link.oldDelta;
    weight = record.Store(link.steps.weight, (Wide)oldDelta * net.Momentum + delta + weight, oldDelta, net.Momentum,
                          delta, weight);
    oldDelta = record.Assign(link.steps.oldDelta, delta, delta);
}

template <class Recorder>
void ChangeLinks(NetworkState& net, Recorder& record, const NodeLinks& links, float error) {
    for (const Link& link : links) ChangeLink(net, record, link, error);
}

template <class Recorder>
void BackPropSteps(NetworkState& net, Recorder& record) {
    // output node error term, from the outputs the last forward pass left
    float netInput = NetInput(net, record, kNet5, kNode5Links);
    Wide slope = DrvSigmoid(netInput);  // wide, as the product below takes it
    net.OutError = record.Store(kOutError, slope * ((Wide)net.ExpectedOutput - net.Output5), slope, net.ExpectedOutput,
                                net.Output5);
    // output node: its links from hidden nodes 3 and 4 and from the bias
    ChangeLinks(net, record, kNode5Links, net.OutError);

    // top hidden node error term, back through its output link as just changed
    netInput = NetInput(net, record, kNet3, kNode3Links);
    slope = DrvSigmoid(netInput);
    const float ErrorTop =
        record.Store(kErrorTop, slope * net.OutError * net.Weight5, slope, net.OutError, net.Weight5);
    // top hidden node: its links from inputs 1 and 2 and from the bias
    ChangeLinks(net, record, kNode3Links, ErrorTop);

    // bottom hidden node error term, back through its output link as just changed
    netInput = NetInput(net, record, kNet4, kNode4Links);
    slope = DrvSigmoid(netInput);
    const float ErrorBot =
        record.Store(kErrorBot, slope * net.OutError * net.Weight6, slope, net.OutError, net.Weight6);
    // bottom hidden node: its links from inputs 1 and 2 and from the bias
    ChangeLinks(net, record, kNode4Links, ErrorBot);
}

const NodeLinks* LinksOf(Node node) {
    switch (node) {
        case Node::Hidden3:
            return &kNode3Links;
        case Node::Hidden4:
            return &kNode4Links;
        case Node::Output5:
            return &kNode5Links;
        case Node::Input1:
        case Node::Input2:
        case Node::Bias:
            break;
    }
    return nullptr;
}

}  // namespace

std::optional<float> NetInputOf(const NetworkState& net, Node node) {
    const NodeLinks* links = LinksOf(node);
    if (links == nullptr) return std::nullopt;
    NoTrace none;
    try {
        return NetInput(net, none, kSum5, *links);  // the step names a trace's entry; there is none here
    } catch (const Error&) {
        return std::nullopt;
    }
}

void FeedForward(NetworkState& net) {
    NoTrace none;
    FeedForwardSteps(net, none);
}

void FeedForward(NetworkState& net, Trace& trace) {
    TraceRecorder recorder(trace);
    FeedForwardSteps(net, recorder);
}

void BackProp(NetworkState& net) {
    NoTrace none;
    BackPropSteps(net, none);
}

void BackProp(NetworkState& net, Trace& trace) {
    TraceRecorder recorder(trace);
    BackPropSteps(net, recorder);
}

}  // namespace korvel
