#pragma once

#include <array>
#include <span>
#include <vector>

#include "engine/Network.h"
#include "engine/NetworkFields.h"
#include "engine/Trace.h"

namespace korvel {

// The record's field a step stores into, or nullptr for a value the
// routines keep to themselves (a net input, a hidden node's error term, a
// delta, the error graph's values, the running error sum).
float NetworkState::*StoredField(const TraceStep& step);

// The record as a trace found it. Every value a run of stores reads is an
// operand of one of them, and each one's first reading comes before any
// store to it: that reading is its value before the first store.
struct StateBefore {
    NetworkState state;  // what was read, and the start's value for every field that was not
    // The fields read before any store to them, in the order first read:
    // the givens of the step.
    std::vector<const NetworkField*> read;
};
StateBefore StateBeforeOf(std::span<const TraceEntry> entries, const NetworkState& start = {});

}  // namespace korvel
