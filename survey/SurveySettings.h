#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Network.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"
#include "engine/Words.h"
#include "survey/SurveyAxis.h"

namespace korvel {

// How a survey trains its runs: in SIMD lanes, many at once, or one by one in
// the scalar engine. Both give the same bytes; the switch is there to compare.
enum class SurveyEngine { Lanes, Scalar };
WordTable<SurveyEngine> EngineWords();  // "lanes", "scalar"

// Where each run's start record comes from.
enum class SurveyStart {
    Random,   // the start values with the nine weights drawn as Randomize Weights draws them at the run's seed
    Values,   // the start values
    Trainer,  // the trainer's record (the Survey window only)
    File,     // a record read from a .kvl file (korvel-lab survey --start FILE.kvl)
};

// The CSV's `start` column and --start's words: "random", "values",
// "trainer", "file".
WordTable<SurveyStart> StartWords();
std::string_view StartWord(SurveyStart start);

// The most training runs in a row one survey run makes (--trainings).
inline constexpr int kMostTrainings = 40;

// Everything a survey needs.
//
// The grid is Y (the outer axis, up the map) by X (across the map) by seed,
// in that order: run i is IndexOf(y, x, seed). Each run starts from `Start`
// (for a random start, everything but the nine weights, which are drawn),
// takes LearningRate and Momentum, then the two axes' values (an axis
// overrides the fixed value it varies), and trains `Trainings` times in a row
// with one generator. PrepareRun does exactly that.
//
// A default-constructed SurveySettings is a blank one (start values, one
// seed, no grid) for code that fills in its own; the survey's defaults, which
// korvel-lab survey and the Survey window share, are DefaultSurveySettings().
struct SurveySettings {
    SurveyStart StartChoice = SurveyStart::Values;
    // The start record, previous changes and all: the start values, the
    // trainer's or the file's. Not read for SurveyStart::Random, whose runs
    // take everything but the drawn weights from the start values.
    NetworkState Start;
    std::string StartFile;  // SurveyStart::File: the file's name, for the title
    SurveyAxis Y{SurveyVariable::LearningRate, {}};
    SurveyAxis X{SurveyVariable::Momentum, {}};
    // The rate and momentum of a run where no axis varies them.
    float LearningRate = NetworkState{}.LearningRate;
    float Momentum = NetworkState{}.Momentum;
    int Trainings = 1;  // 1 to kMostTrainings
    std::uint32_t FirstSeed = 1;
    std::uint32_t SeedCount = 1;
    double ConvergedBelow = 1.0;
    // What every run trains on: its rows (1 to kMaxTrainingRows), its name
    // for the CSV and its caption for the map.
    TrainingSet Set = XorSet();
    SurveyEngine Engine = SurveyEngine::Lanes;

    std::size_t RunCount() const { return Y.size() * X.size() * SeedCount; }
    std::size_t IndexOf(std::size_t y, std::size_t x, std::size_t seed) const {
        return (y * X.size() + x) * SeedCount + seed;
    }
    std::size_t YIndexAt(std::size_t index) const { return index / (X.size() * SeedCount); }
    std::size_t XIndexAt(std::size_t index) const { return index / SeedCount % X.size(); }
    float YAt(std::size_t index) const { return Y.Values[YIndexAt(index)]; }
    float XAt(std::size_t index) const { return X.Values[XIndexAt(index)]; }
    std::uint32_t SeedAt(std::size_t index) const { return FirstSeed + static_cast<std::uint32_t>(index % SeedCount); }
    // The rate and momentum of run i: an axis's value, else the fixed one.
    float RateAt(std::size_t index) const;
    float MomentumAt(std::size_t index) const;
    // The axis that varies this, if one does.
    const SurveyAxis* AxisOf(SurveyVariable variable) const;
};

// The survey's defaults, the same on the command line and in the window: 40
// learning rates from 0.05 to 2 up, 20 momenta from 0 to 0.95 across, 10
// seeds from 1, random starts, one training a run, converged below 1, XOR.
// Their texts are SurveyRequest's defaults (SurveyRequest.h).
SurveySettings DefaultSurveySettings();

// A run ready to train: its start record (after the draw, the fixed rate and
// momentum, and the axes) and its generator, where the draw left it for a
// random start, else just seeded with the run's seed.
struct PreparedRun {
    NetworkState Net;
    Random Generator;
};

// Run i of the grid, prepared. For a random start with seed s: the generator
// is seeded with s and RandomizeWeights(net, generator, s) draws the nine
// weights into the start values, exactly what Randomize Weights does when the
// clock reads s; the training goes on with the same generator.
PreparedRun PrepareRun(const SurveySettings& settings, std::size_t index);

}  // namespace korvel
