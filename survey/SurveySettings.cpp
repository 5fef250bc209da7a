/*
 * Gives the words for a survey's start and engine choices, builds the default settings, and turns
 * a run's index into the values and start record it trains with. The index is split into Y, X and
 * seed by the header's inline methods, which the functions here call. PrepareRun works from the
 * settings and the index alone, so runs can be prepared in any order.
 */
#include "survey/SurveySettings.h"

#include <array>

#include "survey/SurveyRequest.h"

namespace korvel {

WordTable<SurveyStart> StartWords() {
    static constexpr std::array<WordRow<SurveyStart>, 4> kWords{{
        {SurveyStart::Random, "random"},
        {SurveyStart::Values, "values"},
        {SurveyStart::Trainer, "trainer"},
        {SurveyStart::File, "file"},
    }};
    return kWords;
}

std::string_view StartWord(SurveyStart start) { return WordOf(StartWords(), start); }

WordTable<SurveyEngine> EngineWords() {
    static constexpr std::array<WordRow<SurveyEngine>, 2> kWords{{
        {SurveyEngine::Lanes, "lanes"},
        {SurveyEngine::Scalar, "scalar"},
    }};
    return kWords;
}

const SurveyAxis* SurveySettings::AxisOf(SurveyVariable variable) const {
    if (Y.Variable == variable) return &Y;
    if (X.Variable == variable) return &X;
    return nullptr;
}

float SurveySettings::RateAt(std::size_t index) const {
    // An axis that varies the rate wins over the fixed LearningRate, as it does in PrepareRun.
    if (Y.Variable == SurveyVariable::LearningRate) return YAt(index);
    if (X.Variable == SurveyVariable::LearningRate) return XAt(index);
    return LearningRate;
}

float SurveySettings::MomentumAt(std::size_t index) const {
    if (Y.Variable == SurveyVariable::Momentum) return YAt(index);
    if (X.Variable == SurveyVariable::Momentum) return XAt(index);
    return Momentum;
}

SurveySettings DefaultSurveySettings() {
    SurveySettings settings;
    // The defaults pass through the same parser as typed input, so typing "0.05:2:40" gives the
    // same values. The start choice is set separately because ReadSurveyRequest leaves it alone.
    ReadSurveyRequest(SurveyRequest{}, SurveyRequestNames{}, settings);
    settings.StartChoice = SurveyStart::Random;
    return settings;
}

PreparedRun PrepareRun(const SurveySettings& settings, std::size_t index) {
    PreparedRun run{settings.Start, {}};
    const std::uint32_t seed = settings.SeedAt(index);
    if (settings.StartChoice == SurveyStart::Random) {
        // Drops the copied settings.Start, so a record kept there for another start choice cannot
        // reach a random run.
        run.Net = NetworkState{};
        RandomizeWeights(run.Net, run.Generator, seed);  // seeds the generator with the seed, then draws
    } else {
        run.Generator.Seed(seed);
    }
    // The fixed values go in before the axes; the other way round they would undo an axis that
    // varies the rate or momentum.
    run.Net.LearningRate = settings.LearningRate;
    run.Net.Momentum = settings.Momentum;
    // After the draw, so a weight axis's value is the run's start weight.
    run.Net.*VariableField(settings.Y.Variable) = settings.YAt(index);
    run.Net.*VariableField(settings.X.Variable) = settings.XAt(index);
    return run;
}

}  // namespace korvel
