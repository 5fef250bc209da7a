#pragma once

// The golden records: what the engine and the field text's reading give on
// x87, written once on x86 (MakeX87Golden.cpp says how) and read back by
// GoldenTest on every machine. One record a line, every number as its bits
// in hexadecimal:
//   ff <28 fields> -> <changed fields> <outcome>     FeedForward on a record
//   bp <28 fields> -> <changed fields> <outcome>     BackProp on a record
//   drv <single> -> <80-bit pattern>                 DrvSigmoid's wide value
//   parse <text> -> <double> | EConvertError | EOverflow
//   train <seed> <rate> <momentum> -> <28 fields> <last error sum> <outcome>
//   sample <28 fields> <error sum> <row's 3 values> -> <changed fields> <outcome> <error sum>
//       one sample of a training run (TrainSample) of the row given
// A record's 28 fields are in NetworkState's order; changed fields are
// index=bits for each field the routine changed; the outcome is "ok" or the
// error's class. '#' starts a comment line.
#include <cstdint>
#include <cstdio>
#include <bit>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/Training.h"
#include "engine/Wide.h"
#include "tests/engine/Reference.h"
#include "tests/engine/X87.h"
#include "text/FieldNumber.h"

namespace korvel::golden {

constexpr std::size_t kFieldCount = std::size(reference::kFields);

inline std::string Hex32(std::uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

inline std::string Hex64(std::uint64_t v) {
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(v));
    return text;
}

inline std::string RecordText(const NetworkState& net) {
    std::string text;
    for (const reference::NamedField& f : reference::kFields) {
        if (!text.empty()) text += ' ';
        text += Hex32(reference::Bits(net.*f.field));
    }
    return text;
}

inline std::string ChangedText(const NetworkState& before, const NetworkState& after) {
    std::string text;
    for (std::size_t i = 0; i < kFieldCount; ++i) {
        const std::uint32_t a = reference::Bits(before.*reference::kFields[i].field);
        const std::uint32_t b = reference::Bits(after.*reference::kFields[i].field);
        if (a != b) text += std::to_string(i) + "=" + Hex32(b) + " ";
    }
    return text;
}

// The 80-bit pattern of a wide value, whichever type carries it.
inline std::string WideText(Wide w) {
#if KORVEL_NATIVE_WIDE
    const PortableWide::Bits b = x87::BitsOf(w);
#else
    const PortableWide::Bits b = w.ToBits();
#endif
    char text[32];
    std::snprintf(text, sizeof text, "%04x:%016llx", b.signExponent, static_cast<unsigned long long>(b.significand));
    return text;
}

// Runs one routine on a copy of the record: what it changed and how it ended.
template <class Routine>
std::string Outcome(const NetworkState& net, Routine routine) {
    NetworkState after = net;
    std::string ending = "ok";
    try {
        routine(after);
    } catch (const EOverflow&) {
        ending = "EOverflow";
    } catch (const EInvalidOp&) {
        ending = "EInvalidOp";
    } catch (const Error&) {
        ending = "Error";
    }
    return ChangedText(net, after) + ending;
}

inline std::string ParseText(const std::string& text) {
    try {
        return Hex64(std::bit_cast<std::uint64_t>(ParseFieldNumber(text)));
    } catch (const EOverflow&) {
        return "EOverflow";
    } catch (const EConvertError&) {
        return "EConvertError";
    }
}

// A whole run from RandomizeWeights' start for a seed, at a rate and momentum.
struct LastReport : TrainingListener {
    float errorSum = 0.0f;
    void Report(const TrainingReport& r) override { errorSum = r.ErrorSum; }
    void Finished() override {}
};
inline std::string TrainText(std::uint32_t seed, float rate, float momentum) {
    NetworkState net;
    Random random;
    RandomizeWeights(net, random, static_cast<std::time_t>(seed));
    net.LearningRate = rate;
    net.Momentum = momentum;
    LastReport last;
    std::string ending = "ok";
    try {
        TrainXor(net, random, last);
    } catch (const Error& e) {
        ending = e.what();
        for (char& c : ending) c = c == ' ' ? '_' : c;
    }
    return RecordText(net) + " " + Hex32(reference::Bits(last.errorSum)) + " " + ending;
}

// One sample of a run on a record, of a row: what changed, how it ended,
// the error sum after.
inline std::string SampleText(const NetworkState& net, float errorSum, const XorPattern& row) {
    float sum = errorSum;
    const std::string changed = Outcome(net, [&](NetworkState& n) { TrainSample(n, sum, row); });
    return changed + " " + Hex32(reference::Bits(sum));
}

}  // namespace korvel::golden
