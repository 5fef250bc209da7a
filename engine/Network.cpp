#include "engine/Network.h"

#include <bit>
#include <cmath>
#include <cstdint>

#include "engine/Checked.h"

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

void FeedForward(NetworkState& net) {
    // first hidden node
    float sum = StoreSingle((long double)net.Input1 * net.Weight1 + (long double)net.Input2 * net.Weight2 +
                            (long double)net.BiasInput * net.BiasWeight3);
    net.Output3 = sigmoid(sum);

    // second hidden node
    sum = StoreSingle((long double)net.Input1 * net.Weight3 + (long double)net.Input2 * net.Weight4 +
                      (long double)net.BiasInput * net.BiasWeight4);
    net.Output4 = sigmoid(sum);

    // output node, from the hidden outputs just computed
    sum = StoreSingle((long double)net.Output3 * net.Weight5 + (long double)net.Output4 * net.Weight6 +
                      (long double)net.BiasInput * net.BiasWeight5);
    net.Output5 = sigmoid(sum);
}

// Each weight change has one form: delta = rate * error * source; the weight
// takes the momentum share of its previous change, the new delta and its own
// value, added in that order; the previous change becomes the bare delta.
// A failing store leaves everything assigned before it as it is.
void BackProp(NetworkState& net) {
    float netInput = 0.0f;  // the summed input of the node at hand
    float delta = 0.0f;
    float ErrorTop = 0.0f;
    float ErrorBot = 0.0f;

    // output node error term, from the outputs the last forward pass left
    netInput = StoreSingle((long double)net.Output3 * net.Weight5 + (long double)net.Output4 * net.Weight6 +
                           (long double)net.BiasInput * net.BiasWeight5);
    net.OutError = StoreSingle(DrvSigmoid(netInput) * ((long double)net.ExpectedOutput - net.Output5));

    // output node: change the link from hidden node 3
    delta = StoreSingle((long double)net.LearningRate * net.OutError * net.Output3);
    net.Weight5 = StoreSingle((long double)net.OldDelta5 * net.Momentum + delta + net.Weight5);
    net.OldDelta5 = delta;

    // output node: change the link from hidden node 4
    delta = StoreSingle((long double)net.LearningRate * net.OutError * net.Output4);
    net.Weight6 = StoreSingle((long double)net.OldDelta6 * net.Momentum + delta + net.Weight6);
    net.OldDelta6 = delta;

    // output node: change the bias link
    delta = StoreSingle((long double)net.LearningRate * net.OutError * net.BiasInput);
    net.BiasWeight5 = StoreSingle((long double)net.OldDeltaBW5 * net.Momentum + delta + net.BiasWeight5);
    net.OldDeltaBW5 = delta;

    // top hidden node error term, back through its output link as just changed
    netInput = StoreSingle((long double)net.Input1 * net.Weight1 + (long double)net.Input2 * net.Weight2 +
                           (long double)net.BiasInput * net.BiasWeight3);
    ErrorTop = StoreSingle(DrvSigmoid(netInput) * net.OutError * net.Weight5);

    // top hidden node: change the link from input 1
    delta = StoreSingle((long double)net.LearningRate * ErrorTop * net.Input1);
    net.Weight1 = StoreSingle((long double)net.OldDelta1 * net.Momentum + delta + net.Weight1);
    net.OldDelta1 = delta;

    // top hidden node: change the link from input 2
    delta = StoreSingle((long double)net.LearningRate * ErrorTop * net.Input2);
    net.Weight2 = StoreSingle((long double)net.OldDelta2 * net.Momentum + delta + net.Weight2);
    net.OldDelta2 = delta;

    // top hidden node: change the bias link
    delta = StoreSingle((long double)net.LearningRate * ErrorTop * net.BiasInput);
    net.BiasWeight3 = StoreSingle((long double)net.OldDeltaBW3 * net.Momentum + delta + net.BiasWeight3);
    net.OldDeltaBW3 = delta;

    // bottom hidden node error term, back through its output link as just changed
    netInput = StoreSingle((long double)net.Input1 * net.Weight3 + (long double)net.Input2 * net.Weight4 +
                           (long double)net.BiasInput * net.BiasWeight4);
    ErrorBot = StoreSingle(DrvSigmoid(netInput) * net.OutError * net.Weight6);

    // bottom hidden node: change the link from input 1
    delta = StoreSingle((long double)net.LearningRate * ErrorBot * net.Input1);
    net.Weight3 = StoreSingle((long double)net.OldDelta3 * net.Momentum + delta + net.Weight3);
    net.OldDelta3 = delta;

    // bottom hidden node: change the link from input 2
    delta = StoreSingle((long double)net.LearningRate * ErrorBot * net.Input2);
    net.Weight4 = StoreSingle((long double)net.OldDelta4 * net.Momentum + delta + net.Weight4);
    net.OldDelta4 = delta;

    // bottom hidden node: change the bias link
    delta = StoreSingle((long double)net.LearningRate * ErrorBot * net.BiasInput);
    net.BiasWeight4 = StoreSingle((long double)net.OldDeltaBW4 * net.Momentum + delta + net.BiasWeight4);
    net.OldDeltaBW4 = delta;
}

}  // namespace korvel
