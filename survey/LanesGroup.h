#pragma once

// What the lanes' kernel (survey/LanesKernel-inl.h, compiled once for every
// instruction set) and the run loop around it (survey/Lanes.cpp) share: one
// group of runs, a row of values per field and a column per run, the group's
// generators side by side, and the kernel's entry points.
#include <cstddef>
#include <cstdint>

#include "engine/Network.h"
#include "engine/Training.h"

namespace korvel::lanes {

// The record's 28 fields in kNetworkFields' order, then the running error sum
// and whether the lane carries a run.
enum Slot : int {
    kWeight1,
    kWeight2,
    kWeight3,
    kWeight4,
    kWeight5,
    kWeight6,
    kBiasWeight3,
    kBiasWeight4,
    kBiasWeight5,
    kOutput3,
    kOutput4,
    kOutput5,
    kInput1,
    kInput2,
    kBiasInput,
    kLearningRate,
    kExpectedOutput,
    kOutError,
    kMomentum,
    kOldDelta1,
    kOldDelta2,
    kOldDelta3,
    kOldDelta4,
    kOldDelta5,
    kOldDelta6,
    kOldDeltaBW3,
    kOldDeltaBW4,
    kOldDeltaBW5,
    kErrorSum,
    kLive,
    kSlots
};

// The slots name the record's fields by position: slot f is the record's
// float f. A field moved in the record would silently train the wrong value.
#define KORVEL_SLOT_IS_FIELD(name) \
    static_assert(offsetof(NetworkState, name) == k##name * sizeof(float), #name " is not at its slot")
KORVEL_SLOT_IS_FIELD(Weight1);
KORVEL_SLOT_IS_FIELD(Weight2);
KORVEL_SLOT_IS_FIELD(Weight3);
KORVEL_SLOT_IS_FIELD(Weight4);
KORVEL_SLOT_IS_FIELD(Weight5);
KORVEL_SLOT_IS_FIELD(Weight6);
KORVEL_SLOT_IS_FIELD(BiasWeight3);
KORVEL_SLOT_IS_FIELD(BiasWeight4);
KORVEL_SLOT_IS_FIELD(BiasWeight5);
KORVEL_SLOT_IS_FIELD(Output3);
KORVEL_SLOT_IS_FIELD(Output4);
KORVEL_SLOT_IS_FIELD(Output5);
KORVEL_SLOT_IS_FIELD(Input1);
KORVEL_SLOT_IS_FIELD(Input2);
KORVEL_SLOT_IS_FIELD(BiasInput);
KORVEL_SLOT_IS_FIELD(LearningRate);
KORVEL_SLOT_IS_FIELD(ExpectedOutput);
KORVEL_SLOT_IS_FIELD(OutError);
KORVEL_SLOT_IS_FIELD(Momentum);
KORVEL_SLOT_IS_FIELD(OldDelta1);
KORVEL_SLOT_IS_FIELD(OldDelta2);
KORVEL_SLOT_IS_FIELD(OldDelta3);
KORVEL_SLOT_IS_FIELD(OldDelta4);
KORVEL_SLOT_IS_FIELD(OldDelta5);
KORVEL_SLOT_IS_FIELD(OldDelta6);
KORVEL_SLOT_IS_FIELD(OldDeltaBW3);
KORVEL_SLOT_IS_FIELD(OldDeltaBW4);
KORVEL_SLOT_IS_FIELD(OldDeltaBW5);
#undef KORVEL_SLOT_IS_FIELD
// Every float of the record has its slot, and nothing else is in it.
static_assert(sizeof(NetworkState) == kErrorSum * sizeof(float), "the record has a field without a slot");
constexpr int kFields = kErrorSum;

// As many doubles as the widest vector of any instruction set holds (2048
// bits). Written out, because HWY_MAX_BYTES is the first compiled set's.
constexpr std::size_t kMaxWidth = 32;
constexpr std::size_t kWords = Random::kWords;

// One group's runs. The generators are the twister's words, a row per word
// and a column per lane: `words[current]` the words being drawn from,
// `words[1 - current]` the ones before them, so that a run can hand its
// generator back (see Lanes.cpp). Every lane draws in step: `position` is
// the next word of each, `drawn` how many each drew since the group began.
struct Group {
    alignas(256) double value[kSlots][kMaxWidth] = {};
    alignas(256) std::uint32_t words[2][kWords][kMaxWidth] = {};
    int current = 0;
    std::size_t position = 0;
    std::uint64_t drawn = 0;
};

// A training set's rows widened, for the draws: row r is in1[r], in2[r], expected[r].
struct RowTable {
    alignas(64) double in1[kMaxTrainingRows] = {};
    alignas(64) double in2[kMaxTrainingRows] = {};
    alignas(64) double expected[kMaxTrainingRows] = {};
    std::uint32_t count = 1;
};

// Test knobs the kernel reads once a call: every bound times 2^-boundShift,
// and every store undecided.
struct Knobs {
    int boundShift = 0;
    bool undecided = false;
};

// One instruction set's kernel.
struct Kernel {
    std::int64_t target;
    // The runs one group carries.
    std::size_t (*width)();
    // Trains up to `count` samples, drawing each lane's row from its
    // generator; `count` never takes `position` past kWords. Stops after the
    // first sample that leaves a live lane undecided, with that sample's
    // lanes to redo in `failed` (their state is the one before it, the other
    // lanes' the one after); returns the samples made, that one included.
    std::size_t (*train)(Group& group, const RowTable& rows, std::size_t count, Knobs knobs, std::uint64_t& failed);
    // One sample from the rows the group holds, no draw; the lanes to redo.
    std::uint64_t (*sample)(Group& group, Knobs knobs);
    // The twister's next kWords words of every lane; position goes back to 0.
    void (*twist)(Group& group);
    // exp of each value, as the sigmoid takes it.
    void (*exponentials)(const double* in, double* out, std::size_t count);
};

}  // namespace korvel::lanes
