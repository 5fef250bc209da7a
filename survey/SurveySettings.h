#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "engine/Training.h"

namespace korvel {

// How a survey trains its runs: in SIMD lanes, many at once, or one by one in
// the scalar engine. Both give the same bytes; the switch is there to compare.
enum class SurveyEngine { Lanes, Scalar };

// Everything a survey needs: the record every run starts from (all of it, the
// previous changes too), the training set, the grid and the convergence
// threshold.
struct SurveySettings {
    NetworkState Start;
    std::vector<float> Rates;
    std::vector<float> Momenta;
    std::uint32_t FirstSeed = 1;
    std::uint32_t SeedCount = 1;
    double ConvergedBelow = 1.0;
    // The rows every run trains on (1 to kMaxTrainingRows), and what the CSV
    // calls them: a truth table's name ("xor") or "custom".
    std::vector<XorPattern> Rows{XorPatterns.begin(), XorPatterns.end()};
    std::string PatternsName = "xor";
    SurveyEngine Engine = SurveyEngine::Lanes;

    std::size_t RunCount() const { return Rates.size() * Momenta.size() * SeedCount; }
    // Grid order: rate, then momentum, then seed.
    std::size_t IndexOf(std::size_t rate, std::size_t momentum, std::size_t seed) const {
        return (rate * Momenta.size() + momentum) * SeedCount + seed;
    }
    float RateAt(std::size_t index) const { return Rates[index / (Momenta.size() * SeedCount)]; }
    float MomentumAt(std::size_t index) const { return Momenta[index / SeedCount % Momenta.size()]; }
    std::uint32_t SeedAt(std::size_t index) const { return FirstSeed + static_cast<std::uint32_t>(index % SeedCount); }
};

}  // namespace korvel
