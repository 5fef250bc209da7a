/*
 * Pairs the name of each network value with a pointer to its member in one table, and looks
 * entries up by name.
 */
#include "engine/NetworkFields.h"

namespace korvel {

// Spells the name and the member from one token, so the two cannot disagree and a misspelt field
// fails to compile.
#define KORVEL_FIELD(f) \
    NetworkField { #f, &NetworkState::f }
// Lists the members in the order NetworkState declares them; a new member needs a row here and a
// larger count.
const std::array<NetworkField, 28> kNetworkFields = {
    KORVEL_FIELD(Weight1),        KORVEL_FIELD(Weight2),     KORVEL_FIELD(Weight3),     KORVEL_FIELD(Weight4),
    KORVEL_FIELD(Weight5),        KORVEL_FIELD(Weight6),     KORVEL_FIELD(BiasWeight3), KORVEL_FIELD(BiasWeight4),
    KORVEL_FIELD(BiasWeight5),    KORVEL_FIELD(Output3),     KORVEL_FIELD(Output4),     KORVEL_FIELD(Output5),
    KORVEL_FIELD(Input1),         KORVEL_FIELD(Input2),      KORVEL_FIELD(BiasInput),   KORVEL_FIELD(LearningRate),
    KORVEL_FIELD(ExpectedOutput), KORVEL_FIELD(OutError),    KORVEL_FIELD(Momentum),    KORVEL_FIELD(OldDelta1),
    KORVEL_FIELD(OldDelta2),      KORVEL_FIELD(OldDelta3),   KORVEL_FIELD(OldDelta4),   KORVEL_FIELD(OldDelta5),
    KORVEL_FIELD(OldDelta6),      KORVEL_FIELD(OldDeltaBW3), KORVEL_FIELD(OldDeltaBW4), KORVEL_FIELD(OldDeltaBW5),
};
#undef KORVEL_FIELD

// Scans for an exact, case-sensitive match; the result points into the static table, so callers
// must not free it.
const NetworkField* FindNetworkField(std::string_view name) {
    for (const NetworkField& f : kNetworkFields) {
        if (f.name == name) return &f;
    }
    // An unknown name, such as "weight1" for "Weight1", gives null, which callers must check.
    return nullptr;
}

}  // namespace korvel
