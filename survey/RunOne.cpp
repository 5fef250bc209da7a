#include "survey/RunResult.h"

#include "engine/Errors.h"
#include "engine/RunOutcome.h"
#include "engine/Training.h"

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

}  // namespace

RunResult RunOne(const NetworkState& start, float learningRate, float momentum, std::uint32_t seed,
                 double convergedBelow, std::span<const XorPattern> rows) {
    RunResult result;
    result.LearningRate = learningRate;
    result.Momentum = momentum;
    result.Seed = seed;
    NetworkState net = start;
    net.LearningRate = learningRate;
    net.Momentum = momentum;
    Random random;
    random.Seed(seed);
    ClassifyingListener listener(convergedBelow);
    try {
        TrainRows(net, random, listener, rows);
    } catch (const korvel::Error& error) {
        result.Error = error.what();
        listener.classifier.Stop(result.Error);
    }
    const RunVerdict verdict = listener.classifier.Verdict();
    result.Outcome = verdict.Outcome;
    if (verdict.ConvergedAt) result.ConvergedAt = static_cast<std::int32_t>(*verdict.ConvergedAt);
    result.FinalErrorSum = listener.FinalErrorSum();
    for (std::size_t i = 0; i < kTrainableWeights.size(); ++i) {
        result.Weights[i] = net.*kTrainableWeights[i].weight.field;
    }
    return result;
}

}  // namespace korvel
