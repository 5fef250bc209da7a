/*
 * Walks a training set in order, one row or one epoch at a time, and runs a sampled training one
 * sample per call. NextRow puts a row into the record and then runs Cycle on it; OneEpoch repeats
 * that from row 0. SteppedRun draws its rows at random instead and carries its error sum and
 * counters from one Step to the next.
 */
#include "engine/SetSteps.h"

#include "engine/Errors.h"
#include "engine/TraceRecorder.h"

namespace korvel {

namespace {

constexpr TraceStep kRowInput1{"Input1",
                               "Row",
                               "",
                               TraceKind::Sample,
                               "Input1 of training row r",
                               {"r"},
                               "r counts the rows of the training set in order, from 0",
                               StepId::SampleInput1};
constexpr TraceStep kRowInput2{
    "Input2", "Row", "", TraceKind::Sample, "Input2 of training row r", {"r"}, "", StepId::SampleInput2};
constexpr TraceStep kRowExpected{
    "ExpectedOutput",      "Row", "", TraceKind::Sample, "ExpectedOutput of training row r", {"r"}, "",
    StepId::SampleExpected};

// Runs before anything is stored, so a refused set leaves the record as it was, and the remainders
// by rows.size() never divide by 0.
void CheckRows(std::span<const XorPattern> rows) {
    if (rows.empty() || rows.size() > kMaxTrainingRows) throw ERangeError();
}

// One template serves both NextRow overloads, so the traced and the plain walk make the same three
// stores in the same order.
template <class Recorder>
void PutRow(NetworkState& net, const XorPattern& row, std::size_t r, Recorder& record) {
    net.Input1 = record.Assign(kRowInput1, row.Input1, r);
    net.Input2 = record.Assign(kRowInput2, row.Input2, r);
    net.ExpectedOutput = record.Assign(kRowExpected, row.ExpectedOutput, r);
}

}  // namespace

std::size_t NextRow(NetworkState& net, std::span<const XorPattern> rows, std::size_t row,
                    const std::function<void(int errorPoint)>& listener) {
    CheckRows(rows);
    // A row past the end wraps round: with 4 rows, 5 means row 1, and the call returns 2.
    const std::size_t r = row % rows.size();
    NoTrace none;
    PutRow(net, rows[r], r, none);
    Cycle(net, listener);
    return (r + 1) % rows.size();
}

std::size_t NextRow(NetworkState& net, std::span<const XorPattern> rows, std::size_t row,
                    const std::function<void(int errorPoint)>& listener, Trace& trace) {
    CheckRows(rows);
    const std::size_t r = row % rows.size();
    TraceRecorder recorder(trace);
    PutRow(net, rows[r], r, recorder);
    Cycle(net, listener, trace);
    return (r + 1) % rows.size();
}

void OneEpoch(NetworkState& net, std::span<const XorPattern> rows,
              const std::function<void(int errorPoint)>& listener) {
    // NextRow checks too, but with an empty set the loop would never reach it and the epoch would
    // pass without an error.
    CheckRows(rows);
    for (std::size_t r = 0; r < rows.size(); ++r) NextRow(net, rows, r, listener);
}

void OneEpoch(NetworkState& net, std::span<const XorPattern> rows, const std::function<void(int errorPoint)>& listener,
              Trace& trace) {
    CheckRows(rows);
    for (std::size_t r = 0; r < rows.size(); ++r) NextRow(net, rows, r, listener, trace);
}

bool SteppedRun::Step(NetworkState& net, Random& random, TrainingListener& listener, std::span<const XorPattern> rows) {
    if (over_) return false;
    // A refused set raises before the draw and before over_ is set, so the run can go on with a
    // valid one.
    CheckRows(rows);
    // The run's own order: the draw, the sample, then a report every
    // kSamplesPerReport samples, and Finished() after the last.
    const XorPattern& row = rows[random.Next15() % rows.size()];
    over_ = true;  // until the sample is made: a sample that raises ends the run
    TrainSample(net, errorSum_, row);
    over_ = false;
    if (++sinceReport_ == kSamplesPerReport) {
        // next_ is advanced only further down, so the report carries the index of the sample that
        // completed the sum.
        listener.Report(TrainingReport{next_, errorSum_});
        errorSum_ = 0.0f;
        sinceReport_ = 0;
    }
    if (++next_ == kSamplesPerRun) {
        // Set before the call, so a Finished that raises still leaves the run over. This last step
        // returns true; the one after it returns false.
        over_ = true;
        listener.Finished();
    }
    return true;
}

}  // namespace korvel
