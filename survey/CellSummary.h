#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/RunOutcome.h"
#include "survey/Survey.h"

namespace korvel {

// One learning-rate x momentum cell of a survey: its finished runs, summed up
// for the map's colour and the hover text.
//
// The cell's median run is taken from its finished runs ordered by final
// error sum, smallest first, runs that raised (or have no final error sum)
// last, equal sums by seed: the lower median, place (n - 1) / 2. It is one
// actual run, so its seed repeats it in the trainer.
struct CellSummary {
    float LearningRate = 0.0f;
    float Momentum = 0.0f;
    std::size_t Runs = 0;  // finished runs of the cell so far
    // Each finished run counts once, under its outcome; Raised is the error outcome.
    std::size_t Converged = 0;
    std::size_t Falling = 0;
    std::size_t Flat = 0;
    std::size_t Raised = 0;
    std::optional<std::uint32_t> MedianSeed;        // none before a run of the cell has finished
    std::optional<float> MedianFinalErrorSum;       // the median run's; none if it raised
    std::optional<std::int32_t> MedianConvergedAt;  // lower median over the runs that converged

    double ConvergedFraction() const { return Runs == 0 ? 0.0 : static_cast<double>(Converged) / Runs; }
    std::size_t Count(RunOutcome outcome) const;
};

CellSummary SummarizeCell(const Survey& survey, std::size_t rate, std::size_t momentum);

// "rate 0.5, momentum 0.9: 4 of 5 converged, median final error sum 0.41,
// median converged at 6,160"
std::string DescribeCell(const CellSummary& cell);

}  // namespace korvel
