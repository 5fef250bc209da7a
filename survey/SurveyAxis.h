#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Network.h"

namespace korvel {

// What a survey axis varies: the learning rate, the momentum, or the start
// value of one of the nine trainable weights. Each is one float of the
// record, so setting an axis value is one store into the run's start record.
enum class SurveyVariable : unsigned char {
    LearningRate,
    Momentum,
    Weight1,
    Weight2,
    Weight3,
    Weight4,
    Weight5,
    Weight6,
    BiasWeight3,
    BiasWeight4,
    BiasWeight5,
};

// Every variable in the order above: the two training settings, then the
// weights in the order of kTrainableWeights.
const std::array<SurveyVariable, 11>& SurveyVariables();

// "LearningRate", "Momentum", "Weight1", ...: the record's own names, as
// --x/--y and the window's axis choosers spell them.
std::string_view VariableName(SurveyVariable variable);
// The name read back, compared as given; nothing for an unknown one.
std::optional<SurveyVariable> VariableFromName(std::string_view name);
// What a cell's description calls it before its value: "rate", "momentum",
// "Weight5" ("rate 0.5, momentum 0.9: ..." / "Weight5 0.4, Weight6 -1.2: ...").
std::string_view VariableShortCaption(SurveyVariable variable);
// What a map prints beside its axis: "learning rate", "momentum", "start Weight5".
std::string_view VariableCaption(SurveyVariable variable);
// What a count of its values is called: "learning rates", "momenta",
// "start values of Weight5".
std::string VariableValues(SurveyVariable variable);
// The field of the record it sets.
float NetworkState::*VariableField(SurveyVariable variable);
// A start weight rather than a training setting.
bool IsWeight(SurveyVariable variable);

// One axis of a survey's grid: what it varies and the values it takes.
struct SurveyAxis {
    SurveyVariable Variable = SurveyVariable::LearningRate;
    std::vector<float> Values;
    std::size_t size() const { return Values.size(); }
};

}  // namespace korvel
