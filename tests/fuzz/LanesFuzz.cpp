// One sample in SIMD lanes against the same sample in the engine, from
// arbitrary states (any bit pattern in any field and in the row, so
// not-a-numbers, infinities, huge and tiny values, stores on rounding
// points), on every instruction set this machine runs and in the forced mode
// that redoes every sample: every field, the error sum and every raised error
// must be the engine's, bit for bit.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/NetworkFields.h"
#include "survey/Lanes.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace korvel;
using korvel::fuzz::Fail;

namespace {

LaneSample EngineSample(LaneSample s) {
    try {
        TrainSample(s.Net, s.ErrorSum, s.Row);
    } catch (const Error& error) {
        s.Error = error.what();
    }
    return s;
}

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

void Compare(const std::vector<LaneSample>& before, const std::vector<LaneSample>& lanes, const char* how) {
    for (std::size_t i = 0; i < lanes.size(); ++i) {
        const LaneSample engine = EngineSample(before[i]);
        const std::string target = LaneTargetName();
        if (lanes[i].Error != engine.Error)
            Fail("%s %s sample %zu: raised '%s', the engine '%s'", target.c_str(), how, i, lanes[i].Error.c_str(),
                 engine.Error.c_str());
        for (const NetworkField& f : kNetworkFields) {
            if (Bits(lanes[i].Net.*f.field) != Bits(engine.Net.*f.field))
                Fail("%s %s sample %zu: %s is 0x%08x, the engine's 0x%08x", target.c_str(), how, i,
                     std::string(f.name).c_str(), Bits(lanes[i].Net.*f.field), Bits(engine.Net.*f.field));
        }
        if (engine.Error.empty() && Bits(lanes[i].ErrorSum) != Bits(engine.ErrorSum))
            Fail("%s %s sample %zu: ErrorSum is 0x%08x, the engine's 0x%08x", target.c_str(), how, i,
                 Bits(lanes[i].ErrorSum), Bits(engine.ErrorSum));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    korvel::fuzz::Bytes bytes(data, size);
    std::vector<LaneSample> samples;
    // Up to 16 states, so more than one vector and a part-filled one are met.
    do {
        LaneSample s;
        // A clear low bit keeps the start values where a word is 0, so
        // mutations near a sane state are reached as easily as arbitrary bits.
        const std::uint8_t mode = bytes.Byte();
        std::vector<float*> values;
        for (const NetworkField& f : kNetworkFields) values.push_back(&(s.Net.*f.field));
        for (float* v : {&s.ErrorSum, &s.Row.Input1, &s.Row.Input2, &s.Row.ExpectedOutput}) values.push_back(v);
        for (float* v : values) {
            const std::uint32_t bits = bytes.Word();
            if ((mode & 1) || bits != 0) *v = std::bit_cast<float>(bits);
        }
        samples.push_back(s);
    } while (bytes.Left() > 0 && samples.size() < 16);

    for (const std::int64_t target : LaneTargets()) {
        LimitLaneTarget(target);
        for (const LaneCheck check : {LaneCheck::Bound, LaneCheck::RedoEverySample}) {
            std::vector<LaneSample> lanes = samples;
            TrainSampleInLanes(lanes, check);
            Compare(samples, lanes, check == LaneCheck::Bound ? "bound" : "forced");
        }
    }
    LimitLaneTarget(0);
    return 0;
}
