#pragma once

#include <optional>

#include <QString>

#include "engine/Network.h"
#include "engine/RunOutcome.h"
#include "engine/TruthTables.h"

namespace korvel {

class TrainerFace;

// Whether the record has learned its training set, and, while the record
// holds what the last training run left, what that run did and what to do
// next: the Network window's verdict line and the trainer's status line, in
// one wording, with the fields' decimal separator.
QString VerdictLine(const NetworkState& net, const TrainingSet& set, const std::optional<RunVerdict>& run);
QString VerdictLine(const TrainerFace& trainer);

// What the numbers of the line and the windows around it sum, and what the
// advice after a flat run rests on: for the line's tooltip.
QString VerdictLineHint();

}  // namespace korvel
