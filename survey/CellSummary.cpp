#include "survey/CellSummary.h"

#include <algorithm>
#include <tuple>
#include <cmath>
#include <cstdio>
#include <vector>

#include "survey/ShortestNumber.h"

namespace korvel {

CellSummary SummarizeCell(const Survey& survey, std::size_t rate, std::size_t momentum) {
    const SurveySettings& settings = survey.Settings();
    CellSummary cell;
    cell.LearningRate = settings.Rates[rate];
    cell.Momentum = settings.Momenta[momentum];
    // The records alone: a cell is summed up from memory, never from the run file.
    struct Run {
        const RunRecord* record;
        std::uint32_t seed;
    };
    std::vector<Run> runs;
    std::vector<std::int32_t> convergedAt;
    for (std::size_t s = 0; s < settings.SeedCount; ++s) {
        const std::size_t index = settings.IndexOf(rate, momentum, s);
        if (!survey.IsDone(index)) continue;
        const RunRecord& run = survey.Record(index);
        runs.push_back({&run, settings.SeedAt(index)});
        if (run.Raised()) ++cell.Raised;
        if (run.Ending() == RunOutcome::Falling) ++cell.Falling;
        if (run.Ending() == RunOutcome::Flat) ++cell.Flat;
        if (run.HasConvergedAt) convergedAt.push_back(run.ConvergedAt);
    }
    cell.Runs = runs.size();
    cell.Converged = convergedAt.size();
    if (!runs.empty()) {
        const auto key = [](const Run& run) {
            const bool ranked = !run.record->Raised() && run.record->HasFinalErrorSum;
            return std::make_tuple(!ranked, ranked ? run.record->FinalErrorSum : 0.0f, run.seed);
        };
        const auto middle = runs.begin() + static_cast<std::ptrdiff_t>((runs.size() - 1) / 2);
        std::nth_element(runs.begin(), middle, runs.end(), [&](const Run& a, const Run& b) { return key(a) < key(b); });
        cell.MedianSeed = middle->seed;
        if (!middle->record->Raised()) cell.MedianFinalErrorSum = middle->record->Final();
    }
    if (!convergedAt.empty()) {
        const auto middle = convergedAt.begin() + static_cast<std::ptrdiff_t>((convergedAt.size() - 1) / 2);
        std::nth_element(convergedAt.begin(), middle, convergedAt.end());
        cell.MedianConvergedAt = *middle;
    }
    return cell;
}

std::size_t CellSummary::Count(RunOutcome outcome) const {
    switch (outcome) {
        case RunOutcome::Converged: return Converged;
        case RunOutcome::Falling: return Falling;
        case RunOutcome::Flat: return Flat;
        case RunOutcome::Stopped: return Raised;
    }
    return 0;
}

namespace {

// Two significant digits read at a glance; at 10 and above the whole number.
std::string Rounded(float value) {
    char text[32];
    if (std::fabs(value) >= 10.0f) {
        std::snprintf(text, sizeof text, "%.0f", static_cast<double>(value));
    } else {
        std::snprintf(text, sizeof text, "%.2g", static_cast<double>(value));
    }
    return text;
}

}  // namespace

std::string DescribeCell(const CellSummary& cell) {
    std::string text =
        "rate " + ShortestNumber(cell.LearningRate) + ", momentum " + ShortestNumber(cell.Momentum) + ": ";
    if (cell.Runs == 0) return text + "not run yet";
    text += GroupedNumber(static_cast<std::int64_t>(cell.Converged)) + " of " +
            GroupedNumber(static_cast<std::int64_t>(cell.Runs)) + " converged";
    if (cell.Raised > 0) text += ", " + GroupedNumber(static_cast<std::int64_t>(cell.Raised)) + " raised";
    if (cell.MedianFinalErrorSum) text += ", median final error sum " + Rounded(*cell.MedianFinalErrorSum);
    if (cell.MedianConvergedAt) text += ", median converged at " + GroupedNumber(*cell.MedianConvergedAt);
    return text;
}

}  // namespace korvel
