/*
 * Turns a survey's finished runs into CSV text, either as one string or through a writer that can
 * follow a survey under way. Both take their rows from FinishedRows, which reads the runs back in
 * blocks. The writer gathers rows in pending_, Send passes them on in pieces, and next_ marks
 * where the following call takes up. WriteFinished can be called repeatedly; Finish comes last,
 * since it commits the output.
 */
#include "survey/SurveyCsv.h"

#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "files/SafeFile.h"
#include "engine/Errors.h"
#include "engine/NetworkFields.h"
#include "files/OutputFile.h"
#include "text/NumberText.h"

namespace korvel {

SurveyCsvShared SurveyCsvSharedOf(const SurveySettings& settings) {
    return {settings.Set, settings.StartChoice, settings.Trainings};
}

std::string SurveyCsvHeader() {
    std::string header = "learning_rate,momentum,seed,patterns,start,trainings,outcome";
    for (const TrainableWeight& trainable : kTrainableWeights) {
        header += ",start_";
        header += trainable.weight.name;
    }
    header += ",status,final_error_sum,converged_at";
    for (const TrainableWeight& trainable : kTrainableWeights) {
        header += ',';
        header += trainable.weight.name;
    }
    return header + "\n";
}

std::string SurveyCsvRow(const RunResult& run, const SurveyCsvShared& shared) {
    // No message or training set's name holds a comma or a quote, so none needs quoting.
    std::string row = ShortestNumber(run.LearningRate) + "," + ShortestNumber(run.Momentum) + "," +
                      std::to_string(run.Seed) + "," + shared.Set.name + "," + std::string(StartWord(shared.Start)) +
                      "," + std::to_string(shared.Trainings) + "," + std::string(OutcomeWord(run.Outcome));
    for (const float weight : run.StartWeights) {
        row += ',';
        row += ShortestNumber(weight);
    }
    row += ",";
    row += run.Raised() ? run.Error : "ok";
    row += ",";
    // A run without this value leaves the field empty but keeps its comma, so the columns after it
    // stay in place. The same goes for ConvergedAt.
    if (run.FinalErrorSum) row += ShortestNumber(*run.FinalErrorSum);
    row += ",";
    if (run.ConvergedAt) row += std::to_string(*run.ConvergedAt);
    for (const float weight : run.Weights) {
        row += ',';
        row += ShortestNumber(weight);
    }
    return row + "\n";
}

namespace {

// Runs are read back from the survey's run file this many at a time.
constexpr std::size_t kRunsAtOnce = 4096;

// Calls row(text) for each finished run from first up to end, in grid order.
template <typename Row>
void FinishedRows(const Survey& survey, std::size_t first, std::size_t end, Row row) {
    const auto shared = SurveyCsvSharedOf(survey.Settings());
    for (std::size_t from = first; from < end; from += kRunsAtOnce) {
        // The last block is the shorter one: 10,000 runs are read as 4096, 4096 and 1808.
        const std::size_t count = std::min(kRunsAtOnce, end - from);
        // Results has an entry for unfinished runs too, so runs[k] is the run at from + k even
        // where the grid has gaps.
        const std::vector<RunResult> runs = survey.Results(from, count);
        for (std::size_t k = 0; k < count; ++k) {
            if (survey.IsDone(from + k)) row(SurveyCsvRow(runs[k], shared));
        }
    }
}

}  // namespace

std::string SurveyCsv(const Survey& survey) {
    std::string csv = SurveyCsvHeader();
    FinishedRows(survey, 0, survey.RunCount(), [&](const std::string& row) { csv += row; });
    return csv;
}

namespace {

// Rows are sent in pieces of about this size: few writes, little held.
constexpr std::size_t kPiece = 1 << 16;

std::unique_ptr<SafeFileWriter> OpenOutput(const QString& file) {
    return OpenOutputFile(QFile::encodeName(file).toStdString());
}

}  // namespace

SurveyCsvWriter::SurveyCsvWriter(const QString& file) : file_(file) {
    try {
        out_ = OpenOutput(file);
    } catch (const FileError& error) {
        Fail(error.what());
    }
    // The header waits here with the first rows, and Finish sends it even when no run finished.
    pending_ = SurveyCsvHeader();
}

SurveyCsvWriter::~SurveyCsvWriter() = default;

void SurveyCsvWriter::Fail(const std::string& reason) const {
    throw Error("Cannot save survey to '" + file_.toStdString() + "': " + reason);
}

void SurveyCsvWriter::Send(bool all) {
    // With all false, rows gather until there are 65,536 bytes; with all true, whatever is left
    // goes out.
    if (pending_.empty() || (!all && pending_.size() < kPiece)) return;
    try {
        out_->Write(pending_);
    } catch (const FileError& error) {
        Fail(error.what());
    }
    pending_.clear();
}

void SurveyCsvWriter::WriteFinished(const Survey& survey) {
    // Stops at the first gap. With runs 0, 1 and 3 done it writes 0 and 1 and leaves next_ at 2;
    // once run 2 is done, the next call writes 2 and 3.
    std::size_t end = next_;
    while (end < survey.RunCount() && survey.IsDone(end)) ++end;
    FinishedRows(survey, next_, end, [&](const std::string& row) {
        pending_ += row;
        Send(false);
    });
    next_ = end;
}

void SurveyCsvWriter::Finish(const Survey& survey) {
    // Unlike WriteFinished, this goes on past gaps to the end of the grid.
    FinishedRows(survey, next_, survey.RunCount(), [&](const std::string& row) {
        pending_ += row;
        Send(false);
    });
    next_ = survey.RunCount();
    // Must come before Commit, or the rows still short of a full piece would be missing.
    Send(true);
    try {
        out_->Commit();
    } catch (const FileError& error) {
        Fail(error.what());
    }
}

// A new writer starts at run 0, so Finish alone writes the whole grid.
void SaveSurveyCsv(const QString& file, const Survey& survey) { SurveyCsvWriter(file).Finish(survey); }

}  // namespace korvel
