#pragma once

// The reference a survey run is checked against: TrainXor called directly on
// a copied record, every report kept, and the result worked out from the
// whole list afterwards rather than as the reports come.
#include <optional>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/Network.h"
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

// The run made straight through the engine: TrainXor, or TrainRows over the
// rows given.
inline RunResult DirectRun(const NetworkState& start, float rate, float momentum, std::uint32_t seed,
                           double convergedBelow, std::span<const XorPattern> rows = {}) {
    static const std::size_t fullRun = ReportsOfAFullRun();
    NetworkState net = start;
    net.LearningRate = rate;
    net.Momentum = momentum;
    Random random;
    random.Seed(seed);
    KeepEveryReport listener;
    RunResult expected;
    expected.LearningRate = rate;
    expected.Momentum = momentum;
    expected.Seed = seed;
    try {
        if (rows.empty()) {
            TrainXor(net, random, listener);
        } else {
            TrainRows(net, random, listener, rows);
        }
    } catch (const Error& error) {
        expected.Error = error.what();
    }
    const auto& reports = listener.Reports;
    if (reports.size() == fullRun) expected.FinalErrorSum = reports.back().ErrorSum;
    if (!expected.Raised()) {
        // Walk back from the end while the reports stay below the threshold.
        std::size_t first = reports.size();
        while (first > 0 && reports[first - 1].ErrorSum < convergedBelow) --first;
        if (first < reports.size()) expected.ConvergedAt = reports[first].SampleIndex;
    }
    expected.Weights = {net.Weight1, net.Weight2,     net.Weight3,     net.Weight4,    net.Weight5,
                        net.Weight6, net.BiasWeight3, net.BiasWeight4, net.BiasWeight5};
    return expected;
}

}  // namespace korvel::test
