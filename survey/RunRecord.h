#pragma once

#include <cstdint>
#include <optional>
#include <type_traits>

#include "engine/RunOutcome.h"

namespace korvel {

// What a survey keeps in memory of one run: how it ended, in a few bytes and
// no string, so that a grid of ten million runs stays small. The run's
// inputs follow from its place in the grid, its error's message is one of
// the survey's few, and what only the CSV needs (the weights it left) waits
// in the survey's run file.
struct RunRecord {
    float FinalErrorSum = 0.0f;    // when HasFinalErrorSum
    std::int32_t ConvergedAt = 0;  // when HasConvergedAt
    std::uint8_t Outcome = 0;      // a RunOutcome
    std::uint8_t Error = 0;        // 0: none; else the survey's message number Error - 1
    bool HasFinalErrorSum = false;
    bool HasConvergedAt = false;

    bool Raised() const { return Error != 0; }
    bool Converged() const { return HasConvergedAt; }
    RunOutcome Ending() const { return static_cast<RunOutcome>(Outcome); }
    std::optional<float> Final() const { return HasFinalErrorSum ? std::optional<float>(FinalErrorSum) : std::nullopt; }
    std::optional<std::int32_t> Converging() const {
        return HasConvergedAt ? std::optional<std::int32_t>(ConvergedAt) : std::nullopt;
    }
};

static_assert(std::is_trivially_copyable_v<RunRecord>);

}  // namespace korvel
