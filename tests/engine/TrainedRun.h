#pragma once

// What a training run leaves behind, for tests that compare two ways of
// making the same run bit for bit.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/Training.h"
#include "tests/engine/Reference.h"

namespace korvel::reference {

class KeepReports final : public TrainingListener {
public:
    void Report(const TrainingReport& report) override { reports.push_back(report); }
    void Finished() override { ++finished; }
    std::vector<TrainingReport> reports;
    int finished = 0;
};

// Everything a run leaves behind: the record, the reports, whether it ended,
// the error it raised, and the generator's next draw.
struct Outcome {
    NetworkState net;
    std::vector<TrainingReport> reports;
    int finished = 0;
    std::string error;
    std::uint32_t nextDraw = 0;
};

template <class Run>
inline Outcome Train(const NetworkState& start, std::uint32_t seed, Run run) {
    Outcome outcome;
    outcome.net = start;
    Random random;
    random.Seed(seed);
    KeepReports listener;
    try {
        run(outcome.net, random, listener);
    } catch (const Error& error) {
        outcome.error = error.what();
    }
    outcome.reports = listener.reports;
    outcome.finished = listener.finished;
    outcome.nextDraw = random.Next31();
    return outcome;
}

inline std::string FirstDifference(const Outcome& a, const Outcome& b) {
    if (const std::string net = FirstMismatch(a.net, b.net); !net.empty()) return net;
    if (a.reports.size() != b.reports.size()) return "report count differs";
    for (std::size_t i = 0; i < a.reports.size(); ++i) {
        if (a.reports[i].SampleIndex != b.reports[i].SampleIndex ||
            Bits(a.reports[i].ErrorSum) != Bits(b.reports[i].ErrorSum)) {
            return "report " + std::to_string(i) + " differs";
        }
    }
    if (a.finished != b.finished) return "finished differs";
    if (a.error != b.error) return "error '" + a.error + "' vs '" + b.error + "'";
    if (a.nextDraw != b.nextDraw) return "the generator was left elsewhere";
    return {};
}

}  // namespace korvel::reference
