#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "engine/Network.h"
#include "engine/Topology.h"

namespace korvel {

// Every value of the record by its given name, in the record's order, for
// code that is told a value's name at run time.
struct NetworkField {
    std::string_view name;
    float NetworkState::*field;
};
#define KORVEL_FIELD(f) \
    NetworkField { #f, &NetworkState::f }
inline constexpr std::array<NetworkField, 28> kNetworkFields = {
    KORVEL_FIELD(Weight1),        KORVEL_FIELD(Weight2),     KORVEL_FIELD(Weight3),     KORVEL_FIELD(Weight4),
    KORVEL_FIELD(Weight5),        KORVEL_FIELD(Weight6),     KORVEL_FIELD(BiasWeight3), KORVEL_FIELD(BiasWeight4),
    KORVEL_FIELD(BiasWeight5),    KORVEL_FIELD(Output3),     KORVEL_FIELD(Output4),     KORVEL_FIELD(Output5),
    KORVEL_FIELD(Input1),         KORVEL_FIELD(Input2),      KORVEL_FIELD(BiasInput),   KORVEL_FIELD(LearningRate),
    KORVEL_FIELD(ExpectedOutput), KORVEL_FIELD(OutError),    KORVEL_FIELD(Momentum),    KORVEL_FIELD(OldDelta1),
    KORVEL_FIELD(OldDelta2),      KORVEL_FIELD(OldDelta3),   KORVEL_FIELD(OldDelta4),   KORVEL_FIELD(OldDelta5),
    KORVEL_FIELD(OldDelta6),      KORVEL_FIELD(OldDeltaBW3), KORVEL_FIELD(OldDeltaBW4), KORVEL_FIELD(OldDeltaBW5),
};
#undef KORVEL_FIELD

// The field of that exact name, or nullptr.
const NetworkField* FindNetworkField(std::string_view name);

// A value that training changes, and the previous change that BackProp keeps
// beside it for the next step's momentum.
struct TrainableWeight {
    NetworkField weight;
    NetworkField oldDelta;
    const TopologyLink* link;
};

namespace network_fields_detail {
constexpr std::size_t RecordPosition(float NetworkState::*field) {
    for (std::size_t i = 0; i < kNetworkFields.size(); ++i) {
        if (kNetworkFields[i].field == field) return i;
    }
    return kNetworkFields.size();
}
constexpr std::array<TrainableWeight, kLinkCount> InRecordOrder() {
    std::array<TrainableWeight, kLinkCount> weights{};
    std::array<bool, kLinkCount> taken{};
    for (TrainableWeight& w : weights) {
        std::size_t first = kLinkCount;
        for (std::size_t i = 0; i < kLinkCount; ++i) {
            if (!taken[i] &&
                (first == kLinkCount || RecordPosition(kLinks[i].weight) < RecordPosition(kLinks[first].weight))) {
                first = i;
            }
        }
        taken[first] = true;
        const TopologyLink& l = kLinks[first];
        w = TrainableWeight{{l.name, l.weight}, {l.oldDeltaName, l.oldDelta}, &kLinks[first]};
    }
    return weights;
}
}  // namespace network_fields_detail

// The nine trainable weights in the record's order, Weight1 ... Weight6,
// BiasWeight3 ... BiasWeight5: the order Randomize Weights draws them in and
// the survey lists them in.
inline constexpr std::array<TrainableWeight, kLinkCount> kTrainableWeights = network_fields_detail::InRecordOrder();
static_assert(
    [] {
        for (const TopologyLink& l : kLinks) {
            using network_fields_detail::RecordPosition;
            if (RecordPosition(l.weight) == kNetworkFields.size() ||
                RecordPosition(l.oldDelta) == kNetworkFields.size() ||
                kNetworkFields[RecordPosition(l.weight)].name != l.name ||
                kNetworkFields[RecordPosition(l.oldDelta)].name != l.oldDeltaName) {
                return false;
            }
        }
        return true;
    }(),
    "the table's names are the record's");

}  // namespace korvel
