#include "survey/SurveyCsv.h"

#include <QBuffer>
#include <QFile>
#include <QImageWriter>

#include <cstdio>

#include "config/SafeFile.h"
#include "engine/Errors.h"
#include "engine/NetworkFields.h"
#include "survey/OutputFile.h"
#include "text/NumberText.h"
#include "survey/SurveyMap.h"

namespace korvel {

std::string SurveyCsvHeader() {
    std::string header = "learning_rate,momentum,seed,patterns,status,final_error_sum,converged_at";
    for (const TrainableWeight& trainable : kTrainableWeights) {
        header += ',';
        header += trainable.weight.name;
    }
    return header + "\n";
}

std::string SurveyCsvRow(const RunResult& run, std::string_view patterns) {
    // No message or training set's name holds a comma or a quote, so none needs quoting.
    std::string row = ShortestNumber(run.LearningRate) + "," + ShortestNumber(run.Momentum) + "," +
                      std::to_string(run.Seed) + "," + std::string(patterns) + "," + (run.Raised() ? run.Error : "ok") +
                      ",";
    if (run.FinalErrorSum) row += ShortestNumber(*run.FinalErrorSum);
    row += ",";
    if (run.ConvergedAt) row += std::to_string(*run.ConvergedAt);
    for (const float weight : run.Weights) {
        row += ',';
        row += ShortestNumber(weight);
    }
    return row + "\n";
}

std::string SurveyCsv(const Survey& survey) {
    std::string csv = SurveyCsvHeader();
    for (std::size_t i = 0; i < survey.RunCount(); ++i) {
        if (survey.IsDone(i)) csv += SurveyCsvRow(survey.Result(i), survey.Settings().PatternsName);
    }
    return csv;
}

void SaveSurveyCsv(const QString& file, const Survey& survey) {
    const std::string csv = SurveyCsv(survey);
    const auto fail = [&](const QString& reason) {
        throw Error("Cannot save survey to '" + file.toStdString() + "': " + reason.toStdString());
    };
    if (file == QLatin1String("-")) {
        if (std::fwrite(csv.data(), 1, csv.size(), stdout) != csv.size() || std::fflush(stdout) != 0) {
            fail(QStringLiteral("write error"));
        }
        return;
    }
    try {
        WriteOutputFile(QFile::encodeName(file).toStdString(), csv);
    } catch (const FileError& error) {
        fail(QString::fromUtf8(error.what()));
    }
}

void SaveSurveyMap(const QString& file, const Survey& survey) {
    const auto fail = [&](const QString& reason) {
        throw Error("Cannot save map to '" + file.toStdString() + "': " + reason.toStdString());
    };
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(RenderSurveyMap(survey))) fail(writer.errorString());
    try {
        WriteOutputFile(QFile::encodeName(file).toStdString(), std::string_view(png.constData(), png.size()));
    } catch (const FileError& error) {
        fail(QString::fromUtf8(error.what()));
    }
}

}  // namespace korvel
