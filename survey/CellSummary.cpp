/*
 * Sums up the finished runs of one grid cell and words the result as a line of text. One pass over
 * the seeds gathers the finished runs, the outcome counts and the convergence samples; two
 * selections then pick the medians from the gathered lists. The text is built from the summary
 * alone, so it needs no survey.
 */
#include "survey/CellSummary.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "text/NumberText.h"

namespace korvel {

// y and x are used as indices with no range check here, so the caller must keep them within the
// axes' values.
CellSummary SummarizeCell(const Survey& survey, std::size_t y, std::size_t x) {
    const SurveySettings& settings = survey.Settings();
    CellSummary cell;
    cell.YVariable = settings.Y.Variable;
    cell.XVariable = settings.X.Variable;
    cell.YValue = settings.Y.Values[y];
    cell.XValue = settings.X.Values[x];
    // The records alone: a cell is summed up from memory, never from the run file.
    struct Run {
        const RunRecord* record;
        std::uint32_t seed;
    };
    std::vector<Run> runs;
    std::vector<std::int32_t> convergedAt;
    for (std::size_t s = 0; s < settings.SeedCount; ++s) {
        const std::size_t index = settings.IndexOf(y, x, s);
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
        // False sorts before true, so ranked runs come first; the others share a sum of 0, leaving
        // the seed to order them. Sums 2.0 (seed 7) and 1.5 (seed 9) with a raised run (seed 3)
        // order as seeds 9, 7, 3, so the median seed is 7.
        const auto key = [](const Run& run) {
            const bool ranked = !run.record->Raised() && run.record->HasFinalErrorSum;
            return std::make_tuple(!ranked, ranked ? run.record->FinalErrorSum : 0.0f, run.seed);
        };
        // The subtraction is unsigned and would wrap on an empty list, hence the check above. Four
        // runs give place 1.
        const auto middle = runs.begin() + static_cast<std::ptrdiff_t>((runs.size() - 1) / 2);
        std::nth_element(runs.begin(), middle, runs.end(), [&](const Run& a, const Run& b) { return key(a) < key(b); });
        cell.MedianSeed = middle->seed;
        if (!middle->record->Raised()) cell.MedianFinalErrorSum = middle->record->Final();
    }
    if (!convergedAt.empty()) {
        // Chosen separately from the median run, so this sample may belong to another seed.
        const auto middle = convergedAt.begin() + static_cast<std::ptrdiff_t>((convergedAt.size() - 1) / 2);
        std::nth_element(convergedAt.begin(), middle, convergedAt.end());
        cell.MedianConvergedAt = *middle;
    }
    return cell;
}

std::size_t CellSummary::Count(RunOutcome outcome) const {
    switch (outcome) {
        case RunOutcome::Converged:
            return Converged;
        case RunOutcome::Falling:
            return Falling;
        case RunOutcome::Flat:
            return Flat;
        case RunOutcome::Stopped:
            return Raised;
    }
    return 0;
}

std::string DescribeCell(const CellSummary& cell) {
    std::string text = std::string(VariableShortCaption(cell.YVariable)) + " " + ShortestNumber(cell.YValue) + ", " +
                       std::string(VariableShortCaption(cell.XVariable)) + " " + ShortestNumber(cell.XValue) + ": ";
    if (cell.Runs == 0) return text + "not run yet";
    const auto count = [](std::size_t n) { return GroupedNumber(static_cast<std::int64_t>(n)); };
    text += count(cell.Converged) + " converged";
    // Widened to 64 bits before adding 1, so the largest 32-bit value cannot overflow.
    if (cell.MedianConvergedAt) text += " (median at " + GroupedNumber(std::int64_t{*cell.MedianConvergedAt} + 1) + ")";
    if (cell.Falling > 0) text += ", " + count(cell.Falling) + " still falling";
    if (cell.Flat > 0) text += ", " + count(cell.Flat) + " flat";
    if (cell.Raised > 0) text += ", " + count(cell.Raised) + (cell.Raised == 1 ? " error" : " errors");
    return text;
}

}  // namespace korvel
