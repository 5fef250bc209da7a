#include "engine/Network.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine/Checked.h"
#include "engine/Trace.h"
#include "engine/TraceRecorder.h"

// Every named value is rounded to single where it is assigned, through
// StoreSingle; everything between two stores is carried in extended precision.
// Each expression is therefore written with its first operand cast to long
// double, because a float*float product would otherwise be rounded to float
// on the spot.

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
    return StoreSingle(1.0L / (1.0L + f));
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

long double DrvSigmoid(float x) {
    // The routine is pure, so one evaluation gives the same s for both factors.
    const float s = sigmoid(x);
    return (long double)s * (1.0L - s);  // wide: the caller rounds what it makes of it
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

constexpr TraceStep kSum3{"sum", "Node 3", "", TraceKind::NetInput, kNetSum3, KORVEL_SUM3_OPERANDS, ""};
constexpr TraceStep kOutput3{"Output3", "Node 3", "", TraceKind::Output, "sigmoid(sum)", {"sum"}, ""};
constexpr TraceStep kSum4{"sum", "Node 4", "", TraceKind::NetInput, kNetSum4, KORVEL_SUM4_OPERANDS, ""};
constexpr TraceStep kOutput4{"Output4", "Node 4", "", TraceKind::Output, "sigmoid(sum)", {"sum"}, ""};
constexpr TraceStep kSum5{"sum", "Node 5", "", TraceKind::NetInput, kNetSum5, KORVEL_SUM5_OPERANDS, ""};
constexpr TraceStep kOutput5{"Output5", "Node 5", "", TraceKind::Output, "sigmoid(sum)", {"sum"}, ""};

constexpr TraceStep kNet5{"net",
                          "Node 5",
                          "",
                          TraceKind::NetInput,
                          kNetSum5,
                          KORVEL_SUM5_OPERANDS,
                          "BackProp runs no forward pass: these are the outputs the last one left"};
constexpr TraceStep kOutError{"OutError",
                              "Node 5",
                              "",
                              TraceKind::ErrorTerm,
                              "DrvSigmoid(net) × (ExpectedOutput − Output5)",
                              {"DrvSigmoid(net)", "ExpectedOutput", "Output5"},
                              "DrvSigmoid(net) = sigmoid(net) × (1 − sigmoid(net)) is not rounded to a single"};
constexpr TraceStep kNet3{"net", "Node 3", "", TraceKind::NetInput, kNetSum3, KORVEL_SUM3_OPERANDS, ""};
constexpr TraceStep kErrorTop{"ErrorTop",
                              "Node 3",
                              "",
                              TraceKind::ErrorTerm,
                              "DrvSigmoid(net) × OutError × Weight5",
                              {"DrvSigmoid(net)", "OutError", "Weight5"},
                              "uses Weight5 as just changed above, not the Weight5 of the forward pass"};
constexpr TraceStep kNet4{"net", "Node 4", "", TraceKind::NetInput, kNetSum4, KORVEL_SUM4_OPERANDS, ""};
constexpr TraceStep kErrorBot{"ErrorBot",
                              "Node 4",
                              "",
                              TraceKind::ErrorTerm,
                              "DrvSigmoid(net) × OutError × Weight6",
                              {"DrvSigmoid(net)", "OutError", "Weight6"},
                              "uses Weight6 as just changed above, not the Weight6 of the forward pass"};
#undef KORVEL_SUM3_OPERANDS
#undef KORVEL_SUM4_OPERANDS
#undef KORVEL_SUM5_OPERANDS

// The three stores of one link's change.
struct LinkSteps {
    TraceStep delta, weight, oldDelta;
};
#define KORVEL_LINK(node, W, OD, error, source)                                                                      \
    LinkSteps {                                                                                                      \
        {"delta", node, #W, TraceKind::Delta, "LearningRate × " error " × " source, {"LearningRate", error, source}, \
         ""},                                                                                                        \
            {#W, node, #W, TraceKind::WeightChange, #OD " × Momentum + delta + " #W, {#OD, "Momentum", "delta", #W}, \
             ""},                                                                                                    \
            {#OD, node, #W, TraceKind::OldDelta, "delta", {"delta"}, ""},                                            \
    }
constexpr LinkSteps kLink5From3 = KORVEL_LINK("Node 5", Weight5, OldDelta5, "OutError", "Output3");
constexpr LinkSteps kLink5From4 = KORVEL_LINK("Node 5", Weight6, OldDelta6, "OutError", "Output4");
constexpr LinkSteps kLink5FromBias = KORVEL_LINK("Node 5", BiasWeight5, OldDeltaBW5, "OutError", "BiasInput");
constexpr LinkSteps kLink3From1 = KORVEL_LINK("Node 3", Weight1, OldDelta1, "ErrorTop", "Input1");
constexpr LinkSteps kLink3From2 = KORVEL_LINK("Node 3", Weight2, OldDelta2, "ErrorTop", "Input2");
constexpr LinkSteps kLink3FromBias = KORVEL_LINK("Node 3", BiasWeight3, OldDeltaBW3, "ErrorTop", "BiasInput");
constexpr LinkSteps kLink4From1 = KORVEL_LINK("Node 4", Weight3, OldDelta3, "ErrorBot", "Input1");
constexpr LinkSteps kLink4From2 = KORVEL_LINK("Node 4", Weight4, OldDelta4, "ErrorBot", "Input2");
constexpr LinkSteps kLink4FromBias = KORVEL_LINK("Node 4", BiasWeight4, OldDeltaBW4, "ErrorBot", "BiasInput");
#undef KORVEL_LINK

template <class Recorder>
void FeedForwardSteps(NetworkState& net, Recorder& record) {
    // first hidden node
    float sum = record.Store(kSum3,
                             (long double)net.Input1 * net.Weight1 + (long double)net.Input2 * net.Weight2 +
                                 (long double)net.BiasInput * net.BiasWeight3,
                             net.Input1, net.Weight1, net.Input2, net.Weight2, net.BiasInput, net.BiasWeight3);
    net.Output3 = record.Assign(kOutput3, sigmoid(sum), sum);

    // second hidden node
    sum = record.Store(kSum4,
                       (long double)net.Input1 * net.Weight3 + (long double)net.Input2 * net.Weight4 +
                           (long double)net.BiasInput * net.BiasWeight4,
                       net.Input1, net.Weight3, net.Input2, net.Weight4, net.BiasInput, net.BiasWeight4);
    net.Output4 = record.Assign(kOutput4, sigmoid(sum), sum);

    // output node, from the hidden outputs just computed
    sum = record.Store(kSum5,
                       (long double)net.Output3 * net.Weight5 + (long double)net.Output4 * net.Weight6 +
                           (long double)net.BiasInput * net.BiasWeight5,
                       net.Output3, net.Weight5, net.Output4, net.Weight6, net.BiasInput, net.BiasWeight5);
    net.Output5 = record.Assign(kOutput5, sigmoid(sum), sum);
}

// Each weight change has one form: delta = rate * error * source; the weight
// takes the momentum share of its previous change, the new delta and its own
// value, added in that order; the previous change becomes the bare delta.
// A failing store leaves everything assigned before it as it is.
template <class Recorder>
void BackPropSteps(NetworkState& net, Recorder& record) {
    float netInput = 0.0f;  // the summed input of the node at hand
    float delta = 0.0f;
    float ErrorTop = 0.0f;
    float ErrorBot = 0.0f;

    // output node error term, from the outputs the last forward pass left
    netInput = record.Store(kNet5,
                            (long double)net.Output3 * net.Weight5 + (long double)net.Output4 * net.Weight6 +
                                (long double)net.BiasInput * net.BiasWeight5,
                            net.Output3, net.Weight5, net.Output4, net.Weight6, net.BiasInput, net.BiasWeight5);
    long double slope = DrvSigmoid(netInput);  // wide, as the product below takes it
    net.OutError = record.Store(kOutError, slope * ((long double)net.ExpectedOutput - net.Output5), slope,
                                net.ExpectedOutput, net.Output5);

    // output node: change the link from hidden node 3
    delta = record.Store(kLink5From3.delta, (long double)net.LearningRate * net.OutError * net.Output3,
                         net.LearningRate, net.OutError, net.Output3);
    net.Weight5 = record.Store(kLink5From3.weight, (long double)net.OldDelta5 * net.Momentum + delta + net.Weight5,
                               net.OldDelta5, net.Momentum, delta, net.Weight5);
    net.OldDelta5 = record.Assign(kLink5From3.oldDelta, delta, delta);

    // output node: change the link from hidden node 4
    delta = record.Store(kLink5From4.delta, (long double)net.LearningRate * net.OutError * net.Output4,
                         net.LearningRate, net.OutError, net.Output4);
    net.Weight6 = record.Store(kLink5From4.weight, (long double)net.OldDelta6 * net.Momentum + delta + net.Weight6,
                               net.OldDelta6, net.Momentum, delta, net.Weight6);
    net.OldDelta6 = record.Assign(kLink5From4.oldDelta, delta, delta);

    // output node: change the bias link
    delta = record.Store(kLink5FromBias.delta, (long double)net.LearningRate * net.OutError * net.BiasInput,
                         net.LearningRate, net.OutError, net.BiasInput);
    net.BiasWeight5 =
        record.Store(kLink5FromBias.weight, (long double)net.OldDeltaBW5 * net.Momentum + delta + net.BiasWeight5,
                     net.OldDeltaBW5, net.Momentum, delta, net.BiasWeight5);
    net.OldDeltaBW5 = record.Assign(kLink5FromBias.oldDelta, delta, delta);

    // top hidden node error term, back through its output link as just changed
    netInput = record.Store(kNet3,
                            (long double)net.Input1 * net.Weight1 + (long double)net.Input2 * net.Weight2 +
                                (long double)net.BiasInput * net.BiasWeight3,
                            net.Input1, net.Weight1, net.Input2, net.Weight2, net.BiasInput, net.BiasWeight3);
    slope = DrvSigmoid(netInput);
    ErrorTop = record.Store(kErrorTop, slope * net.OutError * net.Weight5, slope, net.OutError, net.Weight5);

    // top hidden node: change the link from input 1
    delta = record.Store(kLink3From1.delta, (long double)net.LearningRate * ErrorTop * net.Input1, net.LearningRate,
                         ErrorTop, net.Input1);
    net.Weight1 = record.Store(kLink3From1.weight, (long double)net.OldDelta1 * net.Momentum + delta + net.Weight1,
                               net.OldDelta1, net.Momentum, delta, net.Weight1);
    net.OldDelta1 = record.Assign(kLink3From1.oldDelta, delta, delta);

    // top hidden node: change the link from input 2
    delta = record.Store(kLink3From2.delta, (long double)net.LearningRate * ErrorTop * net.Input2, net.LearningRate,
                         ErrorTop, net.Input2);
    net.Weight2 = record.Store(kLink3From2.weight, (long double)net.OldDelta2 * net.Momentum + delta + net.Weight2,
                               net.OldDelta2, net.Momentum, delta, net.Weight2);
    net.OldDelta2 = record.Assign(kLink3From2.oldDelta, delta, delta);

    // top hidden node: change the bias link
    delta = record.Store(kLink3FromBias.delta, (long double)net.LearningRate * ErrorTop * net.BiasInput,
                         net.LearningRate, ErrorTop, net.BiasInput);
    net.BiasWeight3 =
        record.Store(kLink3FromBias.weight, (long double)net.OldDeltaBW3 * net.Momentum + delta + net.BiasWeight3,
                     net.OldDeltaBW3, net.Momentum, delta, net.BiasWeight3);
    net.OldDeltaBW3 = record.Assign(kLink3FromBias.oldDelta, delta, delta);

    // bottom hidden node error term, back through its output link as just changed
    netInput = record.Store(kNet4,
                            (long double)net.Input1 * net.Weight3 + (long double)net.Input2 * net.Weight4 +
                                (long double)net.BiasInput * net.BiasWeight4,
                            net.Input1, net.Weight3, net.Input2, net.Weight4, net.BiasInput, net.BiasWeight4);
    slope = DrvSigmoid(netInput);
    ErrorBot = record.Store(kErrorBot, slope * net.OutError * net.Weight6, slope, net.OutError, net.Weight6);

    // bottom hidden node: change the link from input 1
    delta = record.Store(kLink4From1.delta, (long double)net.LearningRate * ErrorBot * net.Input1, net.LearningRate,
                         ErrorBot, net.Input1);
    net.Weight3 = record.Store(kLink4From1.weight, (long double)net.OldDelta3 * net.Momentum + delta + net.Weight3,
                               net.OldDelta3, net.Momentum, delta, net.Weight3);
    net.OldDelta3 = record.Assign(kLink4From1.oldDelta, delta, delta);

    // bottom hidden node: change the link from input 2
    delta = record.Store(kLink4From2.delta, (long double)net.LearningRate * ErrorBot * net.Input2, net.LearningRate,
                         ErrorBot, net.Input2);
    net.Weight4 = record.Store(kLink4From2.weight, (long double)net.OldDelta4 * net.Momentum + delta + net.Weight4,
                               net.OldDelta4, net.Momentum, delta, net.Weight4);
    net.OldDelta4 = record.Assign(kLink4From2.oldDelta, delta, delta);

    // bottom hidden node: change the bias link
    delta = record.Store(kLink4FromBias.delta, (long double)net.LearningRate * ErrorBot * net.BiasInput,
                         net.LearningRate, ErrorBot, net.BiasInput);
    net.BiasWeight4 =
        record.Store(kLink4FromBias.weight, (long double)net.OldDeltaBW4 * net.Momentum + delta + net.BiasWeight4,
                     net.OldDeltaBW4, net.Momentum, delta, net.BiasWeight4);
    net.OldDeltaBW4 = record.Assign(kLink4FromBias.oldDelta, delta, delta);
}

}  // namespace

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
