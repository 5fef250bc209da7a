#include "engine/Training.h"

#include <limits>

#include "engine/Checked.h"
#include "engine/Errors.h"

namespace korvel {

const std::array<XorPattern, 4> XorPatterns = {{
    {0.0f, 0.0f, 0.0f},
    {1.0f, 0.0f, 1.0f},
    {0.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, 0.0f},
}};

namespace {

constexpr int kTrainingSamples = 25000;
constexpr int kReportAfter = 100;  // a report every 101 samples
// 628 grid steps centred on 314; the step is a double constant that the
// extended product widens.
constexpr std::uint32_t kWeightSteps = 628;
constexpr std::int32_t kWeightCentre = 314;
constexpr double kWeightStep = 0.003178713301357597;

}  // namespace

void Random::Seed(std::uint32_t seed) { generator_.seed(seed); }

// Both outputs take the top bits of the same 32-bit draw, so they continue one
// sequence and the high, better-mixed bits are the ones used.
std::uint32_t Random::Next15() { return static_cast<std::uint32_t>(generator_()) >> 17; }

std::uint32_t Random::Next31() { return static_cast<std::uint32_t>(generator_()) >> 1; }

int CycleErrorPoint(const NetworkState& net) {
    const long double difference = (long double)net.ExpectedOutput - net.Output5;
    const float d = StoreSingle(difference * difference);
    const float p = StoreSingle(200.0L * d);
    const std::int64_t point = TruncToInt64(p);
    // The point is a 32-bit graph value. Narrowing a larger one would wrap it
    // to a meaningless, even negative, point; it is refused instead, as any
    // float-to-integer conversion outside its target's range is.
    if (point > std::numeric_limits<int>::max()) {
        throw EInvalidOp();
    }
    return static_cast<int>(point);
}

void Cycle(NetworkState& net, const std::function<void(int errorPoint)>& listener) {
    FeedForward(net);
    // Reported between the passes: the point is the error before the weights move.
    listener(CycleErrorPoint(net));
    BackProp(net);
}

// Seeds nothing: the rows continue whatever sequence the generator is in. An
// error in a pass ends the run there, so Finished() only follows a full run.
void TrainXor(NetworkState& net, Random& random, TrainingListener& listener) {
    float errorSum = 0.0f;
    int samplesSinceReport = 0;
    for (int k = 0; k < kTrainingSamples; ++k) {
        const XorPattern& row = XorPatterns[random.Next15() % XorPatterns.size()];
        ++samplesSinceReport;
        net.Input1 = row.Input1;
        net.Input2 = row.Input2;
        net.ExpectedOutput = row.ExpectedOutput;
        FeedForward(net);
        const long double difference = (long double)net.ExpectedOutput - net.Output5;
        errorSum = StoreSingle(difference * difference + errorSum);
        BackProp(net);
        if (samplesSinceReport > kReportAfter) {
            listener.Report(TrainingReport{k, errorSum});
            errorSum = 0.0f;
            samplesSinceReport = 0;
        }
    }
    listener.Finished();
}

void RandomizeWeights(NetworkState& net, Random& random, std::time_t now) {
    random.Seed(static_cast<std::uint32_t>(now));
    // Drawn in this order, so one seed always gives each weight the same value.
    float* const trainable[] = {&net.Weight1, &net.Weight2,     &net.Weight3,     &net.Weight4,    &net.Weight5,
                                &net.Weight6, &net.BiasWeight3, &net.BiasWeight4, &net.BiasWeight5};
    for (float* weight : trainable) {
        const auto n = static_cast<std::int32_t>(random.Next31() % kWeightSteps);
        *weight = StoreSingle((long double)(n - kWeightCentre) * kWeightStep);
    }
}

}  // namespace korvel
