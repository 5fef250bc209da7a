#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "engine/RunOutcome.h"
#include "survey/Survey.h"

namespace korvel {

// One cell of a survey's grid (a Y value by an X value, every seed): its
// finished runs, summed up for the map's colour and the hover text.
//
// The cell's median run is taken from its finished runs ordered by final
// error sum, smallest first, runs that raised (or have no final error sum)
// last, equal sums by seed: the lower median, place (n - 1) / 2. It is one
// actual run, so its seed repeats it in the trainer.
struct CellSummary {
    // Where the cell is: the two axes' variables and values.
    SurveyVariable YVariable = SurveyVariable::LearningRate;
    SurveyVariable XVariable = SurveyVariable::Momentum;
    float YValue = 0.0f;
    float XValue = 0.0f;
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

// The cell at Y value y and X value x (SurveySettings::IndexOf).
CellSummary SummarizeCell(const Survey& survey, std::size_t y, std::size_t x);

// The hover and status line: every outcome's count, the median sample of
// the converged ones, read as people count samples (ConvergedAt + 1):
// "rate 0.5, momentum 0.9: 14 converged (median at 3,029), 2 still falling, 4 flat"
// ", 1 error" follows when runs raised; outcomes no run had are left out,
// but for "0 converged"; "not run yet" before any run of the cell is done.
// Weight axes by their names: "Weight5 0.4, Weight6 -1.2: ...".
std::string DescribeCell(const CellSummary& cell);

}  // namespace korvel
