#pragma once

#include <QString>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "survey/Survey.h"
#include "survey/SurveyMapData.h"

namespace korvel {

// What every row of one survey has the same: the training set (the CSV
// gives its name), where the runs started (StartWord: random, values,
// trainer, file) and the trainings a run.
struct SurveyCsvShared {
    TrainingSet Set = XorSet();
    SurveyStart Start = SurveyStart::Values;
    int Trainings = 1;
};
SurveyCsvShared SurveyCsvSharedOf(const SurveySettings& settings);

// One layout for every start choice and axis:
//   learning_rate,momentum,seed,patterns,start,trainings,outcome,
//   start_Weight1,...,start_BiasWeight5,status,final_error_sum,converged_at,
//   Weight1,...,BiasWeight5
// learning_rate and momentum are the run's (an axis's value or the fixed
// one); start_* are the weights the run started from, after the random draw
// and a weight axis, so a row is repeated on its own by storing them, the
// rate and momentum into the start record (the start values for a random
// start), drawing nine numbers from a generator seeded with the seed (for a
// random start; else only seeding it), and training `trainings` times.
// outcome is OutcomeWord's (converged, falling, flat, error); status is "ok"
// or the error's message; converged_at is the 0-based sample, counted over
// all the trainings.
std::string SurveyCsvHeader();
std::string SurveyCsvRow(const RunResult& run, const SurveyCsvShared& shared = {});
// The header and one row for every finished run, in grid order ("\n" endings).
std::string SurveyCsv(const Survey& survey);

class SafeFileWriter;

// A survey's CSV written while it runs. The output is made when the writer
// is, before the first run, so that one that cannot be made is known at once.
// Rows go out in grid order as soon as every run before them is done, so
// what is held is the runs that finished early, not the CSV. The file is
// made as SaveSurveyCsv makes it; "-" is standard output. Throws Error
// "Cannot save survey to '<file>': <reason>".
class SurveyCsvWriter {
public:
    explicit SurveyCsvWriter(const QString& file);
    ~SurveyCsvWriter();

    // Writes the rows that follow those written, up to the first run not done.
    void WriteFinished(const Survey& survey);
    // Writes the rows of every other finished run (a cancelled survey leaves
    // gaps) and completes the file.
    void Finish(const Survey& survey);

private:
    void Send(bool all);
    [[noreturn]] void Fail(const std::string& reason) const;

    QString file_;
    std::unique_ptr<SafeFileWriter> out_;
    std::size_t next_ = 0;  // the first run whose row is not written
    std::string pending_;
};

// Written as a configuration is saved (see WriteOutputFile), so a failed
// write leaves the old file as it was. "-" is standard output. Throws
// Error "Cannot save survey to '<file>': <reason>".
void SaveSurveyCsv(const QString& file, const Survey& survey);

}  // namespace korvel
