#pragma once

#include <array>
#include <cstdint>
#include <ctime>
#include <functional>
#include <random>
#include <span>

#include "engine/Network.h"

namespace korvel {

struct XorPattern {
    float Input1, Input2, ExpectedOutput;
    bool operator==(const XorPattern&) const = default;
};
extern const std::array<XorPattern, 4> XorPatterns;

// A training run's length and its report spacing: the trainer's button says
// "25K", and a report gives the error sum of the last 101 samples. The 53
// samples after the last report make no report of their own.
inline constexpr std::int32_t kSamplesPerRun = 25000;
inline constexpr std::int32_t kSamplesPerReport = 101;
inline constexpr std::int32_t kReportsPerRun = kSamplesPerRun / kSamplesPerReport;
static_assert(kReportsPerRun == 247, "a run makes 247 reports; the views and the outcome's windows count on it");

struct TrainingReport {
    std::int32_t SampleIndex;  // 0-based index of the sample just trained
    float ErrorSum;            // squared errors of the last kSamplesPerReport samples
};

class TrainingListener {
public:
    virtual ~TrainingListener() = default;
    virtual void Report(const TrainingReport& report) = 0;
    virtual void Finished() = 0;
};

// One seedable sequence with a 15-bit and a 31-bit output.
class Random {
public:
    void Seed(std::uint32_t seed);
    std::uint32_t Next15();
    std::uint32_t Next31();

    // The twister's state as words, for code that runs the same sequence its
    // own way (the survey's lanes, many generators side by side): the next
    // kWords untempered words it will draw from, and the way back, a
    // generator that goes on after the given last kWords words.
    static constexpr std::size_t kWords = std::mt19937::state_size;
    using Words = std::array<std::uint32_t, kWords>;
    Words Upcoming() const;
    void ResumeAfter(const Words& last);
    // Two generators are equal when they go on with the same numbers.
    bool operator==(const Random&) const = default;

private:
    std::mt19937 generator_;
};

int CycleErrorPoint(const NetworkState& net);
void Cycle(NetworkState& net, const std::function<void(int errorPoint)>& listener);
void TrainXor(NetworkState& net, Random& random, TrainingListener& listener);
// The same commands, appending what they store to the trace; a training run
// keeps its last sample only (the sample that raised, after an error).
void Cycle(NetworkState& net, const std::function<void(int errorPoint)>& listener, Trace& trace);
// The point with the three stores that make it in the trace.
int CycleErrorPoint(const NetworkState& net, Trace& trace);
void TrainXor(NetworkState& net, Random& random, TrainingListener& listener, Trace& trace);
// The training run over any training set of 1 to kMaxTrainingRows rows: each
// sample's row is Next15() modulo the number of rows, everything else is the
// XOR run's. Over XorPatterns it is TrainXor, bit for bit (only the trace
// names the rows differently). Raises ERangeError for no rows or too many.
constexpr std::size_t kMaxTrainingRows = 16;
void TrainRows(NetworkState& net, Random& random, TrainingListener& listener, std::span<const XorPattern> rows);
void TrainRows(NetworkState& net, Random& random, TrainingListener& listener, std::span<const XorPattern> rows,
               Trace& trace);
// One sample of a training run whose row is already drawn, exactly as the
// run makes it: for code that trains runs its own way (the survey's lanes
// redo a sample with it) and must stay bit for bit the engine's.
void TrainSample(NetworkState& net, float& errorSum, const XorPattern& row);

void RandomizeWeights(NetworkState& net, Random& random, std::time_t now);

}  // namespace korvel
