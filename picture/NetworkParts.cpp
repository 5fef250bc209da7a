/*
 * Gives the picture its nodes, links and error-term names from tables built at compile time out of
 * the engine's topology, and picks from a trace the values to show beside them. The tables' order
 * is shared state: TraceFactsOf fills its arrays by the same indices, so changes[i] belongs to
 * NetworkLinks()[i] and errorTerms[i] to ErrorTermNames()[i].
 */
#include "picture/NetworkParts.h"

#include "engine/NetworkFields.h"

namespace korvel {

namespace {

// Built in a constant expression, so a trainable weight with a null link stops the build.
constexpr std::array<NetworkLink, kLinkCount> kRecordOrderLinks = [] {
    std::array<NetworkLink, kLinkCount> links{};
    for (std::size_t i = 0; i < links.size(); ++i) links[i] = *kTrainableWeights[i].link;
    return links;
}();

constexpr std::array<ErrorTermName, kWorkingNodes.size()> kErrorTerms = [] {
    std::array<ErrorTermName, kWorkingNodes.size()> terms{};
    for (std::size_t i = 0; i < terms.size(); ++i) {
        const TopologyNode& n = NodeOf(kWorkingNodes[i]);
        terms[i] = {n.id, n.errorSymbol, n.errorTerm};
    }
    return terms;
}();

}  // namespace

const std::array<NetworkNode, kNodeCount>& NetworkNodes() { return kNodes; }

const std::array<NetworkLink, kLinkCount>& NetworkLinks() { return kRecordOrderLinks; }

std::string LinkTitle(const NetworkLink& link) {
    return std::string(link.name) + ", " + std::string(NodeOf(link.from).name) + " → " +
           std::string(NodeOf(link.to).name);
}

const std::array<ErrorTermName, 3>& ErrorTermNames() { return kErrorTerms; }

TraceFacts TraceFactsOf(const Trace& trace) {
    TraceFacts facts;
    // A training run's trace holds its last sample; the last store of a name wins.
    for (const TraceEntry& entry : trace.Entries()) {
        const TraceStep& step = *entry.step;
        // An error term that failed is passed over, leaving any earlier value; a failed weight
        // store is kept below and flagged.
        if (step.id == StepId::ErrorTerm && entry.error.empty()) {
            for (std::size_t i = 0; i < kErrorTerms.size(); ++i) {
                if (step.node == NodeOf(kErrorTerms[i].node).number) facts.errorTerms[i] = entry.value;
            }
        } else if (step.id == StepId::Weight && entry.operands.size() == 4 && step.linkIndex < kLinkCount) {
            for (std::size_t i = 0; i < kRecordOrderLinks.size(); ++i) {
                // The trace counts links in the topology's order, the result in the record's;
                // comparing addresses within kLinks translates one into the other.
                if (kTrainableWeights[i].link != &kLinks[step.linkIndex]) continue;
                // OldDelta, Momentum, delta and the weight, as the store took them.
                const auto& o = entry.operands;
                facts.changes[i] =
                    LinkChange{static_cast<float>(o[0].value * o[1].value), static_cast<float>(o[2].value),
                               static_cast<float>(o[3].value), entry.value, !entry.error.empty()};
            }
        }
    }
    return facts;
}

}  // namespace korvel
