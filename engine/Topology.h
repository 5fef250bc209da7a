#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/Network.h"

namespace korvel {

// The one network, written out once: its six nodes and nine links, with
// every name the program gives them. Everything that lists the links (the
// record's trainable weights, the configuration file, the notation, the
// picture, the survey's axes) is made from these two tables, so a link
// cannot be spelt one way in one place and another way in the next.

// The six nodes, inputs first.
enum class Node : std::uint8_t { Input1, Input2, Bias, Hidden3, Hidden4, Output5 };
inline constexpr std::size_t kNodeCount = 6;

struct TopologyNode {
    Node id;
    int number;                    // as the names number it, 1 to 5; 0 for the bias input
    std::string_view name;         // for a reader: "Input 1", "Bias input", "Hidden 3", "Output 5"
    float NetworkState::*output;   // the value it puts out: an input's value, a node's output
    std::string_view outputName;   // the record's name of that value: "Input1", "BiasInput", "Output3"
    std::string_view symbol;       // the textbook's: "x₁", "b", "h₃", "o"
    std::string_view subscript;    // for net₃ and σ′(net₃): "₃"; empty for an input
    std::string_view errorTerm;    // the listing's name of its error term: "OutError"; empty for an input
    std::string_view errorSymbol;  // "δ₅"; empty for an input
};

inline constexpr std::array<TopologyNode, kNodeCount> kNodes{{
    {Node::Input1, 1, "Input 1", &NetworkState::Input1, "Input1", "x₁", "", "", ""},
    {Node::Input2, 2, "Input 2", &NetworkState::Input2, "Input2", "x₂", "", "", ""},
    {Node::Bias, 0, "Bias input", &NetworkState::BiasInput, "BiasInput", "b", "", "", ""},
    {Node::Hidden3, 3, "Hidden 3", &NetworkState::Output3, "Output3", "h₃", "₃", "ErrorTop", "δ₃"},
    {Node::Hidden4, 4, "Hidden 4", &NetworkState::Output4, "Output4", "h₄", "₄", "ErrorBot", "δ₄"},
    {Node::Output5, 5, "Output 5", &NetworkState::Output5, "Output5", "o", "₅", "OutError", "δ₅"},
}};

constexpr const TopologyNode& NodeOf(Node id) { return kNodes[static_cast<std::size_t>(id)]; }

// The node of that number (3 for Hidden 3), or nullptr; the bias input has none.
constexpr const TopologyNode* NodeNumbered(int number) {
    for (const TopologyNode& n : kNodes) {
        if (n.number == number && number != 0) return &n;
    }
    return nullptr;
}

struct TopologyLink {
    Node from, to;
    float NetworkState::*weight;
    float NetworkState::*oldDelta;  // the previous change, kept for the next step's momentum
    float NetworkState::*source;    // what the link carries into `to`: the output of `from`
    std::string_view name;          // the record's name of the weight: "Weight5"
    std::string_view oldDeltaName;  // "OldDelta5"
    std::string_view symbol;        // the textbook's w₍to,from₎, b for the bias: "w₅₃", "w₃b"
    std::string_view shortName;     // the trainer's label beside its field: "W5", "BW3"
    std::string_view configKey;     // its key in a saved configuration: "Weight5", "Bias3"
};

// In BackProp's order: the output node's three links, then Hidden 3's, then
// Hidden 4's; within a node, in the order its net input adds them up.
inline constexpr std::size_t kLinkCount = 9;
inline constexpr std::array<TopologyLink, kLinkCount> kLinks{{
    {Node::Hidden3, Node::Output5, &NetworkState::Weight5, &NetworkState::OldDelta5, &NetworkState::Output3, "Weight5",
     "OldDelta5", "w₅₃", "W5", "Weight5"},
    {Node::Hidden4, Node::Output5, &NetworkState::Weight6, &NetworkState::OldDelta6, &NetworkState::Output4, "Weight6",
     "OldDelta6", "w₅₄", "W6", "Weight6"},
    {Node::Bias, Node::Output5, &NetworkState::BiasWeight5, &NetworkState::OldDeltaBW5, &NetworkState::BiasInput,
     "BiasWeight5", "OldDeltaBW5", "w₅b", "BW5", "Bias5"},
    {Node::Input1, Node::Hidden3, &NetworkState::Weight1, &NetworkState::OldDelta1, &NetworkState::Input1, "Weight1",
     "OldDelta1", "w₃₁", "W1", "Weight1"},
    {Node::Input2, Node::Hidden3, &NetworkState::Weight2, &NetworkState::OldDelta2, &NetworkState::Input2, "Weight2",
     "OldDelta2", "w₃₂", "W2", "Weight2"},
    {Node::Bias, Node::Hidden3, &NetworkState::BiasWeight3, &NetworkState::OldDeltaBW3, &NetworkState::BiasInput,
     "BiasWeight3", "OldDeltaBW3", "w₃b", "BW3", "Bias3"},
    {Node::Input1, Node::Hidden4, &NetworkState::Weight3, &NetworkState::OldDelta3, &NetworkState::Input1, "Weight3",
     "OldDelta3", "w₄₁", "W3", "Weight3"},
    {Node::Input2, Node::Hidden4, &NetworkState::Weight4, &NetworkState::OldDelta4, &NetworkState::Input2, "Weight4",
     "OldDelta4", "w₄₂", "W4", "Weight4"},
    {Node::Bias, Node::Hidden4, &NetworkState::BiasWeight4, &NetworkState::OldDeltaBW4, &NetworkState::BiasInput,
     "BiasWeight4", "OldDeltaBW4", "w₄b", "BW4", "Bias4"},
}};

// The three links into a node, as indices into kLinks; the node's net input
// sums them in this order.
inline constexpr std::size_t kLinksPerNode = 3;
constexpr std::array<std::size_t, kLinksPerNode> LinksInto(Node to) {
    std::array<std::size_t, kLinksPerNode> into{};
    std::size_t n = 0;
    for (std::size_t i = 0; i < kLinks.size(); ++i) {
        if (kLinks[i].to == to && n < into.size()) into[n++] = i;
    }
    return into;
}

// The index into kLinks of the link with that weight's name, or kLinkCount.
constexpr std::size_t LinkNamed(std::string_view name) {
    for (std::size_t i = 0; i < kLinks.size(); ++i) {
        if (kLinks[i].name == name || kLinks[i].oldDeltaName == name) return i;
    }
    return kLinkCount;
}

// The index into kLinks of the one link out of a hidden node, or kLinkCount.
constexpr std::size_t OutputLinkOf(Node from) {
    for (std::size_t i = 0; i < kLinks.size(); ++i) {
        if (kLinks[i].from == from && (from == Node::Hidden3 || from == Node::Hidden4)) return i;
    }
    return kLinkCount;
}

// The nodes that have a net input and an error term, in BackProp's order of
// them: the output node, then the hidden nodes.
inline constexpr std::array<Node, 3> kWorkingNodes{Node::Output5, Node::Hidden3, Node::Hidden4};

namespace topology_checks {
constexpr bool LinksAgreeWithTheirEnds() {
    for (const TopologyLink& l : kLinks) {
        if (l.source != NodeOf(l.from).output) return false;
        if (NodeOf(l.to).errorTerm.empty()) return false;
    }
    // BackProp's order: each working node's three links together, in turn.
    for (std::size_t i = 0; i < kLinks.size(); ++i) {
        if (kLinks[i].to != kWorkingNodes[i / kLinksPerNode]) return false;
    }
    return true;
}
static_assert(LinksAgreeWithTheirEnds(), "a link's source is the output of the node it comes from");
static_assert([] {
    for (std::size_t i = 0; i < kNodes.size(); ++i) {
        if (static_cast<std::size_t>(kNodes[i].id) != i) return false;
    }
    return true;
}());
}  // namespace topology_checks

}  // namespace korvel
