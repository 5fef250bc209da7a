#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Network.h"
#include "engine/Topology.h"
#include "engine/Trace.h"

namespace korvel {

// The picture's names for the topology's parts.
using NodeId = Node;
using NetworkNode = TopologyNode;
using NetworkLink = TopologyLink;

// The six nodes, inputs first: the topology's own table.
const std::array<NetworkNode, kNodeCount>& NetworkNodes();

// The nine links, in the record's order of their weights.
const std::array<NetworkLink, kLinkCount>& NetworkLinks();

// "Weight1, Input 1 → Hidden 3"
std::string LinkTitle(const NetworkLink& link);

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
    std::string_view letter;   // "δ₅"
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
