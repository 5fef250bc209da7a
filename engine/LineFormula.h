#pragma once

#include <optional>
#include <span>

#include "engine/Trace.h"
#include "engine/Wide.h"

namespace korvel {

// A traced line's formula worked again from operand values of one's own, in
// the engine's precision: the wide value its store rounds (a sigmoid or a
// graph point is its own value already). With the operands the trace kept
// it gives back the stored bits; with a student's values in their place it
// gives what the line's formula makes of them. Nothing for a line that is
// not worked from its operands (a training sample's row), a count that does
// not fit the step, or a graph point out of an integer's range.
std::optional<Wide> WorkLine(const TraceStep& step, std::span<const Wide> operands);

}  // namespace korvel
