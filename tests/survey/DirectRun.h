#pragma once

// The reference a survey run is checked against: TrainXor called directly on
// a copied record, every report kept, and the result worked out from the
// whole list afterwards rather than as the reports come.
#include <optional>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/RunOutcome.h"
#include "engine/Training.h"
#include "survey/RunResult.h"

namespace korvel::test {

class KeepEveryReport final : public TrainingListener {
public:
    void Report(const TrainingReport& report) override { Reports.push_back(report); }
    void Finished() override {}
    std::vector<TrainingReport> Reports;
};

// The number of reports a run that never raises makes.
inline std::size_t ReportsOfAFullRun() {
    NetworkState net;
    Random random;
    random.Seed(1);
    KeepEveryReport listener;
    TrainXor(net, random, listener);
    return listener.Reports.size();
}

// Falling or flat, from the whole list: the last quarter's mean against the
// quarter's before it (half against half while there are fewer than both).
inline RunOutcome FallingOrFlat(const std::vector<float>& sums) {
    const std::size_t window = kFallingRecent + kFallingEarlier;
    const std::size_t n = std::min(sums.size(), window);
    const std::size_t recent = sums.size() < window ? n / 2 : kFallingRecent;
    const std::size_t earlier = n - recent;
    if (recent == 0 || earlier == 0) return RunOutcome::Flat;
    double recentSum = 0.0, earlierSum = 0.0;
    for (std::size_t i = sums.size() - recent; i < sums.size(); ++i) recentSum += sums[i];
    for (std::size_t i = sums.size() - n; i < sums.size() - recent; ++i) earlierSum += sums[i];
    return recentSum / recent <= kFallingRatio * (earlierSum / earlier) ? RunOutcome::Falling : RunOutcome::Flat;
}

// The run made straight through the engine: the record with the rate and
// momentum stored, a generator seeded with the seed and then advanced by
// `draws` Next31() calls (the nine of a random start), then TrainXor, or
// TrainRows over the rows given, `trainings` times in a row.
inline RunResult DirectRun(const NetworkState& start, float rate, float momentum, std::uint32_t seed,
                           double convergedBelow, std::span<const XorPattern> rows = {}, int trainings = 1,
                           int draws = 0) {
    static const std::size_t fullRun = ReportsOfAFullRun();
    NetworkState net = start;
    net.LearningRate = rate;
    net.Momentum = momentum;
    Random random;
    random.Seed(seed);
    for (int i = 0; i < draws; ++i) random.Next31();
    KeepEveryReport listener;
    RunResult expected;
    expected.LearningRate = rate;
    expected.Momentum = momentum;
    expected.Seed = seed;
    expected.StartWeights = WeightsOf(net);
    std::vector<std::int64_t> sampleAt;  // each report's sample, counted over the trainings
    try {
        for (int k = 0; k < trainings; ++k) {
            const std::size_t before = listener.Reports.size();
            if (rows.empty()) {
                TrainXor(net, random, listener);
            } else {
                TrainRows(net, random, listener, rows);
            }
            for (std::size_t r = before; r < listener.Reports.size(); ++r) {
                sampleAt.push_back(std::int64_t{k} * kSamplesPerRun + listener.Reports[r].SampleIndex);
            }
        }
    } catch (const Error& error) {
        expected.Error = error.what();
    }
    const auto& reports = listener.Reports;
    if (reports.size() == fullRun * static_cast<std::size_t>(trainings))
        expected.FinalErrorSum = reports.back().ErrorSum;
    if (expected.Raised()) {
        expected.Outcome = RunOutcome::Stopped;
    } else {
        // Walk back from the end while the reports stay below the threshold.
        std::size_t first = reports.size();
        while (first > 0 && reports[first - 1].ErrorSum < convergedBelow) --first;
        if (first < reports.size()) {
            expected.ConvergedAt = static_cast<std::int32_t>(sampleAt[first]);
            expected.Outcome = RunOutcome::Converged;
        } else {
            std::vector<float> sums;
            for (const TrainingReport& report : reports) sums.push_back(report.ErrorSum);
            expected.Outcome = FallingOrFlat(sums);
        }
    }
    expected.Weights = WeightsOf(net);
    return expected;
}

}  // namespace korvel::test
