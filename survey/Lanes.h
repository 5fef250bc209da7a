#pragma once

// Many training runs in step, one a SIMD lane, each giving exactly what the
// engine's TrainRows gives for it. Values are carried in double; every store
// checks that the single it keeps is certainly the one the engine's extended
// arithmetic would store, and a lane whose sample cannot be decided (or that
// raises) makes that sample again in the engine. The engine knows nothing of
// this; the survey uses it for every run that needs no trace.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "engine/Training.h"

namespace korvel {

// One run of a batch.
struct LaneRun {
    NetworkState Net;                      // the start record in, the record the run leaves out
    Random Generator;                      // seeded by the caller; left as TrainRows would leave it
    TrainingListener* Listener = nullptr;  // every report and each training's Finished(), if set
    std::string Error;                     // the message of the error that stopped the run, or empty
};

// Bound: the normal check. RedoEverySample (for tests): every store counts as
// undecided, so every sample is made by the engine, which shows that the redo
// path alone gives the same bytes.
enum class LaneCheck { Bound, RedoEverySample };

struct LaneCounts {
    std::uint64_t Samples = 0;  // samples trained, summed over the runs
    std::uint64_t Redone = 0;   // of them, made again in the engine
};

// For each run, exactly what `trainings` calls of TrainRows(run.Net,
// run.Generator, *run.Listener, rows) in a row do, stopping at the first
// error: the record, every report, the generator. Rows outside 1 to
// kMaxTrainingRows stop every run with ERangeError before any draw, as
// TrainRows does.
LaneCounts TrainRowsInLanes(std::span<LaneRun> runs, std::span<const XorPattern> rows, int trainings = 1,
                            LaneCheck check = LaneCheck::Bound);

// One sample of a training run, for tests: the row already chosen.
struct LaneSample {
    NetworkState Net;       // before, then after
    float ErrorSum = 0.0f;  // the running error sum, before, then after
    XorPattern Row{};
    std::string Error;    // the message of the error the sample raised, or empty
    bool Redone = false;  // the engine made this sample
};
// Every sample in lanes (in groups of the lane count), with the same check
// and redo as TrainRowsInLanes.
void TrainSampleInLanes(std::span<LaneSample> samples, LaneCheck check = LaneCheck::Bound);

// Tests: the exponential the lanes' sigmoid takes, of each value.
std::vector<double> LaneExponentials(std::span<const double> x);

// The runs one SIMD vector carries on the instruction set in use.
std::size_t LaneWidth();
// The name of that instruction set ("AVX3", "AVX2", "SSE4", ...), or of the one given.
std::string LaneTargetName();
std::string LaneTargetName(std::int64_t target);
// Tests: every instruction set compiled in that this machine can run, and a
// way to limit the lanes to one of them (0: every one again, the best used).
std::vector<std::int64_t> LaneTargets();
void LimitLaneTarget(std::int64_t target);
// Tests: every bound the stores are decided by, times 2^-shift (0: as the
// argument at the top of survey/LanesKernel-inl.h has them; above 1074 no
// bound at all), to show the cases that a bound too small decides wrongly.
void ScaleLaneBounds(int shift);

}  // namespace korvel
