#include "survey/CellSummary.h"

#include <algorithm>
#include <tuple>
#include <vector>

#include "text/NumberText.h"

namespace korvel {

CellSummary SummarizeCell(const Survey& survey, std::size_t y, std::size_t x) {
    const SurveySettings& settings = survey.Settings();
    CellSummary cell;
    cell.YVariable = settings.Y.Variable;
    cell.XVariable = settings.X.Variable;
    cell.YValue = settings.Y.Values[y];
    cell.XValue = settings.X.Values[x];
    std::vector<const RunResult*> runs;
    std::vector<std::int32_t> convergedAt;
    for (std::size_t s = 0; s < settings.SeedCount; ++s) {
        const std::size_t index = settings.IndexOf(y, x, s);
        if (!survey.IsDone(index)) continue;
        const RunResult& run = survey.Result(index);
        runs.push_back(&run);
        if (run.Raised()) ++cell.Raised;
        if (run.Outcome == RunOutcome::Falling) ++cell.Falling;
        if (run.Outcome == RunOutcome::Flat) ++cell.Flat;
        if (run.ConvergedAt) convergedAt.push_back(*run.ConvergedAt);
    }
    cell.Runs = runs.size();
    cell.Converged = convergedAt.size();
    if (!runs.empty()) {
        const auto key = [](const RunResult* run) {
            const bool ranked = !run->Raised() && run->FinalErrorSum;
            return std::make_tuple(!ranked, ranked ? *run->FinalErrorSum : 0.0f, run->Seed);
        };
        const auto middle = runs.begin() + static_cast<std::ptrdiff_t>((runs.size() - 1) / 2);
        std::nth_element(runs.begin(), middle, runs.end(),
                         [&](const RunResult* a, const RunResult* b) { return key(a) < key(b); });
        cell.MedianSeed = (*middle)->Seed;
        if (!(*middle)->Raised()) cell.MedianFinalErrorSum = (*middle)->FinalErrorSum;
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

std::string DescribeCell(const CellSummary& cell) {
    std::string text = std::string(VariableShortCaption(cell.YVariable)) + " " + ShortestNumber(cell.YValue) + ", " +
                       std::string(VariableShortCaption(cell.XVariable)) + " " + ShortestNumber(cell.XValue) + ": ";
    if (cell.Runs == 0) return text + "not run yet";
    const auto count = [](std::size_t n) { return GroupedNumber(static_cast<std::int64_t>(n)); };
    text += count(cell.Converged) + " converged";
    if (cell.MedianConvergedAt) text += " (median at " + GroupedNumber(std::int64_t{*cell.MedianConvergedAt} + 1) + ")";
    if (cell.Falling > 0) text += ", " + count(cell.Falling) + " still falling";
    if (cell.Flat > 0) text += ", " + count(cell.Flat) + " flat";
    if (cell.Raised > 0) text += ", " + count(cell.Raised) + (cell.Raised == 1 ? " error" : " errors");
    return text;
}

}  // namespace korvel
