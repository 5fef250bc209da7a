// Training runs in SIMD lanes: the run loop around the kernel of
// survey/LanesKernel-inl.h, and the choice of the instruction set. Highway
// compiles the kernel once for every instruction set it knows, so the same
// binary uses AVX-512, AVX2 or SSE4; each gives the same bytes, because every
// store is decided against the engine's own rounding, never by the lane
// arithmetic itself.
//
// The loop hands the kernel a stretch of samples at a time, up to the next
// report, the end of the training or the end of the generators' words,
// whichever comes first, so the state stays in registers across a report's
// 101 samples and the kernel is called about 250 times a run, not 25,000.
// Each lane's rows come from its own generator, the twister's words of every
// lane side by side: Random::Upcoming() gives a run's next words, the kernel
// tempers and twists them for all lanes at once, and Random::ResumeAfter()
// hands the generator back where the run left it.
//
// The file is compiled with -ffp-contract=off: a multiply fused into an
// addition behind our back would break the kernel's exactness tests.
#include "survey/Lanes.h"

#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/FloatEnvironment.h"
#include "survey/LanesGroup.h"

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "survey/Lanes.cpp"
#include "hwy/foreach_target.h"  // IWYU pragma: keep
// foreach_target.h includes this file again for every instruction set.
#include "hwy/highway.h"
#include "survey/LanesKernel-inl.h"

#if HWY_ONCE
namespace korvel {

namespace lanes {
namespace {

// --- the instruction set ----------------------------------------------------

// Highway's run-time library calibrates a timer in a static initializer,
// milliseconds at every start of a program linked with it. Only the choice
// of the instruction set needs the library (which sets this CPU and system
// run), so it is loaded when the lanes are first used, not linked: a start
// that runs no survey does not pay for it. Without the library the lanes run
// on the instruction set every x86-64 has.
std::int64_t SupportedTargets() {
    static const std::int64_t supported = [] {
        void* library = dlopen(KORVEL_HWY_LIBRARY, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) return std::int64_t{HWY_STATIC_TARGET};
        using Supported = std::int64_t (*)();
        const auto function = reinterpret_cast<Supported>(dlsym(library, "_ZN3hwy16SupportedTargetsEv"));
        return function != nullptr ? function() : std::int64_t{HWY_STATIC_TARGET};
    }();
    return supported;
}

const Kernel* const kCompiled[] = {HWY_CHOOSE_TARGET_LIST(kKernel), HWY_CHOOSE_FALLBACK(kKernel)};

std::atomic<std::int64_t> limit{0};
std::atomic<int> boundShift{0};

// The best compiled kernel this machine runs (a lower target bit is a better
// set), or the one the tests asked for.
const Kernel& Chosen() {
    const std::int64_t supported = SupportedTargets();
    const std::int64_t only = limit.load(std::memory_order_relaxed);
    const Kernel* best = nullptr;
    for (const Kernel* kernel : kCompiled) {
        if (kernel == nullptr || (kernel->target & supported) == 0) continue;
        if (only != 0 && kernel->target != only) continue;
        if (best == nullptr || kernel->target < best->target) best = kernel;
    }
    if (best == nullptr) best = &HWY_STATIC_DISPATCH(kKernel);
    return *best;
}

Knobs KnobsFor(LaneCheck check) {
    return Knobs{boundShift.load(std::memory_order_relaxed), check == LaneCheck::RedoEverySample};
}

// --- a group's values -------------------------------------------------------

// A single widens to a double exactly, except a not-a-number, which the
// conversion quiets: its bits are kept whole in the double's payload instead,
// so a record with a signalling not-a-number in a field the sample never
// stores comes back bit for bit. Lane arithmetic on such a value fails its
// store, so only the engine ever uses it.
double Widen(float value) {
    if (!std::isnan(value)) return value;
    return std::bit_cast<double>(0x7ff8000000000000u | std::bit_cast<std::uint32_t>(value));
}

float Narrow(double value) {
    if (!std::isnan(value)) return static_cast<float>(value);
    return std::bit_cast<float>(static_cast<std::uint32_t>(std::bit_cast<std::uint64_t>(value)));
}

// The record is kFields floats in the slots' order (LanesGroup.h checks it).
void Put(Group& group, std::size_t lane, const NetworkState& net, float errorSum) {
    float fields[kFields];
    std::memcpy(fields, &net, sizeof fields);
    for (int f = 0; f < kFields; ++f) group.value[f][lane] = Widen(fields[f]);
    group.value[kErrorSum][lane] = Widen(errorSum);
    group.value[kLive][lane] = 1.0;
}

NetworkState Get(const Group& group, std::size_t lane) {
    float fields[kFields];
    for (int f = 0; f < kFields; ++f) fields[f] = Narrow(group.value[f][lane]);
    NetworkState net;
    std::memcpy(&net, fields, sizeof fields);
    return net;
}

void SetRow(Group& group, std::size_t lane, const XorPattern& row) {
    group.value[kInput1][lane] = Widen(row.Input1);
    group.value[kInput2][lane] = Widen(row.Input2);
    group.value[kExpectedOutput][lane] = Widen(row.ExpectedOutput);
}

// A lane with no run: all zeros, and never undecided.
void Clear(Group& group, std::size_t lane) {
    for (auto& row : group.value) row[lane] = 0.0;
}

// The engine makes the lane's sample from the state the group kept; true if
// it raised, with the message and the state it left.
bool Redo(Group& group, std::size_t lane, const XorPattern& row, NetworkState& left, std::string& error) {
    NetworkState net = Get(group, lane);
    float errorSum = Narrow(group.value[kErrorSum][lane]);
    try {
        TrainSample(net, errorSum, row);
    } catch (const Error& raised) {
        left = net;
        error = raised.what();
        return true;
    }
    Put(group, lane, net, errorSum);
    return false;
}

// --- the generators ---------------------------------------------------------

void TakeGenerator(Group& group, std::size_t lane, const Random& generator) {
    const Random::Words words = generator.Upcoming();
    for (std::size_t i = 0; i < kWords; ++i) group.words[group.current][i][lane] = words[i];
}

// Leaves `generator`, which the group took its lane's words from, where the
// lane's draws have left them: after fewer than kWords draws by drawing them
// again (the words before the group's first are not kept), else from the last
// kWords words, which the group's two halves hold.
void GiveGeneratorBack(const Group& group, std::size_t lane, Random& generator) {
    if (group.drawn < kWords) {
        for (std::uint64_t i = 0; i < group.drawn; ++i) generator.Next15();
        return;
    }
    const std::size_t q = group.position;
    Random::Words last{};
    for (std::size_t i = 0; i < kWords; ++i) {
        last[i] = i < kWords - q ? group.words[1 - group.current][q + i][lane]
                                 : group.words[group.current][i - (kWords - q)][lane];
    }
    generator.ResumeAfter(last);
}

// The row the lane drew from the word before `position`, as Next15() % rows.
std::uint32_t RowDrawn(const Group& group, std::size_t lane, std::uint32_t rows) {
    std::uint32_t y = group.words[group.current][group.position - 1][lane];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return (y >> 17) % rows;
}

// --- the run loop -----------------------------------------------------------

template <class Each>
void ForEachLane(std::uint64_t lanes, Each each) {
    for (std::uint64_t m = lanes; m != 0; m &= m - 1) each(static_cast<std::size_t>(std::countr_zero(m)));
}

void TrainGroup(const Kernel& kernel, std::span<LaneRun> runs, std::span<const XorPattern> rows, int trainings,
                Knobs knobs, LaneCounts& counts) {
    const auto group = std::make_unique<Group>();
    RowTable table;
    table.count = static_cast<std::uint32_t>(rows.size());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        table.in1[r] = Widen(rows[r].Input1);
        table.in2[r] = Widen(rows[r].Input2);
        table.expected[r] = Widen(rows[r].ExpectedOutput);
    }
    std::uint64_t live = 0;
    for (std::size_t l = 0; l < runs.size(); ++l) {
        Put(*group, l, runs[l].Net, 0.0f);
        TakeGenerator(*group, l, runs[l].Generator);
        live |= std::uint64_t{1} << l;
    }
    const auto stop = [&](std::size_t l) {
        live &= ~(std::uint64_t{1} << l);
        Clear(*group, l);
        GiveGeneratorBack(*group, l, runs[l].Generator);
    };
    for (int t = 0; t < trainings && live != 0; ++t) {
        ForEachLane(live, [&](std::size_t l) { group->value[kErrorSum][l] = 0.0; });
        int sinceReport = 0;
        for (int k = 0; k < kSamplesPerRun && live != 0;) {
            if (group->position == kWords) kernel.twist(*group);
            const std::size_t count =
                std::min({static_cast<std::size_t>(kSamplesPerRun - k),
                          static_cast<std::size_t>(kSamplesPerReport - sinceReport), kWords - group->position});
            std::uint64_t failed = 0;
            const std::size_t done = kernel.train(*group, table, count, knobs, failed);
            counts.Samples += static_cast<std::uint64_t>(std::popcount(live)) * done;
            k += static_cast<int>(done);
            sinceReport += static_cast<int>(done);
            ForEachLane(failed & live, [&](std::size_t l) {
                ++counts.Redone;
                if (Redo(*group, l, rows[RowDrawn(*group, l, table.count)], runs[l].Net, runs[l].Error)) stop(l);
            });
            if (sinceReport == kSamplesPerReport) {
                ForEachLane(live, [&](std::size_t l) {
                    if (runs[l].Listener)
                        runs[l].Listener->Report(TrainingReport{k - 1, static_cast<float>(group->value[kErrorSum][l])});
                    group->value[kErrorSum][l] = 0.0;
                });
                sinceReport = 0;
            }
        }
        ForEachLane(live, [&](std::size_t l) {
            if (runs[l].Listener) runs[l].Listener->Finished();
        });
    }
    ForEachLane(live, [&](std::size_t l) {
        runs[l].Net = Get(*group, l);
        GiveGeneratorBack(*group, l, runs[l].Generator);
    });
}

}  // namespace
}  // namespace lanes

LaneCounts TrainRowsInLanes(std::span<LaneRun> runs, std::span<const XorPattern> rows, int trainings, LaneCheck check) {
    LaneCounts counts;
    if (trainings <= 0) return counts;
    // No row to draw from, or more than the draw is meant to choose among: the
    // engine refuses before it draws.
    if (rows.empty() || rows.size() > kMaxTrainingRows) {
        for (LaneRun& run : runs) run.Error = ERangeError().what();
        return counts;
    }
    const ExactFloatEnvironment exact;
    const lanes::Kernel& kernel = lanes::Chosen();
    const std::size_t width = kernel.width();
    for (std::size_t first = 0; first < runs.size(); first += width) {
        lanes::TrainGroup(kernel, runs.subspan(first, std::min(width, runs.size() - first)), rows, trainings,
                          lanes::KnobsFor(check), counts);
    }
    return counts;
}

void TrainSampleInLanes(std::span<LaneSample> samples, LaneCheck check) {
    using namespace lanes;
    const ExactFloatEnvironment exact;
    const Kernel& kernel = Chosen();
    const std::size_t width = kernel.width();
    const auto group = std::make_unique<Group>();
    for (std::size_t first = 0; first < samples.size(); first += width) {
        const std::span<LaneSample> part = samples.subspan(first, std::min(width, samples.size() - first));
        for (std::size_t l = 0; l < width; ++l) Clear(*group, l);
        std::uint64_t live = 0;
        for (std::size_t l = 0; l < part.size(); ++l) {
            Put(*group, l, part[l].Net, part[l].ErrorSum);
            SetRow(*group, l, part[l].Row);
            live |= std::uint64_t{1} << l;
        }
        const std::uint64_t failed = kernel.sample(*group, KnobsFor(check)) & live;
        for (std::size_t l = 0; l < part.size(); ++l) {
            LaneSample& sample = part[l];
            sample.Redone = (failed >> l & 1) != 0;
            sample.Error.clear();
            if (sample.Redone && Redo(*group, l, sample.Row, sample.Net, sample.Error)) continue;
            sample.Net = Get(*group, l);
            sample.ErrorSum = Narrow(group->value[kErrorSum][l]);
        }
    }
}

std::vector<double> LaneExponentials(std::span<const double> x) {
    std::vector<double> out(x.size());
    lanes::Chosen().exponentials(x.data(), out.data(), x.size());
    return out;
}

std::size_t LaneWidth() { return lanes::Chosen().width(); }

std::string LaneTargetName() { return LaneTargetName(lanes::Chosen().target); }

std::string LaneTargetName(std::int64_t target) { return hwy::TargetName(target); }

std::vector<std::int64_t> LaneTargets() {
    std::vector<std::int64_t> targets;
    for (const lanes::Kernel* kernel : lanes::kCompiled) {
        if (kernel != nullptr && (kernel->target & lanes::SupportedTargets()) != 0) targets.push_back(kernel->target);
    }
    std::sort(targets.begin(), targets.end());
    return targets;
}

void LimitLaneTarget(std::int64_t target) { lanes::limit.store(target, std::memory_order_relaxed); }

void ScaleLaneBounds(int shift) { lanes::boundShift.store(shift, std::memory_order_relaxed); }

}  // namespace korvel
#endif  // HWY_ONCE
