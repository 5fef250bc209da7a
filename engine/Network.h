#pragma once

#include <cstdint>
#include <optional>

#include "engine/Wide.h"

namespace korvel {

class Trace;
enum class Node : std::uint8_t;  // engine/Topology.h

// The whole state of the one network the program trains. Every value is a
// single; arithmetic on them is carried out wider and rounded where stored.
struct NetworkState {
    float Weight1 = 0.6038f;   // input 1 -> hidden 3
    float Weight2 = 0.312f;    // input 2 -> hidden 3
    float Weight3 = 0.21423f;  // input 1 -> hidden 4
    float Weight4 = 0.852f;    // input 2 -> hidden 4
    float Weight5 = 0.333f;    // hidden 3 -> output 5
    float Weight6 = 0.9872f;   // hidden 4 -> output 5
    float BiasWeight3 = 0.23f;
    float BiasWeight4 = 0.9832f;
    float BiasWeight5 = 0.132f;
    float Output3 = 0.0f;
    float Output4 = 0.0f;
    float Output5 = 0.0f;
    float Input1 = 0.0f;
    float Input2 = 0.0f;
    float BiasInput = 1.0f;
    float LearningRate = 0.1f;
    float ExpectedOutput = 0.0f;
    float OutError = 0.0f;
    float Momentum = 0.3f;
    float OldDelta1 = 0.0f;
    float OldDelta2 = 0.0f;
    float OldDelta3 = 0.0f;
    float OldDelta4 = 0.0f;
    float OldDelta5 = 0.0f;
    float OldDelta6 = 0.0f;
    float OldDeltaBW3 = 0.0f;
    float OldDeltaBW4 = 0.0f;
    float OldDeltaBW5 = 0.0f;
};

float sigmoid(float x);
Wide DrvSigmoid(float x);  // not rounded: the caller uses the wide value
void FeedForward(NetworkState& net);
void BackProp(NetworkState& net);
// The same routines, appending every value they store to the trace; on an
// error the trace ends with the store that raised, and the error goes on.
void FeedForward(NetworkState& net, Trace& trace);
void BackProp(NetworkState& net, Trace& trace);

// A node's net input as FeedForward would store it from the record as it is
// now, by the very code FeedForward runs: the hidden nodes sum the inputs,
// the output node the hidden outputs the record holds. Nothing where the
// store would raise (a sum beyond a single), and nothing for an input.
std::optional<float> NetInputOf(const NetworkState& net, Node node);

}  // namespace korvel
