#include "engine/Training.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "engine/Checked.h"
#include "engine/Errors.h"
#include "engine/NetworkFields.h"
#include "engine/Trace.h"
#include "engine/TraceRecorder.h"

namespace korvel {

const std::array<XorPattern, 4> XorPatterns = {{
    {0.0f, 0.0f, 0.0f},
    {1.0f, 0.0f, 1.0f},
    {0.0f, 1.0f, 1.0f},
    {1.0f, 1.0f, 0.0f},
}};

namespace {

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

namespace {

// The twister's tempering, undone: each step of it is a shift-and-xor whose
// inverse is the same step repeated until the shifted bits run out.
std::uint32_t Untemper(std::uint32_t y) {
    y ^= y >> 18;
    y ^= (y << 15) & 0xefc60000u;
    std::uint32_t t = y;
    for (int i = 0; i < 4; ++i) t = y ^ ((t << 7) & 0x9d2c5680u);
    y = t;
    t = y;
    for (int i = 0; i < 2; ++i) t = y ^ (t >> 11);
    return t;
}

// Hands the twister its state words as they are: seeding from a sequence
// makes its last kWords words the sequence's, so it goes on after them.
struct GivenWords {
    using result_type = std::uint32_t;
    const Random::Words& words;
    template <class It>
    void generate(It first, It last) const {
        std::copy(words.begin(), words.begin() + (last - first), first);
    }
};

}  // namespace

// Every draw is a tempered state word, so kWords draws from a copy, untempered,
// are the words to come.
Random::Words Random::Upcoming() const {
    std::mt19937 copy = generator_;
    Words words{};
    for (std::uint32_t& w : words) w = Untemper(static_cast<std::uint32_t>(copy()));
    return words;
}

void Random::ResumeAfter(const Words& last) {
    GivenWords given{last};
    generator_.seed(given);
}

namespace {

constexpr TraceStep kSquaredError{"SquaredError",
                                  "Error graph",
                                  "",
                                  TraceKind::ErrorPoint,
                                  "(ExpectedOutput − Output5)²",
                                  {"ExpectedOutput", "Output5"},
                                  "",
                                  StepId::SquaredError};
constexpr TraceStep kErrorPoint{"ErrorPoint",         "Error graph",    "", TraceKind::ErrorPoint,
                                "200 × SquaredError", {"SquaredError"}, "", StepId::ErrorPoint};
constexpr TraceStep kGraphPoint{"GraphPoint",
                                "Error graph",
                                "",
                                TraceKind::ErrorPoint,
                                "whole part of ErrorPoint",
                                {"ErrorPoint"},
                                "the height the error graph draws, before the weights move",
                                StepId::GraphPoint};
// How a sample's row is named: the XOR run's own rows, or a training set's.
struct RowSteps {
    TraceStep input1, input2, expected;
};
constexpr RowSteps kXorRowSteps{
    {"Input1",
     "Sample",
     "",
     TraceKind::Sample,
     "Input1 of XOR row r",
     {"r"},
     "r is a 15-bit random number modulo 4",
     StepId::SampleInput1},
    {"Input2", "Sample", "", TraceKind::Sample, "Input2 of XOR row r", {"r"}, "", StepId::SampleInput2},
    {"ExpectedOutput",
     "Sample",
     "",
     TraceKind::Sample,
     "ExpectedOutput of XOR row r",
     {"r"},
     "",
     StepId::SampleExpected}};
constexpr RowSteps kSetRowSteps{
    {"Input1",
     "Sample",
     "",
     TraceKind::Sample,
     "Input1 of training row r",
     {"r"},
     "r is a 15-bit random number modulo the number of rows",
     StepId::SampleInput1},
    {"Input2", "Sample", "", TraceKind::Sample, "Input2 of training row r", {"r"}, "", StepId::SampleInput2},
    {"ExpectedOutput",
     "Sample",
     "",
     TraceKind::Sample,
     "ExpectedOutput of training row r",
     {"r"},
     "",
     StepId::SampleExpected}};
constexpr TraceStep kErrorSum{"ErrorSum",
                              "Sample",
                              "",
                              TraceKind::Sample,
                              "(ExpectedOutput − Output5)² + ErrorSum",
                              {"ExpectedOutput", "Output5", "ErrorSum"},
                              "taken before BackProp moves the weights",
                              StepId::ErrorSum};
constexpr TraceStep kErrorSumReported{"ErrorSum",
                                      "Sample",
                                      "",
                                      TraceKind::Sample,
                                      "0",
                                      {},
                                      "the sum went to the window; the next sample starts a new one",
                                      StepId::ErrorSumReported};

template <class Recorder>
int CycleErrorPointSteps(const NetworkState& net, Recorder& record) {
    const Wide difference = (Wide)net.ExpectedOutput - net.Output5;
    const float d = record.Store(kSquaredError, difference * difference, net.ExpectedOutput, net.Output5);
    const float p = record.Store(kErrorPoint, Wide(200) * d, d);
    return record.Convert(
        kGraphPoint,
        [p] {
            const std::int64_t point = TruncToInt64(p);
            // The point is a 32-bit graph value. Narrowing a larger one would wrap it
            // to a meaningless, even negative, point; it is refused instead, as any
            // float-to-integer conversion outside its target's range is.
            if (point > std::numeric_limits<int>::max()) {
                throw EInvalidOp();
            }
            return static_cast<int>(point);
        },
        p);
}

template <class Recorder>
void CycleSteps(NetworkState& net, const std::function<void(int errorPoint)>& listener, Recorder& record) {
    record.FeedForward(net);
    // Reported between the passes: the point is the error before the weights move.
    listener(CycleErrorPointSteps(net, record));
    record.BackProp(net);
}

// Seeds nothing: the rows continue whatever sequence the generator is in. An
// error in a pass ends the run there, so Finished() only follows a full run.
// Rows is the XOR array, whose size the compiler knows, or a span of a
// training set's rows; the run is otherwise one and the same.
template <class Recorder, class Rows>
void TrainRowsSteps(NetworkState& net, Random& random, TrainingListener& listener, Recorder& record, const Rows& rows,
                    const RowSteps& steps) {
    float errorSum = 0.0f;
    int samplesSinceReport = 0;
    for (int k = 0; k < kSamplesPerRun; ++k) {
        record.BeginSample();
        const auto r = static_cast<std::uint32_t>(random.Next15() % rows.size());
        const XorPattern& row = rows[r];
        ++samplesSinceReport;
        net.Input1 = record.Assign(steps.input1, row.Input1, r);
        net.Input2 = record.Assign(steps.input2, row.Input2, r);
        net.ExpectedOutput = record.Assign(steps.expected, row.ExpectedOutput, r);
        record.FeedForward(net);
        const Wide difference = (Wide)net.ExpectedOutput - net.Output5;
        errorSum =
            record.Store(kErrorSum, difference * difference + errorSum, net.ExpectedOutput, net.Output5, errorSum);
        record.BackProp(net);
        if (samplesSinceReport == kSamplesPerReport) {
            listener.Report(TrainingReport{k, errorSum});
            errorSum = record.Assign(kErrorSumReported, 0.0f);
            samplesSinceReport = 0;
        }
    }
    listener.Finished();
}

}  // namespace

// The training loop's sample, written out again rather than shared with the
// loop: a shared step costs the loop an instruction a sample. The lanes'
// survey tests compare whole runs made with this against TrainRows, byte for
// byte, so the two cannot drift apart unseen.
void TrainSample(NetworkState& net, float& errorSum, const XorPattern& row) {
    net.Input1 = row.Input1;
    net.Input2 = row.Input2;
    net.ExpectedOutput = row.ExpectedOutput;
    FeedForward(net);
    const Wide difference = (Wide)net.ExpectedOutput - net.Output5;
    errorSum = StoreSingle(difference * difference + errorSum);
    BackProp(net);
}

int CycleErrorPoint(const NetworkState& net) {
    NoTrace none;
    return CycleErrorPointSteps(net, none);
}

int CycleErrorPoint(const NetworkState& net, Trace& trace) {
    TraceRecorder recorder(trace);
    return CycleErrorPointSteps(net, recorder);
}

void Cycle(NetworkState& net, const std::function<void(int errorPoint)>& listener) {
    NoTrace none;
    CycleSteps(net, listener, none);
}

void Cycle(NetworkState& net, const std::function<void(int errorPoint)>& listener, Trace& trace) {
    TraceRecorder recorder(trace);
    CycleSteps(net, listener, recorder);
}

void TrainXor(NetworkState& net, Random& random, TrainingListener& listener) {
    NoTrace none;
    TrainRowsSteps(net, random, listener, none, XorPatterns, kXorRowSteps);
}

void TrainXor(NetworkState& net, Random& random, TrainingListener& listener, Trace& trace) {
    TraceRecorder recorder(trace);
    TrainRowsSteps(net, random, listener, recorder, XorPatterns, kXorRowSteps);
}

namespace {

void CheckRowCount(std::span<const XorPattern> rows) {
    // No row to draw from, or more than the draw is meant to choose among.
    if (rows.empty() || rows.size() > kMaxTrainingRows) throw ERangeError();
}

}  // namespace

void TrainRows(NetworkState& net, Random& random, TrainingListener& listener, std::span<const XorPattern> rows) {
    CheckRowCount(rows);
    NoTrace none;
    TrainRowsSteps(net, random, listener, none, rows, kSetRowSteps);
}

void TrainRows(NetworkState& net, Random& random, TrainingListener& listener, std::span<const XorPattern> rows,
               Trace& trace) {
    CheckRowCount(rows);
    TraceRecorder recorder(trace);
    TrainRowsSteps(net, random, listener, recorder, rows, kSetRowSteps);
}

void RandomizeWeights(NetworkState& net, Random& random, std::time_t now) {
    random.Seed(static_cast<std::uint32_t>(now));
    // Drawn in this order, so one seed always gives each weight the same value.
    for (const TrainableWeight& trainable : kTrainableWeights) {
        const auto n = static_cast<std::int32_t>(random.Next31() % kWeightSteps);
        net.*trainable.weight.field = StoreSingle((Wide)(n - kWeightCentre) * kWeightStep);
    }
}

}  // namespace korvel
