#include "survey/RunResult.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/Errors.h"
#include "engine/Training.h"
#include "survey/Lanes.h"

namespace korvel {

namespace {

// The run's length and report spacing, as the trainer's button names them
// ("Train XOR - 25K", the error of the last 101 samples). Only used to tell
// the run's last report from the others.
constexpr std::int32_t kSamplesPerRun = 25000;
constexpr std::int32_t kSamplesPerReport = 101;

// Constant state whatever the run's length: the last error sum and where the
// current unbroken stretch of reports below the threshold began.
class ConvergenceListener final : public TrainingListener {
public:
    explicit ConvergenceListener(double convergedBelow) : convergedBelow_(convergedBelow) {}

    void Report(const TrainingReport& report) override {
        lastErrorSum_ = report.ErrorSum;
        lastIsFinal_ = report.SampleIndex + kSamplesPerReport >= kSamplesPerRun;
        if (report.ErrorSum < convergedBelow_) {
            if (!stretchStart_) stretchStart_ = report.SampleIndex;
        } else {
            stretchStart_.reset();
        }
    }
    void Finished() override {}

    std::optional<float> FinalErrorSum() const {
        return lastIsFinal_ ? std::optional<float>(lastErrorSum_) : std::nullopt;
    }
    std::optional<std::int32_t> StretchStart() const { return stretchStart_; }

private:
    double convergedBelow_;
    float lastErrorSum_ = 0.0f;
    bool lastIsFinal_ = false;
    std::optional<std::int32_t> stretchStart_;
};

NetworkState StartOf(const NetworkState& start, float learningRate, float momentum) {
    NetworkState net = start;
    net.LearningRate = learningRate;
    net.Momentum = momentum;
    return net;
}

RunResult ResultOf(float learningRate, float momentum, std::uint32_t seed, const NetworkState& net,
                   const ConvergenceListener& listener, std::string error) {
    RunResult result;
    result.LearningRate = learningRate;
    result.Momentum = momentum;
    result.Seed = seed;
    if (error.empty()) result.ConvergedAt = listener.StretchStart();
    result.Error = std::move(error);
    result.FinalErrorSum = listener.FinalErrorSum();
    result.Weights = {net.Weight1, net.Weight2,     net.Weight3,     net.Weight4,    net.Weight5,
                      net.Weight6, net.BiasWeight3, net.BiasWeight4, net.BiasWeight5};
    return result;
}

}  // namespace

RunResult RunOne(const NetworkState& start, float learningRate, float momentum, std::uint32_t seed,
                 double convergedBelow, std::span<const XorPattern> rows) {
    NetworkState net = StartOf(start, learningRate, momentum);
    Random random;
    random.Seed(seed);
    ConvergenceListener listener(convergedBelow);
    std::string error;
    try {
        TrainRows(net, random, listener, rows);
    } catch (const korvel::Error& raised) {
        error = raised.what();
    }
    return ResultOf(learningRate, momentum, seed, net, listener, std::move(error));
}

std::uint64_t RunInLanes(const SurveySettings& settings, std::size_t first, std::span<RunResult> results) {
    std::vector<LaneRun> runs(results.size());
    std::vector<ConvergenceListener> listeners(results.size(), ConvergenceListener(settings.ConvergedBelow));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::size_t index = first + i;
        runs[i].Net = StartOf(settings.Start, settings.RateAt(index), settings.MomentumAt(index));
        runs[i].Generator.Seed(settings.SeedAt(index));
        runs[i].Listener = &listeners[i];
    }
    const LaneCounts counts = TrainRowsInLanes(runs, settings.Rows);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::size_t index = first + i;
        results[i] = ResultOf(settings.RateAt(index), settings.MomentumAt(index), settings.SeedAt(index),
                              runs[i].Net, listeners[i], std::move(runs[i].Error));
    }
    return counts.Redone;
}

// Two vectors' worth: enough runs to fill the lanes, few enough that a cancel
// waits for no more than a few milliseconds.
std::size_t LaneBatch() { return 2 * LaneWidth(); }

}  // namespace korvel
