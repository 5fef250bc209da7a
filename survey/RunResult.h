#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/Network.h"
#include "engine/NetworkFields.h"
#include "engine/RunOutcome.h"
#include "engine/Training.h"
#include "survey/SurveySettings.h"

namespace korvel {

using NineWeights = std::array<float, kTrainableWeights.size()>;  // in the order of kTrainableWeights

// What a survey keeps of one run: its inputs, how it ended, and the nine
// weights it started from and left. About 120 bytes, whatever the number of
// samples.
struct RunResult {
    float LearningRate = 0.0f;
    float Momentum = 0.0f;
    std::uint32_t Seed = 0;
    std::string Error;                   // empty when the run finished; else the error's message
    std::optional<float> FinalErrorSum;  // the last training's last report, unless the run raised before it
    // The first sample of the last unbroken stretch of reports below the
    // threshold, counted over all the run's trainings (k * 25,000 + i).
    std::optional<std::int32_t> ConvergedAt;
    RunOutcome Outcome = RunOutcome::Flat;  // judged by the trainer's own classifier over all the trainings
    NineWeights StartWeights{};             // after the draw and the axes: what the run started from
    NineWeights Weights{};                  // what it left

    bool Raised() const { return !Error.empty(); }
    bool Converged() const { return ConvergedAt.has_value(); }
};

// The nine weights of a record, in the order of kTrainableWeights.
NineWeights WeightsOf(const NetworkState& net);

// Run i of a survey: PrepareRun, then settings.Trainings calls of TrainRows
// over settings.Set.rows in a row with the run's one generator, stopping at the
// first error, as that many clicks of the training button would.
RunResult RunSurveyRun(const SurveySettings& settings, std::size_t index);

// A prepared run trained `trainings` times in a row; `seed` only labels it.
RunResult RunPrepared(PreparedRun run, std::uint32_t seed, int trainings, double convergedBelow,
                      std::span<const XorPattern> rows = XorPatterns);

// The record copied, r and m stored into it, a generator seeded with s, then
// TrainRows over the rows (over XorPatterns that is TrainXor): exactly the
// run the trainer makes from that record on that training set after its
// generator is seeded with s. A raised error is part of the result, so is
// ERangeError for no rows or too many.
RunResult RunOne(const NetworkState& start, float learningRate, float momentum, std::uint32_t seed,
                 double convergedBelow, std::span<const XorPattern> rows = XorPatterns);

// The runs of the grid positions first, first + 1, ... (one a result), many at
// once in SIMD lanes: each result is its RunOne's, bit for bit. Returns how
// many of their samples the scalar engine had to make again.
std::uint64_t RunInLanes(const SurveySettings& settings, std::size_t first, std::span<RunResult> results);
// How many runs RunInLanes takes at once on this machine.
std::size_t LaneBatch();

}  // namespace korvel
