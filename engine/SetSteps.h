#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "engine/Network.h"
#include "engine/Trace.h"
#include "engine/Training.h"

namespace korvel {

// Walking a training set by hand, row by row, and a training run that can
// stop between two samples and go on later.

// Next Row: puts rows[row % rows.size()] into the inputs and the expected
// output, then Cycles, the listener getting the cycle's error point. Returns
// the row the next Next Row takes, the one after it in the set's order (the
// first again after the last). A cursor left beyond a set that has since
// shrunk wraps into it. Raises ERangeError for a set of no rows or more than
// kMaxTrainingRows, before anything changes.
std::size_t NextRow(NetworkState& net, std::span<const XorPattern> rows, std::size_t row,
                    const std::function<void(int errorPoint)>& listener);
std::size_t NextRow(NetworkState& net, std::span<const XorPattern> rows, std::size_t row,
                    const std::function<void(int errorPoint)>& listener, Trace& trace);

// One Epoch: a Cycle on every row of the set, from the first to the last, the
// listener getting each cycle's error point. An error ends it at the row that
// raised; the rows before it keep what they changed.
void OneEpoch(NetworkState& net, std::span<const XorPattern> rows, const std::function<void(int errorPoint)>& listener);
void OneEpoch(NetworkState& net, std::span<const XorPattern> rows, const std::function<void(int errorPoint)>& listener,
              Trace& trace);

// A training run made one sample at a time. The samples, their rows, the
// reports and Finished() are TrainRows' own, bit for bit, however the run is
// cut into pieces: a run stepped 25,000 times, with any pauses between, ends
// where TrainRows ends. The run is the generator's and the record's caller's
// to keep: between two steps they may be stored and put back (an undo), and
// the run goes on from what it is given.
class SteppedRun {
public:
    // Trains the next sample; after the last one the listener gets Finished().
    // A run that is over, run to its end or stopped by an error, trains
    // nothing more and returns false. Raises as TrainRows raises, and the run
    // is then over.
    bool Step(NetworkState& net, Random& random, TrainingListener& listener, std::span<const XorPattern> rows);

    std::int32_t Samples() const { return next_; }  // samples trained so far
    bool Over() const { return over_; }

private:
    std::int32_t next_ = 0;
    float errorSum_ = 0.0f;
    std::int32_t sinceReport_ = 0;
    bool over_ = false;
};

}  // namespace korvel
