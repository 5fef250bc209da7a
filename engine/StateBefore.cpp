/*
 * Works out what the network record held before a run of trace entries, using the entries alone.
 * StateBeforeOf walks them in order and takes a field's first reading as its old value, while
 * StoredField tells it which field each entry overwrites, so that later readings of new values are
 * ignored.
 */
#include "engine/StateBefore.h"

#include <cstddef>

#include "engine/Topology.h"

namespace korvel {

float NetworkState::*StoredField(const TraceStep& step) {
    const TopologyNode* node = NodeNumbered(step.node);
    // An index past the table, such as the 9 LinkNamed gives for an unknown name, yields nullptr
    // instead of a read beyond kLinks.
    const bool linked = step.linkIndex < kLinks.size();
    switch (step.id) {
        case StepId::Output:
            return node != nullptr ? node->output : nullptr;
        case StepId::ErrorTerm:
            return node != nullptr && node->id == Node::Output5 ? &NetworkState::OutError : nullptr;
        case StepId::Weight:
            return linked ? kLinks[step.linkIndex].weight : nullptr;
        case StepId::OldDelta:
            return linked ? kLinks[step.linkIndex].oldDelta : nullptr;
        case StepId::SampleInput1:
            return &NetworkState::Input1;
        case StepId::SampleInput2:
            return &NetworkState::Input2;
        case StepId::SampleExpected:
            return &NetworkState::ExpectedOutput;
        case StepId::Sum:
        case StepId::Net:
        case StepId::Delta:
        case StepId::SquaredError:
        case StepId::ErrorPoint:
        case StepId::GraphPoint:
        case StepId::ErrorSum:
        case StepId::ErrorSumReported:
            break;
    }
    return nullptr;
}

StateBefore StateBeforeOf(std::span<const TraceEntry> entries, const NetworkState& start) {
    StateBefore before{start, {}};
    std::array<bool, kNetworkFields.size()> known{};  // read, or stored before any reading
    const auto index = [](const NetworkField* f) { return static_cast<std::size_t>(f - kNetworkFields.data()); };
    for (const TraceEntry& e : entries) {
        // Operands go before the entry's own store: Weight5 + delta reads the old Weight5 and then
        // replaces it, so marking the store first would lose that reading.
        for (const TraceOperand& o : e.operands) {
            const NetworkField* f = FindNetworkField(o.name);
            if (f == nullptr || known[index(f)]) continue;
            known[index(f)] = true;
            before.state.*f->field = static_cast<float>(o.value);  // a stored single, exactly
            before.read.push_back(f);
        }
        // A field stored before any reading keeps the start's value: once OutError is stored, its
        // reading in the ErrorTop line is the new one and is skipped.
        if (float NetworkState::*stored = StoredField(*e.step)) {
            for (const NetworkField& f : kNetworkFields) {
                if (f.field == stored) known[index(&f)] = true;
            }
        }
    }
    return before;
}

}  // namespace korvel
