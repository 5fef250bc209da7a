// Writes the golden records (Golden.h) from this machine's x87 arithmetic.
// Only an x86 build with the windows can make them all (the survey's lanes
// find the undecided samples); the command is
//
//   build-test/tests/engine/golden/make_x87_golden > tests/engine/golden/x87.txt
//
// It takes a few seconds. Beside ordinary cases it keeps the extreme ones
// where another extended type gives other bytes: each state and input is
// also worked with the same expressions in binary128 (ARM64's and
// WebAssembly's long double) and in double (MSVC's and Apple's), and the
// first of those that part from x87 are written. The search is seeded, so
// the file comes out the same every time.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "tests/engine/golden/Golden.h"
#if KORVEL_GOLDEN_LANES
#include "survey/Lanes.h"
#endif

#if !KORVEL_HAVE_X87
int main() {
    std::fputs("The golden records are made where long double is the x87 format (x86).\n", stderr);
    return 1;
}
#else

namespace {

using namespace korvel;
__extension__ typedef __float128 Quad;

// The engine's two routines with their intermediates in T, written after
// engine/Network.cpp: the same operands, the same order.
template <class T>
float Store(T wide) {
    if (wide != wide) throw EInvalidOp();
    const float stored = static_cast<float>(wide);
    if (std::isinf(stored)) throw EOverflow();
    return stored;
}

template <class T>
float Sigmoid(float x) {
    if (x > 80.0f) return 1.0f;
    if (x < -80.0f || std::isnan(x)) return 0.0f;
    const float f = Store<T>(static_cast<T>(std::exp(-static_cast<double>(x))));
    return Store<T>(T(1) / (T(1) + static_cast<T>(f)));
}

template <class T>
T Derivative(float x) {
    const float s = Sigmoid<T>(x);
    return static_cast<T>(s) * (T(1) - static_cast<T>(s));
}

using F = float NetworkState::*;
struct Link {
    F source, weight, oldDelta;
};
constexpr Link kNode3[] = {{&NetworkState::Input1, &NetworkState::Weight1, &NetworkState::OldDelta1},
                           {&NetworkState::Input2, &NetworkState::Weight2, &NetworkState::OldDelta2},
                           {&NetworkState::BiasInput, &NetworkState::BiasWeight3, &NetworkState::OldDeltaBW3}};
constexpr Link kNode4[] = {{&NetworkState::Input1, &NetworkState::Weight3, &NetworkState::OldDelta3},
                           {&NetworkState::Input2, &NetworkState::Weight4, &NetworkState::OldDelta4},
                           {&NetworkState::BiasInput, &NetworkState::BiasWeight4, &NetworkState::OldDeltaBW4}};
constexpr Link kNode5[] = {{&NetworkState::Output3, &NetworkState::Weight5, &NetworkState::OldDelta5},
                           {&NetworkState::Output4, &NetworkState::Weight6, &NetworkState::OldDelta6},
                           {&NetworkState::BiasInput, &NetworkState::BiasWeight5, &NetworkState::OldDeltaBW5}};

template <class T>
float Sum(const NetworkState& n, const Link (&links)[3]) {
    return Store<T>(static_cast<T>(n.*links[0].source) * static_cast<T>(n.*links[0].weight) +
                    static_cast<T>(n.*links[1].source) * static_cast<T>(n.*links[1].weight) +
                    static_cast<T>(n.*links[2].source) * static_cast<T>(n.*links[2].weight));
}

template <class T>
void Forward(NetworkState& n) {
    n.Output3 = Sigmoid<T>(Sum<T>(n, kNode3));
    n.Output4 = Sigmoid<T>(Sum<T>(n, kNode4));
    n.Output5 = Sigmoid<T>(Sum<T>(n, kNode5));
}

template <class T>
void Change(NetworkState& n, const Link (&links)[3], float error) {
    for (const Link& l : links) {
        const float delta =
            Store<T>(static_cast<T>(n.LearningRate) * static_cast<T>(error) * static_cast<T>(n.*l.source));
        n.*l.weight = Store<T>(static_cast<T>(n.*l.oldDelta) * static_cast<T>(n.Momentum) + static_cast<T>(delta) +
                               static_cast<T>(n.*l.weight));
        n.*l.oldDelta = delta;
    }
}

template <class T>
void Back(NetworkState& n) {
    T slope = Derivative<T>(Sum<T>(n, kNode5));
    n.OutError = Store<T>(slope * (static_cast<T>(n.ExpectedOutput) - static_cast<T>(n.Output5)));
    Change<T>(n, kNode5, n.OutError);
    slope = Derivative<T>(Sum<T>(n, kNode3));
    Change<T>(n, kNode3, Store<T>(slope * static_cast<T>(n.OutError) * static_cast<T>(n.Weight5)));
    slope = Derivative<T>(Sum<T>(n, kNode4));
    Change<T>(n, kNode4, Store<T>(slope * static_cast<T>(n.OutError) * static_cast<T>(n.Weight6)));
}

template <class Routine>
std::string Ending(NetworkState net, Routine routine) {
    std::string ending = "ok";
    try {
        routine(net);
    } catch (const EOverflow&) {
        ending = "EOverflow";
    } catch (const EInvalidOp&) {
        ending = "EInvalidOp";
    }
    return golden::RecordText(net) + ending;
}

std::mt19937_64 random64(27);

float AnyFloat(int spread) {
    const auto sign = static_cast<std::uint32_t>(random64() & 1) << 31;
    const auto exponent = static_cast<std::uint32_t>(127 + static_cast<int>(random64() % (2 * spread + 1)) - spread);
    return std::bit_cast<float>(sign | exponent << 23 | static_cast<std::uint32_t>(random64() & 0x7FFFFF));
}

// A record far from any training run: every value of any sign and size.
NetworkState Extreme() {
    NetworkState n;
    for (const reference::NamedField& f : reference::kFields) n.*f.field = AnyFloat(40);
    n.Input1 = random64() % 2 == 0 ? 1.0f : AnyFloat(4);
    n.Input2 = random64() % 2 == 0 ? 0.0f : AnyFloat(4);
    n.BiasInput = 1.0f;
    n.Output3 = std::fabs(AnyFloat(3));
    n.Output4 = std::fabs(AnyFloat(3));
    n.Output5 = std::fabs(AnyFloat(3));
    return n;
}

// A record whose node 3 sum is a single's midpoint with a tail below it,
// which one type keeps and another rounds away.
NetworkState Midpoint() {
    NetworkState n = Extreme();
    const float w = AnyFloat(10);
    const int e = std::ilogb(w);
    n.Input1 = n.Input2 = n.BiasInput = 1.0f;
    n.Weight1 = w;
    n.Weight2 = std::copysign(std::ldexp(1.0f, e - 24), random64() % 2 == 0 ? w : -w);
    // 5 to 90 bits below the single's last: within x87's 64 bits and beyond
    // double's, or beyond x87's and within binary128's.
    n.BiasWeight3 = std::copysign(std::ldexp(1.0f, e - 24 - 5 - static_cast<int>(random64() % 85)),
                                  random64() % 2 == 0 ? 1.0f : -1.0f);
    return n;
}

NetworkState Ordinary() {
    NetworkState n;
    Random random;
    RandomizeWeights(n, random, static_cast<std::time_t>(random64() % 100000));
    n.Input1 = static_cast<float>(random64() % 2);
    n.Input2 = static_cast<float>(random64() % 2);
    n.ExpectedOutput = static_cast<float>(random64() % 2);
    FeedForward(n);
    return n;
}

struct Kept {
    std::vector<std::string> lines;
    int quad = 0, dbl = 0, plain = 0;
};

// Keeps a case where binary128 or double parts from x87, up to a count of
// each, and the first few ordinary ones.
void Consider(Kept& kept, const std::string& line, bool quadParts, bool doubleParts, int limit, int ordinary) {
    if (quadParts && kept.quad < limit) {
        ++kept.quad;
        kept.lines.push_back(line);
    } else if (doubleParts && kept.dbl < limit) {
        ++kept.dbl;
        kept.lines.push_back(line);
    } else if (!quadParts && !doubleParts && kept.plain < ordinary) {
        ++kept.plain;
        kept.lines.push_back(line);
    }
}

// The record in T, forward or back, and how it ended.
template <class T>
std::string Typed(bool forward, const NetworkState& n) {
    return Ending(n, [forward](NetworkState& m) { forward ? Forward<T>(m) : Back<T>(m); });
}

void SearchRoutine(bool forward, int limit) {
    const char* tag = forward ? "ff" : "bp";
    const auto engine = [forward](NetworkState& m) { forward ? FeedForward(m) : BackProp(m); };
    Kept kept;
    for (long i = 0; i < 2'000'000 && (kept.quad < limit || kept.dbl < limit); ++i) {
        const NetworkState n = i % 50 == 0 ? Ordinary() : i % 4 == 0 ? Midpoint() : Extreme();
        const std::string x87 = Ending(n, engine);
        if (x87 != Typed<long double>(forward, n)) {
            std::fprintf(stderr, "the %s written here is not the engine's\n", tag);
            std::exit(1);
        }
        Consider(kept, std::string(tag) + " " + golden::RecordText(n) + " -> " + golden::Outcome(n, engine),
                 x87 != Typed<Quad>(forward, n), x87 != Typed<double>(forward, n), limit, 30);
    }
    std::printf("# %s: %d records where binary128 parts from x87, %d where double does, %d others\n", tag, kept.quad,
                kept.dbl, kept.plain);
    for (const std::string& line : kept.lines) std::printf("%s\n", line.c_str());
}

// DrvSigmoid's wide value: s(1 − s) keeps every bit in both types until s
// is so small that 1 − s needs more than 64 bits.
void SearchDerivative() {
    Kept kept;
    std::uniform_real_distribution<float> deep(-80.0f, -20.0f), near(-12.0f, 12.0f);
    for (int i = 0; i < 200000 && (kept.quad < 40 || kept.plain < 20); ++i) {
        const float x = i % 10 == 0 ? near(random64) : deep(random64);
        const long double wide = DrvSigmoid(x);
        if (wide != Derivative<long double>(x)) {
            std::fputs("the derivative written here is not the engine's\n", stderr);
            std::exit(1);
        }
        const bool quad = static_cast<Quad>(wide) != Derivative<Quad>(x);
        const bool dbl = wide != static_cast<long double>(Derivative<double>(x));
        Consider(kept, "drv " + golden::Hex32(reference::Bits(x)) + " -> " + golden::WideText(wide), quad, dbl, 40, 20);
    }
    std::printf("# drv: %d inputs where binary128 parts from x87, %d where double does, %d others\n", kept.quad,
                kept.dbl, kept.plain);
    for (const std::string& line : kept.lines) std::printf("%s\n", line.c_str());
}

// The field text's reading rounds to the 64-bit significand, then to double.
// Where that double rounding differs from the one correctly rounded reading
// (which binary128, with its 113 bits, nearly always gives) the text is kept.
void SearchParse() {
    Kept kept;
    for (int i = 0; i < 2'000'000 && (kept.quad < 60 || kept.plain < 20); ++i) {
        std::string digits;
        const int count = 1 + static_cast<int>(random64() % 24);
        for (int d = 0; d < count; ++d) digits += static_cast<char>('0' + random64() % 10);
        const int point = static_cast<int>(random64() % (count + 1));
        std::string text = (random64() % 4 == 0 ? "-" : "") + digits.substr(0, point) + "." + digits.substr(point);
        text += "E" + std::to_string(static_cast<int>(random64() % 640) - 330);
        const std::string got = golden::ParseText(text);
        std::string plain = text;
        const double nearest = std::strtod(plain.c_str(), nullptr);
        const bool parts =
            got != golden::Hex64(std::bit_cast<std::uint64_t>(nearest)) && std::isfinite(nearest) && got.size() == 16;
        Consider(kept, "parse " + text + " -> " + got, parts, false, 60, 20);
    }
    for (const char* text : {"1E309", "-1.7976931348623159E308", "1.7976931348623157E308", "4.9E-324", "2.4E-324", "1",
                             "0.1", ".", "1E", "abc", "--1", "1E-5000"}) {
        kept.lines.push_back(std::string("parse ") + text + " -> " + golden::ParseText(text));
    }
    std::printf("# parse: %d texts where x87's double rounding parts from the nearest double, %d others\n", kept.quad,
                kept.plain + 12);
    for (const std::string& line : kept.lines) std::printf("%s\n", line.c_str());
}

void Runs() {
    struct Run {
        std::uint32_t seed;
        float rate, momentum;
    };
    // 986 at 0.1 and 0.3 is a run where double parts from x87 (at sample 23,648).
    const Run runs[] = {{986, 0.1f, 0.3f}, {1, 0.1f, 0.3f},  {2, 0.1f, 0.3f},    {42, 0.1f, 0.3f},
                        {7, 0.5f, 0.9f},   {11, 2.0f, 0.0f}, {13, 10.0f, 0.99f}, {17, 1e30f, 0.3f}};
    std::printf("# train: %zu runs from RandomizeWeights' start\n", std::size(runs));
    for (const Run& r : runs) {
        std::printf("train %u %s %s -> %s\n", r.seed, golden::Hex32(reference::Bits(r.rate)).c_str(),
                    golden::Hex32(reference::Bits(r.momentum)).c_str(),
                    golden::TrainText(r.seed, r.rate, r.momentum).c_str());
    }
}

#if KORVEL_GOLDEN_LANES
// Samples of ordinary training runs that the survey's lanes, which carry
// their values in double, could not decide and made again in the engine:
// the samples nearest to a rounding's edge.
void SearchUndecided() {
    std::vector<std::string> lines;
    for (std::uint32_t seed = 1; seed <= 400 && lines.size() < 40; ++seed) {
        NetworkState net;
        Random random;
        RandomizeWeights(net, random, static_cast<std::time_t>(seed));
        net.LearningRate = seed % 2 == 0 ? 0.1f : 0.7f;
        net.Momentum = seed % 3 == 0 ? 0.0f : 0.9f;
        std::vector<LaneSample> samples;
        float errorSum = 0.0f;
        try {
            for (int k = 0; k < kSamplesPerRun; ++k) {
                const XorPattern& row = XorPatterns[random.Next15() % XorPatterns.size()];
                samples.push_back(LaneSample{net, errorSum, row, {}, false});
                TrainSample(net, errorSum, row);
                if ((k + 1) % kSamplesPerReport == 0) errorSum = 0.0f;
            }
        } catch (const Error&) {}
        std::vector<LaneSample> lanes = samples;
        TrainSampleInLanes(lanes);
        for (std::size_t i = 0; i < lanes.size() && lines.size() < 40; ++i) {
            if (!lanes[i].Redone || !lanes[i].Error.empty()) continue;
            const LaneSample& s = samples[i];
            lines.push_back("sample " + golden::RecordText(s.Net) + " " + golden::Hex32(reference::Bits(s.ErrorSum)) +
                            " " + golden::Hex32(reference::Bits(s.Row.Input1)) + " " +
                            golden::Hex32(reference::Bits(s.Row.Input2)) + " " +
                            golden::Hex32(reference::Bits(s.Row.ExpectedOutput)) + " -> " +
                            golden::SampleText(s.Net, s.ErrorSum, s.Row));
        }
    }
    std::printf("# sample: %zu samples of training runs the lanes left undecided\n", lines.size());
    for (const std::string& line : lines) std::printf("%s\n", line.c_str());
}
#endif

}  // namespace

int main() {
    std::printf("# x87 results, made by tests/engine/golden/MakeX87Golden.cpp; see Golden.h for the format.\n");
    SearchRoutine(true, 60);
    SearchRoutine(false, 60);
    SearchDerivative();
    SearchParse();
    Runs();
#if KORVEL_GOLDEN_LANES
    SearchUndecided();
#endif
    return 0;
}

#endif
