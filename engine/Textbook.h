#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Network.h"
#include "engine/NetworkCommands.h"
#include "engine/Trace.h"

namespace korvel {

// What an introductory course's back-propagation stores where Korvel's rule
// is not its rule, worked from the same state as Korvel's step, in the same
// precision (wide intermediates, single stores). Four places differ:
//  1. δ₃ and δ₄ take Weight5 and Weight6 before their change, not after it;
//  2. the change kept for momentum is the whole Δw = η·δ·x + α·Δw(t−1), not
//     η·δ·x alone, so momentum reaches back over every earlier step;
//  3. the derivative is o(1 − o) of the stored output, not σ′ at the net
//     input with the sigmoid recomputed;
//  4. the error is E = ½(t − o)², not (t − o)².
// Everything else (the forward pass, η·δ·x) is the same rule, so the
// textbook value there differs only where a δ before it did.

// One link's three stores, in BackProp's order of them.
struct TextbookLink {
    std::string_view name;  // the listing's name of the weight: "Weight5"
    float delta = 0.0f;     // η·δ·x
    float weight = 0.0f;    // w + Δw, the change as stored
    float change = 0.0f;    // Δw = η·δ·x + α·Δw(t−1), kept for the next step
};

// One back-propagation step by the textbook's rule. The links are in
// BackProp's order: Weight5, Weight6, BiasWeight5, Weight1, Weight2,
// BiasWeight3, Weight3, Weight4, BiasWeight4. A store that raises ends the
// step: `stores` counts the values made before it (δ₅ is 1, each link 3 in
// the order η·δ·x, Δw, w, each hidden δ 1, in BackProp's order) and `error`
// is its message.
struct TextbookBackPropValues {
    float OutError = 0.0f;  // δ₅
    float ErrorTop = 0.0f;  // δ₃
    float ErrorBot = 0.0f;  // δ₄
    std::array<TextbookLink, 9> links{};
    int stores = 0;
    std::string error;
};
constexpr int kTextbookBackPropStores = 30;

TextbookBackPropValues TextbookBackProp(const NetworkState& before);

// Which rule a step is worked by: the program's own, or the course's.
enum class StepRule { Korvel, Textbook };

// The textbook's back-propagation as a chain of its own, on the record: each
// line is worked from the chain's earlier lines (or the record before the
// step), wide, and stored as a single, and the trace gets one entry a line.
//   δ₅ = (t − o)·o(1 − o);  δ₃ = h₃(1 − h₃)·δ₅·w₅₃;  δ₄ = h₄(1 − h₄)·δ₅·w₅₄,
//     all three before any weight moves, so every δ takes the old weights;
//   then for each link, node 5's first: Δw(t) = η·δ·x + α·Δw(t−1);
//     w ← w + Δw(t); and the record's OldDelta keeps Δw(t).
// It writes what BackProp writes (OutError, the weights, the OldDelta
// fields), nothing else; a store that raises ends it as BackProp's does.
void TextbookBackProp(NetworkState& net, Trace& trace);
// Whether a step is one of that chain's lines.
bool IsTextbookStep(const TraceStep& step);

// Whether a command is one step of one row (Forward, BackProp or Cycle),
// which a rule can be worked by.
bool IsStepCommand(NetworkCommand command);
// Forward, BackProp or Cycle worked on the record by a rule, with its
// trace. The forward pass and the error graph's point are the program's
// under both rules; only back-propagation differs.
void WorkCommand(StepRule rule, NetworkCommand command, NetworkState& net, Trace& trace);

// E = ½(t − o)², and the training sum of E over the samples so far, whose
// Korvel counterpart sums (t − o)²: the textbook's sum is half of it.
float TextbookError(float expected, float output);
float TextbookErrorSum(float expected, float output, float korvelSumSoFar);

// For each entry of a trace, what the textbook rule would have stored there
// from the same state, where the textbook has a value of that row (the error
// terms, each link's three stores, the squared error and the training sum);
// nullopt elsewhere, and after a textbook store that raised. The state
// before a BackProp is read back from its entries' operands, so a trace on
// its own is enough: a Cycle's, a training run's last sample, or a BackProp
// cut short by an error.
// The textbook's own store may raise where Korvel's did not (its whole Δw,
// kept for momentum, can overflow where η·δ·x alone does not). Such an entry
// has no value either, yet the rules do not agree there: when `raised` is
// given, it gets one message for each entry, the textbook's error at the
// entry whose textbook store raised while Korvel's was made, empty elsewhere.
std::vector<std::optional<float>> TextbookValues(const Trace& trace, std::vector<std::string>* raised = nullptr);

}  // namespace korvel
