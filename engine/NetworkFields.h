#pragma once

#include <array>
#include <string_view>

#include "engine/Network.h"

namespace korvel {

// Every value of the record by its given name, in the record's order, for
// code that is told a value's name at run time.
struct NetworkField {
    std::string_view name;
    float NetworkState::*field;
};
extern const std::array<NetworkField, 28> kNetworkFields;

// The field of that exact name, or nullptr.
const NetworkField* FindNetworkField(std::string_view name);

// A value that training changes, and the previous change that BackProp keeps
// beside it for the next step's momentum.
struct TrainableWeight {
    NetworkField weight;
    NetworkField oldDelta;
};
// The nine trainable weights in the record's order, Weight1 ... Weight6,
// BiasWeight3 ... BiasWeight5: the order Randomize Weights draws them in and
// the survey lists them in.
#define KORVEL_TRAINABLE(w, d) \
    TrainableWeight { NetworkField{#w, &NetworkState::w}, NetworkField{#d, &NetworkState::d}, }
inline constexpr std::array<TrainableWeight, 9> kTrainableWeights = {
    KORVEL_TRAINABLE(Weight1, OldDelta1),       KORVEL_TRAINABLE(Weight2, OldDelta2),
    KORVEL_TRAINABLE(Weight3, OldDelta3),       KORVEL_TRAINABLE(Weight4, OldDelta4),
    KORVEL_TRAINABLE(Weight5, OldDelta5),       KORVEL_TRAINABLE(Weight6, OldDelta6),
    KORVEL_TRAINABLE(BiasWeight3, OldDeltaBW3), KORVEL_TRAINABLE(BiasWeight4, OldDeltaBW4),
    KORVEL_TRAINABLE(BiasWeight5, OldDeltaBW5),
};
#undef KORVEL_TRAINABLE

}  // namespace korvel
