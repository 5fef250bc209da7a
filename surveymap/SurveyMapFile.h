#pragma once

#include <QString>

#include <memory>

#include "survey/Survey.h"
#include "survey/SurveyMapData.h"

namespace korvel {

class SafeFileWriter;

// The map as PNG, into an output made when the writer is, as for the CSV.
// Throws Error "Cannot save map to '<file>': <reason>".
class SurveyMapWriter {
public:
    explicit SurveyMapWriter(const QString& file);
    ~SurveyMapWriter();
    void Write(const Survey& survey, MapKind kind = MapKind::Converged);

private:
    [[noreturn]] void Fail(const QString& reason) const;

    QString file_;
    std::unique_ptr<SafeFileWriter> out_;
};

// The map (RenderSurveyMap) as PNG, made whole in memory and then written
// like the CSV; a file name is needed ("-" is none). Throws Error
// "Cannot save map to '<file>': <reason>".
void SaveSurveyMap(const QString& file, const Survey& survey, MapKind kind = MapKind::Converged);

}  // namespace korvel
