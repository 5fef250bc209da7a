#pragma once

#include <QString>

#include <string>
#include <string_view>

#include "survey/Survey.h"

namespace korvel {

// learning_rate,momentum,seed,patterns,status,final_error_sum,converged_at,Weight1,...,BiasWeight5
// where patterns is the training set's name as SurveySettings::PatternsName
// holds it.
std::string SurveyCsvHeader();
std::string SurveyCsvRow(const RunResult& run, std::string_view patterns = "xor");
// The header and one row for every finished run, in grid order ("\n" endings).
std::string SurveyCsv(const Survey& survey);

// Written as a configuration is saved (see WriteOutputFile), so a failed
// write leaves the old file as it was. "-" is standard output. Throws
// Error "Cannot save survey to '<file>': <reason>".
void SaveSurveyCsv(const QString& file, const Survey& survey);

// The map (RenderSurveyMap) as PNG, made whole in memory and then written
// like the CSV; a file name is needed ("-" is none). Throws Error
// "Cannot save map to '<file>': <reason>".
void SaveSurveyMap(const QString& file, const Survey& survey);

}  // namespace korvel
