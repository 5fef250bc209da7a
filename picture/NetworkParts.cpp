#include "picture/NetworkParts.h"

#include <cmath>

#include "engine/NetworkFields.h"

namespace korvel {

namespace {

using N = NetworkState;

constexpr std::array<NetworkNode, kNodeCount> kNodes{{
    {NodeId::Input1, "Input 1", &N::Input1},
    {NodeId::Input2, "Input 2", &N::Input2},
    {NodeId::Bias, "Bias input", &N::BiasInput},
    {NodeId::Hidden3, "Hidden 3", &N::Output3},
    {NodeId::Hidden4, "Hidden 4", &N::Output4},
    {NodeId::Output5, "Output 5", &N::Output5},
}};

// The weights in the engine's order of them, each with the trainer's label and its two ends.
constexpr NetworkLink Link(std::size_t i, std::string_view shortName, NodeId from, NodeId to) {
    return {kTrainableWeights[i].weight.field, kTrainableWeights[i].weight.name, shortName, from, to};
}
constexpr std::array<NetworkLink, kLinkCount> kLinks{{
    Link(0, "W1", NodeId::Input1, NodeId::Hidden3),
    Link(1, "W2", NodeId::Input2, NodeId::Hidden3),
    Link(2, "W3", NodeId::Input1, NodeId::Hidden4),
    Link(3, "W4", NodeId::Input2, NodeId::Hidden4),
    Link(4, "W5", NodeId::Hidden3, NodeId::Output5),
    Link(5, "W6", NodeId::Hidden4, NodeId::Output5),
    Link(6, "BW3", NodeId::Bias, NodeId::Hidden3),
    Link(7, "BW4", NodeId::Bias, NodeId::Hidden4),
    Link(8, "BW5", NodeId::Bias, NodeId::Output5),
}};

constexpr std::array<ErrorTermName, 3> kErrorTerms{{
    {NodeId::Output5, "δ5", "OutError"},
    {NodeId::Hidden3, "δ3", "ErrorTop"},
    {NodeId::Hidden4, "δ4", "ErrorBot"},
}};

// The sum of one node's three inputs, in FeedForward's order and precision.
std::optional<float> Sum(float a, float wa, float b, float wb, float c, float wc) {
    const Wide wide = (Wide)a * wa + (Wide)b * wb + (Wide)c * wc;
    const float stored = ToSingle(wide);
    if (!std::isfinite(stored)) return std::nullopt;
    return stored;
}

}  // namespace

const std::array<NetworkNode, kNodeCount>& NetworkNodes() { return kNodes; }

const NetworkNode& NodeOf(NodeId id) { return kNodes[static_cast<std::size_t>(id)]; }

const std::array<NetworkLink, kLinkCount>& NetworkLinks() { return kLinks; }

std::string LinkTitle(const NetworkLink& link) {
    return std::string(link.name) + ", " + std::string(NodeOf(link.from).name) + " → " +
           std::string(NodeOf(link.to).name);
}

std::optional<float> NetInputOf(const NetworkState& n, NodeId node) {
    switch (node) {
        case NodeId::Hidden3:
            return Sum(n.Input1, n.Weight1, n.Input2, n.Weight2, n.BiasInput, n.BiasWeight3);
        case NodeId::Hidden4:
            return Sum(n.Input1, n.Weight3, n.Input2, n.Weight4, n.BiasInput, n.BiasWeight4);
        case NodeId::Output5:
            return Sum(n.Output3, n.Weight5, n.Output4, n.Weight6, n.BiasInput, n.BiasWeight5);
        case NodeId::Input1:
        case NodeId::Input2:
        case NodeId::Bias:
            break;
    }
    return std::nullopt;
}

const std::array<ErrorTermName, 3>& ErrorTermNames() { return kErrorTerms; }

TraceFacts TraceFactsOf(const Trace& trace) {
    TraceFacts facts;
    // A training run's trace holds its last sample; the last store of a name wins.
    for (const TraceEntry& entry : trace.Entries()) {
        const TraceStep& step = *entry.step;
        if (step.kind == TraceKind::ErrorTerm && entry.error.empty()) {
            for (std::size_t i = 0; i < kErrorTerms.size(); ++i) {
                if (step.name == kErrorTerms[i].listing) facts.errorTerms[i] = entry.value;
            }
        } else if (step.kind == TraceKind::WeightChange && entry.operands.size() == 4) {
            for (std::size_t i = 0; i < kLinks.size(); ++i) {
                if (step.link != kLinks[i].name) continue;
                // OldDelta, Momentum, delta and the weight, as the store took them.
                const auto& o = entry.operands;
                facts.changes[i] = LinkChange{static_cast<float>(o[0].value * o[1].value),
                                              static_cast<float>(o[2].value), static_cast<float>(o[3].value),
                                              entry.value, !entry.error.empty()};
            }
        }
    }
    return facts;
}

}  // namespace korvel
