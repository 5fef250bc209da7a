#include "survey/RunResult.h"

#include "engine/Errors.h"
#include "engine/Training.h"

namespace korvel {

namespace {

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
    ConvergenceListener listener(convergedBelow);
    try {
        TrainRows(net, random, listener, rows);
        result.ConvergedAt = listener.StretchStart();
    } catch (const korvel::Error& error) {
        result.Error = error.what();
    }
    result.FinalErrorSum = listener.FinalErrorSum();
    for (std::size_t i = 0; i < kTrainableWeights.size(); ++i) {
        result.Weights[i] = net.*kTrainableWeights[i].weight.field;
    }
    return result;
}

}  // namespace korvel
