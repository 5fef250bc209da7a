#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Network.h"
#include "engine/Trace.h"

namespace korvel {

// The six nodes of the picture, inputs first.
enum class NodeId { Input1, Input2, Bias, Hidden3, Hidden4, Output5 };
inline constexpr std::size_t kNodeCount = 6;

struct NetworkNode {
    NodeId id;
    std::string_view name;  // "Input 1", "Bias input", "Hidden 3", "Output 5"
    // The value the node puts out: an input's value, a node's output.
    float NetworkState::*output;
};
const std::array<NetworkNode, kNodeCount>& NetworkNodes();
const NetworkNode& NodeOf(NodeId id);

// The nine links, in the record's order of their weights.
struct NetworkLink {
    float NetworkState::*weight;
    std::string_view name;       // the record's name: "Weight1"
    std::string_view shortName;  // the trainer's label beside its field: "W1"
    NodeId from, to;
};
inline constexpr std::size_t kLinkCount = 9;
const std::array<NetworkLink, kLinkCount>& NetworkLinks();

// "Weight1, Input 1 → Hidden 3"
std::string LinkTitle(const NetworkLink& link);

// The summed input of each node as the record holds its values now, with the
// arithmetic of FeedForward: wide products and sum, rounded to a single. The
// hidden nodes sum the inputs, the output node the hidden outputs the record
// holds. Nothing for the inputs, and where the sum is beyond a single (the
// store would raise).
std::optional<float> NetInputOf(const NetworkState& net, NodeId node);

// How one weight last changed, from the entry of a trace that stored it.
struct LinkChange {
    float momentumShare;  // OldDelta × Momentum, wide, shown as a single
    float freshChange;    // delta: LearningRate × error term × source
    float oldValue;
    float newValue;  // the bits stored; meaningless when the store failed
    bool failed;
};

// What a node's error term is called and where the record or the trace keeps it.
struct ErrorTermName {
    NodeId node;
    std::string_view letter;   // "δ5"
    std::string_view listing;  // "OutError"
};
const std::array<ErrorTermName, 3>& ErrorTermNames();

// The parts of a command's trace the picture shows: the error terms of a
// BackProp (each node that has one), and each link's last change.
struct TraceFacts {
    std::array<std::optional<float>, 3> errorTerms;  // in ErrorTermNames() order
    std::array<std::optional<LinkChange>, kLinkCount> changes;
};
TraceFacts TraceFactsOf(const Trace& trace);

}  // namespace korvel
