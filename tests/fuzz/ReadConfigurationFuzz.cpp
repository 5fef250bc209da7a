// ReadConfiguration on arbitrary bytes, from the start values: it must not
// throw or crash, never store an infinity or a not-a-number, leave alone every
// field whose key the input does not hold (and every field that has no key),
// and what it leaves must survive saving and loading again unchanged.
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <exception>
#include <sstream>
#include <string>

#include "config/Configuration.h"
#include "engine/Network.h"
#include "tests/fuzz/FuzzSupport.h"

using namespace korvel;
using korvel::fuzz::Fail;

namespace {

struct Keyed {
    const char* key;
    float NetworkState::*field;
};

const Keyed keyed[] = {
    {"LearningRate", &NetworkState::LearningRate}, {"Momentum", &NetworkState::Momentum},
    {"BiasInput", &NetworkState::BiasInput},       {"Weight1", &NetworkState::Weight1},
    {"Weight2", &NetworkState::Weight2},           {"Weight3", &NetworkState::Weight3},
    {"Weight4", &NetworkState::Weight4},           {"Weight5", &NetworkState::Weight5},
    {"Weight6", &NetworkState::Weight6},           {"Bias3", &NetworkState::BiasWeight3},
    {"Bias4", &NetworkState::BiasWeight4},         {"Bias5", &NetworkState::BiasWeight5},
};

float NetworkState::*const unkeyed[] = {
    &NetworkState::Output3,   &NetworkState::Output4,        &NetworkState::Output5,     &NetworkState::Input1,
    &NetworkState::Input2,    &NetworkState::ExpectedOutput, &NetworkState::OutError,    &NetworkState::OldDelta1,
    &NetworkState::OldDelta2, &NetworkState::OldDelta3,      &NetworkState::OldDelta4,   &NetworkState::OldDelta5,
    &NetworkState::OldDelta6, &NetworkState::OldDeltaBW3,    &NetworkState::OldDeltaBW4, &NetworkState::OldDeltaBW5,
};

bool Same(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

NetworkState Read(const std::string& bytes, const NetworkState& from) {
    NetworkState net = from;
    std::istringstream in(bytes);
    try {
        ReadConfiguration(in, net);
    } catch (const std::exception& e) {
        Fail("reading raised: %s", e.what());
    }
    return net;
}

std::string Written(const NetworkState& net) {
    std::ostringstream out;
    WriteConfiguration(out, net);
    return out.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input(reinterpret_cast<const char*>(data), size);
    const NetworkState start;
    const NetworkState read = Read(input, start);

    for (const Keyed& k : keyed) {
        const float v = read.*k.field;
        if (!std::isfinite(v)) Fail("%s stored as %g", k.key, v);
        if (input.find(k.key) == std::string::npos && !Same(v, start.*k.field))
            Fail("%s changed to %g though the input does not name it", k.key, v);
    }
    for (auto field : unkeyed) {
        if (!Same(read.*field, start.*field)) Fail("a field without a key changed to %g", read.*field);
    }

    // A saved state loads back as itself once the six-decimal rounding is done.
    const NetworkState once = Read(Written(read), start);
    const NetworkState twice = Read(Written(once), start);
    for (const Keyed& k : keyed) {
        if (!Same(once.*k.field, twice.*k.field))
            Fail("%s: %.9g saved and loaded becomes %.9g", k.key, once.*k.field, twice.*k.field);
        if (std::fabs(once.*k.field - read.*k.field) > 5e-7 + std::fabs(read.*k.field) * 1.2e-7)
            Fail("%s: %.9g saved and loaded becomes %.9g", k.key, read.*k.field, once.*k.field);
    }
    return 0;
}
