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

// Feeds every report of a run's trainings to the trainer's classifier, the
// sample indices counted over all of them, and notes whether the last report
// was the last training's final one (a run that raised stops short of it).
// Each training's Finished() moves the count on by a training's samples.
class ClassifyingListener final : public TrainingListener {
public:
    ClassifyingListener(double convergedBelow, int trainings) : classifier(convergedBelow), trainings_(trainings) {}

    void Report(const TrainingReport& report) override {
        classifier.Report(std::int64_t{done_} * kSamplesPerRun + report.SampleIndex, report.ErrorSum);
        lastIsFinal_ = done_ == trainings_ - 1 && report.SampleIndex + kSamplesPerReport >= kSamplesPerRun;
    }
    void Finished() override { ++done_; }

    std::optional<float> FinalErrorSum() const { return lastIsFinal_ ? classifier.LastErrorSum() : std::nullopt; }

    RunClassifier classifier;

private:
    int trainings_;
    int done_ = 0;  // trainings finished
    bool lastIsFinal_ = false;
};

RunResult ResultOf(const PreparedRun& start, std::uint32_t seed, const NetworkState& net, ClassifyingListener& listener,
                   std::string error) {
    RunResult result;
    result.LearningRate = start.Net.LearningRate;
    result.Momentum = start.Net.Momentum;
    result.Seed = seed;
    result.StartWeights = WeightsOf(start.Net);
    if (!error.empty()) listener.classifier.Stop(error);
    result.Error = std::move(error);
    const RunVerdict verdict = listener.classifier.Verdict();
    result.Outcome = verdict.Outcome;
    if (verdict.ConvergedAt) result.ConvergedAt = static_cast<std::int32_t>(*verdict.ConvergedAt);
    result.FinalErrorSum = listener.FinalErrorSum();
    result.Weights = WeightsOf(net);
    return result;
}

}  // namespace

NineWeights WeightsOf(const NetworkState& net) {
    NineWeights weights{};
    for (std::size_t i = 0; i < kTrainableWeights.size(); ++i) weights[i] = net.*kTrainableWeights[i].weight.field;
    return weights;
}

RunResult RunPrepared(PreparedRun run, std::uint32_t seed, int trainings, double convergedBelow,
                      std::span<const XorPattern> rows) {
    NetworkState net = run.Net;
    ClassifyingListener listener(convergedBelow, trainings);
    std::string error;
    try {
        for (int k = 0; k < trainings; ++k) TrainRows(net, run.Generator, listener, rows);
    } catch (const korvel::Error& raised) {
        error = raised.what();
    }
    return ResultOf(run, seed, net, listener, std::move(error));
}

RunResult RunSurveyRun(const SurveySettings& settings, std::size_t index) {
    return RunPrepared(PrepareRun(settings, index), settings.SeedAt(index), settings.Trainings, settings.ConvergedBelow,
                       settings.Set.rows);
}

RunResult RunOne(const NetworkState& start, float learningRate, float momentum, std::uint32_t seed,
                 double convergedBelow, std::span<const XorPattern> rows) {
    PreparedRun run{start, {}};
    run.Net.LearningRate = learningRate;
    run.Net.Momentum = momentum;
    run.Generator.Seed(seed);
    return RunPrepared(std::move(run), seed, 1, convergedBelow, rows);
}

std::uint64_t RunInLanes(const SurveySettings& settings, std::size_t first, std::span<RunResult> results) {
    std::vector<LaneRun> runs(results.size());
    std::vector<PreparedRun> starts;
    starts.reserve(results.size());
    std::vector<ClassifyingListener> listeners(results.size(),
                                               ClassifyingListener(settings.ConvergedBelow, settings.Trainings));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        // The start after the draw and the axes, and the generator where the draw left it.
        starts.push_back(PrepareRun(settings, first + i));
        runs[i].Net = starts[i].Net;
        runs[i].Generator = starts[i].Generator;
        runs[i].Listener = &listeners[i];
    }
    const LaneCounts counts = TrainRowsInLanes(runs, settings.Set.rows, settings.Trainings);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        results[i] =
            ResultOf(starts[i], settings.SeedAt(first + i), runs[i].Net, listeners[i], std::move(runs[i].Error));
    }
    return counts.Redone;
}

// Two packs' worth: enough runs to fill the lanes, few enough that a cancel
// waits for no more than a few milliseconds.
std::size_t LaneBatch() { return 2 * LaneWidth(); }

}  // namespace korvel
