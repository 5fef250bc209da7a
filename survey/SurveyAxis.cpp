/*
 * Ties each survey variable to its names, its captions and the record field it sets. The learning
 * rate and momentum are spelt out in switches; every other variable becomes an index into
 * kTrainableWeights, which supplies the name and the field. The enum and that table must therefore
 * keep the same order.
 */
#include "survey/SurveyAxis.h"

#include <string>

#include "engine/NetworkFields.h"

namespace korvel {

namespace {

// Also the enum value of the first weight, so taking it off gives a weight's place in
// kTrainableWeights: Weight1 is 2 and gives 0, BiasWeight5 is 10 and gives 8.
constexpr std::size_t kSettings = 2;  // LearningRate and Momentum come before the weights

// Compares the count alone (10 + 1 == 2 + 9). Two weights swapped in the enum would still compile,
// and each would then set the other's field.
static_assert(static_cast<std::size_t>(SurveyVariable::BiasWeight5) + 1 == kSettings + kTrainableWeights.size(),
              "one variable for each trainable weight");

// For weights only: a training setting would wrap round to a huge index, so callers handle those
// two cases before their default.
std::size_t WeightIndex(SurveyVariable variable) { return static_cast<std::size_t>(variable) - kSettings; }

}  // namespace

const std::array<SurveyVariable, 11>& SurveyVariables() {
    // Counts on the enumerators running from 0 without a gap.
    static const std::array<SurveyVariable, 11> variables = [] {
        std::array<SurveyVariable, 11> all{};
        for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<SurveyVariable>(i);
        return all;
    }();
    return variables;
}

bool IsWeight(SurveyVariable variable) { return static_cast<std::size_t>(variable) >= kSettings; }

std::string_view VariableName(SurveyVariable variable) {
    switch (variable) {
        case SurveyVariable::LearningRate:
            return "LearningRate";
        case SurveyVariable::Momentum:
            return "Momentum";
        default:
            return kTrainableWeights[WeightIndex(variable)].weight.name;
    }
}

std::optional<SurveyVariable> VariableFromName(std::string_view name) {
    for (const SurveyVariable variable : SurveyVariables()) {
        if (VariableName(variable) == name) return variable;
    }
    return std::nullopt;
}

std::string_view VariableShortCaption(SurveyVariable variable) {
    switch (variable) {
        case SurveyVariable::LearningRate:
            return "rate";
        case SurveyVariable::Momentum:
            return "momentum";
        default:
            return VariableName(variable);
    }
}

std::string_view VariableCaption(SurveyVariable variable) {
    // Static because the caller gets a view: the joined strings must outlive the call.
    static const std::array<std::string, kTrainableWeights.size()> kStartCaptions = [] {
        std::array<std::string, kTrainableWeights.size()> captions;
        for (std::size_t i = 0; i < captions.size(); ++i)
            captions[i] = "start " + std::string(kTrainableWeights[i].weight.name);
        return captions;
    }();
    switch (variable) {
        case SurveyVariable::LearningRate:
            return "learning rate";
        case SurveyVariable::Momentum:
            return "momentum";
        default:
            return kStartCaptions[WeightIndex(variable)];
    }
}

std::string VariableValues(SurveyVariable variable) {
    switch (variable) {
        case SurveyVariable::LearningRate:
            return "learning rates";
        case SurveyVariable::Momentum:
            return "momenta";
        default:
            return "start values of " + std::string(VariableName(variable));
    }
}

// A pointer to member, to be applied to whichever record is being set up.
float NetworkState::*VariableField(SurveyVariable variable) {
    switch (variable) {
        case SurveyVariable::LearningRate:
            return &NetworkState::LearningRate;
        case SurveyVariable::Momentum:
            return &NetworkState::Momentum;
        default:
            return kTrainableWeights[WeightIndex(variable)].weight.field;
    }
}

}  // namespace korvel
