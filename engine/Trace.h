#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Topology.h"
#include "engine/Wide.h"

namespace korvel {

// What kind of value a step stores; a reader lays each kind out its own way.
enum class TraceKind {
    NetInput,      // the summed input of a node
    Output,        // a node's output, the sigmoid of its net input
    ErrorTerm,     // OutError, ErrorTop, ErrorBot
    Delta,         // the new change of one link
    WeightChange,  // a weight taking its momentum share, its new delta and its old value
    OldDelta,      // the change remembered for the next step's momentum
    Sample,        // a training sample's inputs, its target and the running error sum
    ErrorPoint,    // the squared error a cycle adds to the error graph
};

// Which store of which routine a step is. Together with the step's node and
// link it tells every step apart; the names and texts beside it are for a
// reader only, so they can be reworded freely.
enum class StepId : std::uint8_t {
    Sum,           // FeedForward's net input of a node ("sum")
    Output,        // a node's output
    Net,           // BackProp's net input of a node, summed again ("net")
    ErrorTerm,     // a node's error term: OutError, ErrorTop, ErrorBot
    Delta,         // a link's fresh change
    Weight,        // a link's new weight
    OldDelta,      // a link's change, kept for the next step's momentum
    SquaredError,  // a Cycle's (t − o)²
    ErrorPoint,    // 200 × the squared error
    GraphPoint,    // the whole part of the error point
    SampleInput1,  // a training sample's row
    SampleInput2,
    SampleExpected,
    ErrorSum,          // the training's running error sum, this sample's added
    ErrorSumReported,  // the running sum set to 0 after a report
};

// One store the engine makes, as written in its code: fixed text only, so
// the table of them costs nothing until a trace is asked for.
struct TraceStep {
    std::string_view name;   // as the listings name it: "Output3", "sum", "delta", "Weight5"
    std::string_view block;  // the node or part of a run it belongs to: "Node 3", "Error graph"
    std::string_view link;   // the weight whose link it belongs to, empty for a node's own value
    TraceKind kind;
    std::string_view formula;                  // with names: "LearningRate × OutError × Output3"
    std::array<std::string_view, 6> operands;  // the names whose values the entry keeps, in the formula's order
    std::string_view note;                     // where the network does what a textbook would not; may be empty
    StepId id;
    int node = 0;                        // the node it belongs to, 3 to 5; 0 for a sample's or the error graph's
    std::size_t linkIndex = kLinkCount;  // the link it changes, into kLinks; kLinkCount for none
};

// Two steps of one block: one node's, the error graph's or a sample's.
constexpr bool SameBlock(const TraceStep& a, const TraceStep& b) {
    return a.node == b.node && (a.node != 0 || a.kind == b.kind);
}

struct TraceOperand {
    std::string_view name;
    Wide value;  // a stored single, or a wide intermediate such as DrvSigmoid(net)
};

struct TraceEntry {
    const TraceStep* step;
    std::vector<TraceOperand> operands;  // their values just before the store
    float value = 0.0f;                  // the bits the engine stored; 0 when the store failed
    std::string error;                   // the failed store's message; empty when it stored
};

// Every value one or more commands stored, in the order they stored them.
// Commands append to it; an error ends it with the entry of the store that
// raised.
class Trace {
public:
    const std::vector<TraceEntry>& Entries() const { return entries_; }
    bool Failed() const { return !entries_.empty() && !entries_.back().error.empty(); }
    void Clear() { entries_.clear(); }
    void Append(TraceEntry entry) { entries_.push_back(std::move(entry)); }

private:
    std::vector<TraceEntry> entries_;
};

}  // namespace korvel
