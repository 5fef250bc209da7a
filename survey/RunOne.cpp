#include "survey/RunResult.h"

#include <string>
#include <utility>
#include <vector>

#include "engine/Errors.h"
#include "engine/RunOutcome.h"
#include "engine/Training.h"
#include "survey/Lanes.h"

namespace korvel {

namespace {

// Feeds every report to the trainer's classifier, and notes whether the last
// one was the run's final report (a run that raised stops short of it).
class ClassifyingListener final : public TrainingListener {
public:
    explicit ClassifyingListener(double convergedBelow) : classifier(convergedBelow) {}

    void Report(const TrainingReport& report) override {
        classifier.Report(report.SampleIndex, report.ErrorSum);
        lastIsFinal = report.SampleIndex + kSamplesPerReport >= kSamplesPerRun;
    }
    void Finished() override {}

    std::optional<float> FinalErrorSum() const { return lastIsFinal ? classifier.LastErrorSum() : std::nullopt; }

    RunClassifier classifier;
    bool lastIsFinal = false;
};

NetworkState StartOf(const NetworkState& start, float learningRate, float momentum) {
    NetworkState net = start;
    net.LearningRate = learningRate;
    net.Momentum = momentum;
    return net;
}

// What a survey keeps of a run that ended with `net`, having raised `error`
// (empty when it finished).
RunResult ResultOf(float learningRate, float momentum, std::uint32_t seed, const NetworkState& net,
                   ClassifyingListener& listener, std::string error) {
    RunResult result;
    result.LearningRate = learningRate;
    result.Momentum = momentum;
    result.Seed = seed;
    if (!error.empty()) listener.classifier.Stop(error);
    result.Error = std::move(error);
    const RunVerdict verdict = listener.classifier.Verdict();
    result.Outcome = verdict.Outcome;
    if (verdict.ConvergedAt) result.ConvergedAt = static_cast<std::int32_t>(*verdict.ConvergedAt);
    result.FinalErrorSum = listener.FinalErrorSum();
    for (std::size_t i = 0; i < kTrainableWeights.size(); ++i) {
        result.Weights[i] = net.*kTrainableWeights[i].weight.field;
    }
    return result;
}

}  // namespace

RunResult RunOne(const NetworkState& start, float learningRate, float momentum, std::uint32_t seed,
                 double convergedBelow, std::span<const XorPattern> rows) {
    NetworkState net = StartOf(start, learningRate, momentum);
    Random random;
    random.Seed(seed);
    ClassifyingListener listener(convergedBelow);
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
    std::vector<ClassifyingListener> listeners(results.size(), ClassifyingListener(settings.ConvergedBelow));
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

// Two packs' worth: enough runs to fill the lanes, few enough that a cancel
// waits for no more than a few milliseconds.
std::size_t LaneBatch() { return 2 * LaneWidth(); }

}  // namespace korvel
