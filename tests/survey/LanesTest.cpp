// Runs in lanes against the engine, bit for bit, on every instruction set this
// machine runs: single samples from random, wild and adversarial states (a
// store exactly on, and one double step beside, a rounding midpoint, the
// largest single, the sigmoid's cut-offs), and whole runs with their reports,
// errors and generators. The forced mode, where every sample is redone,
// must give the same bytes.
#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/FloatEnvironment.h"
#include "engine/Network.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"
#include "survey/Lanes.h"
#include "tests/engine/Reference.h"

namespace korvel {
namespace {

using reference::Bits;
using reference::FirstMismatch;

// The engine's own sample: the body of its training loop, row already drawn.
LaneSample EngineSample(LaneSample s) {
    try {
        TrainSample(s.Net, s.ErrorSum, s.Row);
    } catch (const Error& error) {
        s.Error = error.what();
    }
    return s;
}

std::string SampleMismatch(const LaneSample& lanes, const LaneSample& engine) {
    if (lanes.Error != engine.Error) return "error '" + lanes.Error + "', expected '" + engine.Error + "'";
    if (std::string m = FirstMismatch(lanes.Net, engine.Net); !m.empty()) return m;
    if (engine.Error.empty() && Bits(lanes.ErrorSum) != Bits(engine.ErrorSum))
        return "ErrorSum is " + std::to_string(lanes.ErrorSum) + ", expected " + std::to_string(engine.ErrorSum);
    return {};
}

class LanesOnEveryTarget : public testing::TestWithParam<std::int64_t> {
protected:
    void SetUp() override {
        LimitLaneTarget(GetParam());
        ASSERT_EQ(LaneTargetName(), LaneTargetName(GetParam()));
    }
    void TearDown() override { LimitLaneTarget(0); }

    // Every sample in lanes, then each against the engine; returns how many were redone.
    static std::size_t ExpectSameAsEngine(std::vector<LaneSample> samples, LaneCheck check = LaneCheck::Bound) {
        const std::vector<LaneSample> before = samples;
        TrainSampleInLanes(samples, check);
        std::size_t redone = 0;
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const std::string mismatch = SampleMismatch(samples[i], EngineSample(before[i]));
            EXPECT_EQ(mismatch, "") << "sample " << i << (samples[i].Redone ? " (redone)" : " (in lanes)");
            if (!mismatch.empty()) break;
            if (check == LaneCheck::RedoEverySample) {
                EXPECT_TRUE(samples[i].Redone);
            }
            redone += samples[i].Redone;
        }
        return redone;
    }
};

// --- states ---------------------------------------------------------------

float Uniform(std::mt19937& g, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(g); }

// A state as training makes them, with a row of any training set.
LaneSample Realistic(std::mt19937& g) {
    LaneSample s;
    NetworkState& n = s.Net;
    for (float* w : {&n.Weight1, &n.Weight2, &n.Weight3, &n.Weight4, &n.Weight5, &n.Weight6, &n.BiasWeight3,
                     &n.BiasWeight4, &n.BiasWeight5})
        *w = Uniform(g, -6.0f, 6.0f);
    for (float* d : {&n.OldDelta1, &n.OldDelta2, &n.OldDelta3, &n.OldDelta4, &n.OldDelta5, &n.OldDelta6, &n.OldDeltaBW3,
                     &n.OldDeltaBW4, &n.OldDeltaBW5})
        *d = Uniform(g, -0.3f, 0.3f);
    n.LearningRate = Uniform(g, 0.0f, 4.0f);
    n.Momentum = g() % 8 == 0 ? 0.0f : Uniform(g, 0.0f, 1.0f);
    n.Output3 = Uniform(g, 0.0f, 1.0f);
    n.OutError = Uniform(g, -0.2f, 0.2f);
    s.ErrorSum = g() % 4 == 0 ? 0.0f : Uniform(g, 0.0f, 60.0f);
    if (g() % 2 == 0) {
        s.Row = XorPatterns[g() % 4];
    } else {
        s.Row = {Uniform(g, -3.0f, 3.0f), Uniform(g, -3.0f, 3.0f), Uniform(g, -1.0f, 2.0f)};
    }
    return s;
}

// Any bit pattern in a few fields: not-a-numbers, infinities, huge and tiny values.
LaneSample Wild(std::mt19937& g) {
    LaneSample s = Realistic(g);
    float* const fields[] = {&s.Net.Weight1,   &s.Net.Weight5,        &s.Net.BiasWeight4, &s.Net.OldDelta2,
                             &s.Net.OldDelta6, &s.Net.LearningRate,   &s.Net.Momentum,    &s.Net.BiasInput,
                             &s.Row.Input1,    &s.Row.ExpectedOutput, &s.ErrorSum};
    const int count = 1 + static_cast<int>(g() % 3);
    for (int i = 0; i < count; ++i) {
        const std::uint32_t bits = g();
        // Mostly finite values of any size, some not-a-numbers and infinities.
        *fields[g() % std::size(fields)] = std::bit_cast<float>(g() % 16 == 0 ? bits | 0x7f800000u : bits);
    }
    return s;
}

// A rounding point and what lies beside it, as a sum p1 + p2 + p3 of
// singles: p1 is a single, p2 the half step that makes a midpoint (or 0),
// p3 a whole double step either way (the double sum is still exact), or a
// fraction of one, which the extended sum keeps and the double rounds away:
// a quarter step above a midpoint rounds up in the engine while the double
// lands on the midpoint itself.
struct Sum {
    float p1, p2, p3;
};
std::vector<Sum> PointsAndNeighbours(std::mt19937& g) {
    std::vector<Sum> sums;
    const auto around = [&](float p1, float p2) {
        const int e = std::ilogb(static_cast<double>(p1) + p2);
        const float step = std::ldexp(1.0f, e - 52);
        for (float k : {-1.0f, -0.75f, -0.5f, -0.25f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
            sums.push_back({p1, p2, k * step});
    };
    for (int i = 0; i < 40; ++i) {
        // a midpoint between two singles, and the single itself, of any size
        const float p1 = std::ldexp(Uniform(g, 1.0f, 2.0f), static_cast<int>(g() % 20) - 10) * (g() % 2 ? 1 : -1);
        const float half = std::ldexp(1.0f, std::ilogb(p1) - 24) * (p1 < 0 ? -1 : 1);
        around(p1, half);
        around(p1, 0.0f);
    }
    // the largest single, and the point where a store overflows
    around(FLT_MAX, 0.0f);
    around(FLT_MAX, 0x1p103f);
    around(-FLT_MAX, -0x1p103f);
    // the sigmoid's cut-offs, and the singles next to them
    for (float x : {80.0f, -80.0f, std::nextafter(80.0f, 0.0f), std::nextafter(80.0f, 100.0f),
                    std::nextafter(-80.0f, 0.0f), std::nextafter(-80.0f, -100.0f)})
        around(x, 0.0f);
    return sums;
}

// Forward sums on those points: Input1 × Weight1 + Input2 × Weight2 + BiasInput × BiasWeight3
// (and the same for nodes 4 and 5), the inputs 1.
std::vector<LaneSample> ForwardSumCases(std::mt19937& g) {
    std::vector<LaneSample> cases;
    for (const Sum& sum : PointsAndNeighbours(g)) {
        for (int node = 0; node < 3; ++node) {
            LaneSample s = Realistic(g);
            s.Row = {1.0f, 1.0f, static_cast<float>(g() % 2)};
            s.Net.BiasInput = 1.0f;
            if (node == 0) {
                s.Net.Weight1 = sum.p1, s.Net.Weight2 = sum.p2, s.Net.BiasWeight3 = sum.p3;
            } else if (node == 1) {
                s.Net.Weight3 = sum.p1, s.Net.Weight4 = sum.p2, s.Net.BiasWeight4 = sum.p3;
            } else {
                // The output node's sum: hidden outputs of 1 need sums above 80.
                s.Net.Weight1 = s.Net.Weight3 = 50.0f;
                s.Net.Weight2 = s.Net.Weight4 = 50.0f;
                s.Net.Weight5 = sum.p1, s.Net.Weight6 = sum.p2;
                s.Net.BiasInput = 1.0f;
                s.Net.BiasWeight5 = sum.p3;
            }
            cases.push_back(s);
        }
    }
    return cases;
}

// Weight changes on those points: with no learning rate every delta is 0,
// so a weight becomes OldDelta × Momentum + Weight. The product must be
// p2 + p3, a half step and a double step either way: 2^k × (1 ± 2^-28),
// split into two singles (1 + 2^-28 = 17/16 × 15790321/2^24).
std::vector<LaneSample> WeightChangeCases(std::mt19937& g) {
    std::vector<LaneSample> cases;
    float NetworkState::*const weights[] = {&NetworkState::Weight5, &NetworkState::BiasWeight3, &NetworkState::Weight4};
    float NetworkState::*const deltas[] = {&NetworkState::OldDelta5, &NetworkState::OldDeltaBW3,
                                           &NetworkState::OldDelta4};
    for (const Sum& sum : PointsAndNeighbours(g)) {
        if (sum.p2 == 0.0f) continue;
        if (sum.p3 != 0.0f && std::ilogb(sum.p3) != std::ilogb(sum.p1) - 52 + (std::abs(sum.p1) >= 0x1p127f)) continue;
        for (int w = 0; w < 3; ++w) {
            LaneSample s = Realistic(g);
            s.Net.LearningRate = 0.0f;
            for (float* d : {&s.Net.OldDelta1, &s.Net.OldDelta2, &s.Net.OldDelta3, &s.Net.OldDelta4, &s.Net.OldDelta5,
                             &s.Net.OldDelta6, &s.Net.OldDeltaBW3, &s.Net.OldDeltaBW4, &s.Net.OldDeltaBW5})
                *d = 0.0f;
            s.Net.*weights[w] = sum.p1;
            if (sum.p3 == 0.0f) {
                s.Net.*deltas[w] = sum.p2, s.Net.Momentum = 1.0f;
            } else if ((sum.p3 < 0) == (sum.p2 < 0)) {  // 1 + 2^-28
                s.Net.*deltas[w] = sum.p2 * 1.0625f, s.Net.Momentum = 15790321.0f * 0x1p-24f;
            } else {  // 1 - 2^-28 = (1 + 2^-14)(1 - 2^-14)
                s.Net.*deltas[w] = sum.p2 * (1.0f + 0x1p-14f), s.Net.Momentum = 1.0f - 0x1p-14f;
            }
            cases.push_back(s);
        }
    }
    return cases;
}

// The error sum on a midpoint: an output stuck at 1 (its sum far above the
// cut-off) and an expected output of 0 add exactly 1, and 2^24 + 1 lies
// halfway between two singles; an expected output of a little more than 0
// puts the square one rounding below 1.
std::vector<LaneSample> ErrorSumCases(std::mt19937& g) {
    std::vector<LaneSample> cases;
    for (float sum : {0x1p24f, 0x1p24f + 2.0f, 0x1p25f, 0x1p23f + 1.0f, 3.0f}) {
        for (float expected : {0.0f, 0x1p-30f, -0x1p-30f, 0x1p-12f, 2.0f}) {
            LaneSample s = Realistic(g);
            s.Net.Weight5 = s.Net.Weight6 = 0.0f;
            s.Net.BiasWeight5 = 90.0f;
            s.Net.BiasInput = 1.0f;
            s.ErrorSum = sum;
            s.Row = {0.0f, 1.0f, expected};
            cases.push_back(s);
        }
    }
    return cases;
}

// Zeros of either sign and singles too small for a normal single, where a
// bound around 0 reaches both -0 and +0: the sign of a stored zero is part
// of its value.
std::vector<LaneSample> SignedZeroCases(std::mt19937& g) {
    std::vector<LaneSample> cases;
    for (int i = 0; i < 400; ++i) {
        LaneSample s = Realistic(g);
        float* const fields[] = {&s.Net.Weight1,   &s.Net.Weight2,   &s.Net.BiasWeight3, &s.Net.Weight5,
                                 &s.Net.OldDelta1, &s.Net.OldDelta5, &s.Net.Momentum,    &s.Net.LearningRate,
                                 &s.Row.Input1,    &s.Row.Input2,    &s.Net.BiasWeight5, &s.Net.OldDeltaBW3};
        for (float* f : fields) {
            switch (g() % 4) {
                case 0:
                    *f = -0.0f;
                    break;
                case 1:
                    *f = 0.0f;
                    break;
                case 2:
                    *f = std::bit_cast<float>(static_cast<std::uint32_t>(g() % 0x800000u | (g() % 2) << 31));
                    break;
                default:
                    break;
            }
        }
        cases.push_back(s);
    }
    return cases;
}

// Sums whose exponential lies nearest a midpoint between two singles: the
// closest of many arguments, found with the C library's exp.
std::vector<LaneSample> ExponentialCases(std::mt19937& g) {
    struct Near {
        float x;
        double distance;
    };
    std::vector<Near> nearest;
    for (int i = 0; i < 200000; ++i) {
        const float x = Uniform(g, -80.0f, 80.0f);
        const double e = std::exp(-static_cast<double>(x));
        const auto f = static_cast<float>(e);
        const double other = e > f ? std::nextafter(f, INFINITY) : std::nextafter(f, -INFINITY);
        const double mid = (static_cast<double>(f) + other) / 2;
        nearest.push_back({x, std::abs(e - mid) / e});
    }
    std::partial_sort(nearest.begin(), nearest.begin() + 48, nearest.end(),
                      [](const Near& a, const Near& b) { return a.distance < b.distance; });
    std::vector<LaneSample> cases;
    for (int i = 0; i < 48; ++i) {
        LaneSample s = Realistic(g);
        s.Row = {1.0f, 0.0f, 1.0f};
        s.Net.BiasInput = 0.0f;
        s.Net.Weight1 = nearest[i].x;
        cases.push_back(s);
    }
    return cases;
}

// --- single samples -------------------------------------------------------

TEST_P(LanesOnEveryTarget, RandomStatesGiveTheEnginesSample) {
    std::mt19937 g(20);
    std::vector<LaneSample> samples;
    for (int i = 0; i < 20000; ++i) samples.push_back(Realistic(g));
    const std::size_t redone = ExpectSameAsEngine(samples);
    // Nearly every sample is decided in lanes; a loose bound would show here.
    EXPECT_LT(redone, samples.size() / 200) << redone << " of " << samples.size() << " redone";
}

TEST_P(LanesOnEveryTarget, WildStatesRaiseOrStoreAsTheEngineDoes) {
    std::mt19937 g(21);
    std::vector<LaneSample> samples;
    for (int i = 0; i < 20000; ++i) samples.push_back(Wild(g));
    const std::size_t redone = ExpectSameAsEngine(samples);
    EXPECT_GT(redone, 0u);
}

TEST_P(LanesOnEveryTarget, StoresOnAndBesideRoundingPoints) {
    std::mt19937 g(22);
    struct Family {
        const char* name;
        std::vector<LaneSample> samples;
        bool someUndecided;  // the exponentials' nearest are still far outside their bound
    };
    const Family families[] = {{"forward sums", ForwardSumCases(g), true},
                               {"weight changes", WeightChangeCases(g), true},
                               {"error sums", ErrorSumCases(g), true},
                               {"signed zeros", SignedZeroCases(g), true},
                               {"exponentials", ExponentialCases(g), false}};
    for (const Family& family : families) {
        SCOPED_TRACE(family.name);
        const std::size_t redone = ExpectSameAsEngine(family.samples);
        // Both paths are taken: exact sums are decided in lanes, midpoints
        // and all; a sum the double rounds goes to the engine when near one.
        EXPECT_LT(redone, family.samples.size());
        if (family.someUndecided) {
            EXPECT_GT(redone, 0u);
        }
    }
}

// Sums beyond the sigmoid's cut-offs, in all three nodes at once: the
// outputs there are exactly 1 and 0, and the lanes decide the stores they
// make at the cut-off instead of leaving every saturated sample to the
// engine. At the cut-offs themselves the engine computes the sigmoid, and a
// delta of an output near 2^-116 can round to zero, which the lanes leave to it.
TEST_P(LanesOnEveryTarget, SaturatedNodesAreTheEnginesAndDecidedInLanes) {
    std::mt19937 g(25);
    const auto saturated = [&](std::initializer_list<float> sums) {
        std::vector<LaneSample> samples;
        for (const float x : sums) {
            for (int i = 0; i < 4; ++i) {
                LaneSample s = Realistic(g);
                // sum3 = x and sum4 = -x, so one hidden output is 1 and the other 0, and sum5 = x.
                s.Row = {1.0f, 0.0f, 1.0f};
                s.Net.BiasInput = 0.0f;
                s.Net.Weight1 = x;
                s.Net.Weight3 = -x;
                s.Net.Weight5 = x;
                s.Net.Weight6 = x;
                samples.push_back(s);
            }
        }
        return samples;
    };
    ExpectSameAsEngine(saturated({80.0f, -80.0f}));
    EXPECT_EQ(ExpectSameAsEngine(saturated({std::nextafter(80.0f, 100.0f), 80.5f, 1e4f, 3e38f,
                                            std::nextafter(-80.0f, -100.0f), -80.5f, -1e4f, -3e38f})),
              0u);
}

// The sigmoid's two stores, decided on the bits of the double: sums whose
// exponential, or whose quotient 1 / (1 + f), lies just inside its bound of
// a midpoint between two singles (fewer double steps from it than 2B, 1024
// for the exponential and 32 for the quotient) go to the engine, and those
// just outside are decided in lanes. Found with the C library's exp.
TEST_P(LanesOnEveryTarget, SigmoidStoresNearAMidpointGoToTheEngineOnlyInsideTheBound) {
    std::mt19937 g(26);
    const auto hiddenSums = [&](std::initializer_list<float> sums) {
        std::vector<LaneSample> samples;
        for (const float x : sums) {
            LaneSample s = Realistic(g);
            s.Row = {1.0f, 0.0f, 1.0f};
            s.Net.BiasInput = 0.0f;
            s.Net.Weight1 = x;  // sum3 = x
            samples.push_back(s);
        }
        return samples;
    };
    // 761, 152 and 723 steps from a midpoint, and the quotient 18 steps from one twice
    const std::vector<LaneSample> inside =
        hiddenSums({0x1.041068p-2f, 0x1.0a2fdp-2f, 0x1.0a79e8p-2f, 0x1.0e07fap-2f, 0x1.19ba6cp-2f});
    EXPECT_EQ(ExpectSameAsEngine(inside), inside.size());
    // 1099, 1043 and 1032 steps, and the quotient 40, 47 and 56
    const std::vector<LaneSample> outside =
        hiddenSums({0x1.b095fcp-2f, 0x1.b67ceap-1f, 0x1.019b8ep+0f, 0x1.62f414p+3f, 0x1.70d982p+3f, 0x1.ab77e6p+3f});
    EXPECT_EQ(ExpectSameAsEngine(outside), 0u);
}

TEST_P(LanesOnEveryTarget, ForcedRedoGivesTheSameSamples) {
    std::mt19937 g(23);
    std::vector<LaneSample> samples;
    for (int i = 0; i < 500; ++i) samples.push_back(i % 2 ? Wild(g) : Realistic(g));
    for (LaneSample& s : ForwardSumCases(g)) samples.push_back(s);
    ExpectSameAsEngine(samples, LaneCheck::RedoEverySample);
}

// --- whole runs -----------------------------------------------------------

class KeepReports final : public TrainingListener {
public:
    void Report(const TrainingReport& report) override {
        reports.push_back({report.SampleIndex, Bits(report.ErrorSum)});
    }
    void Finished() override { ++finished; }
    std::vector<std::pair<std::int32_t, std::uint32_t>> reports;
    int finished = 0;
};

struct RunCase {
    const char* name;
    std::uint32_t startSeed;  // 0: the start values; else weights drawn with this seed
    float rate, momentum;
    std::uint32_t seed;
    std::vector<XorPattern> rows;
    std::uint32_t advance = 0;  // draws made before the run, so runs start at any word of the generator
};

std::vector<XorPattern> Table(const char* name) {
    const auto& rows = FindTruthTable(name)->rows;
    return {rows.begin(), rows.end()};
}

std::vector<RunCase> RunCases() {
    const std::vector<XorPattern> xorRows = Table("xor");
    return {
        {"start values", 0, 0.1f, 0.3f, 1, xorRows},
        {"fast", 0, 2.0f, 0.9f, 7, xorRows},
        {"no momentum", 0, 0.5f, 0.0f, 3, xorRows},
        {"random start", 11, 1.3f, 0.5f, 4, xorRows},
        {"random start no momentum", 12, 0.8f, 0.0f, 9, xorRows},
        {"and", 0, 1.0f, 0.4f, 2, Table("and")},
        {"nor", 13, 0.3f, 0.8f, 5, Table("nor")},
        {"custom rows", 0, 0.7f, 0.6f, 6, {{0.5f, -1.25f, 0.75f}, {3.0f, 0.1f, 0.0f}, {-2.0f, 2.0f, 1.0f}}},
        {"one row", 14, 0.2f, 0.2f, 8, {{1.0f, 1.0f, 1.0f}}},
        {"overflows", 0, 1e30f, 0.5f, 10, xorRows},
        {"expected 1e20", 0, 0.5f, 0.5f, 12, {{1.0f, 0.0f, 1e20f}, {0.0f, 1.0f, 0.0f}}},
    };
}

struct RunOutcomeBits {
    NetworkState net;
    std::vector<std::pair<std::int32_t, std::uint32_t>> reports;
    int finished = 0;
    std::string error;
    std::vector<std::uint32_t> nextDraws;  // more than a block of the twister's words
};

std::vector<std::uint32_t> NextDraws(Random& random) {
    std::vector<std::uint32_t> draws(700);
    for (std::uint32_t& d : draws) d = random.Next31();
    return draws;
}

NetworkState StartOf(const RunCase& c) {
    NetworkState net;
    if (c.startSeed != 0) {
        Random r;
        RandomizeWeights(net, r, c.startSeed);
    }
    net.LearningRate = c.rate;
    net.Momentum = c.momentum;
    return net;
}

RunOutcomeBits ScalarRun(const RunCase& c, int trainings) {
    RunOutcomeBits out;
    out.net = StartOf(c);
    Random random;
    random.Seed(c.seed);
    for (std::uint32_t i = 0; i < c.advance; ++i) random.Next15();
    KeepReports listener;
    try {
        for (int t = 0; t < trainings; ++t) TrainRows(out.net, random, listener, c.rows);
    } catch (const Error& error) {
        out.error = error.what();
    }
    out.reports = listener.reports;
    out.finished = listener.finished;
    out.nextDraws = NextDraws(random);
    return out;
}

void ExpectSameRuns(const RunOutcomeBits& lanes, const RunOutcomeBits& scalar, const char* name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(lanes.error, scalar.error);
    EXPECT_EQ(FirstMismatch(lanes.net, scalar.net), "");
    EXPECT_EQ(lanes.reports, scalar.reports);
    EXPECT_EQ(lanes.finished, scalar.finished);
    EXPECT_EQ(lanes.nextDraws, scalar.nextDraws);
}

// Runs sharing one batch train on their own rows; so each case is trained
// in a batch of its own copies with different seeds, beside runs that raise.
void ExpectRunsAsEngine(int trainings, LaneCheck check) {
    for (const RunCase& c : RunCases()) {
        std::vector<RunCase> batch;
        // More runs than one vector holds, and not a multiple of it.
        for (std::uint32_t i = 0; i < LaneWidth() + 3; ++i) {
            RunCase copy = c;
            copy.seed = c.seed + 100 * i;
            copy.advance = 53 * i;
            if (i % 4 == 3) copy.rate = 1e30f;  // raises beside the others
            batch.push_back(copy);
        }
        std::vector<LaneRun> runs(batch.size());
        std::vector<KeepReports> listeners(batch.size());
        for (std::size_t i = 0; i < batch.size(); ++i) {
            runs[i].Net = StartOf(batch[i]);
            runs[i].Generator.Seed(batch[i].seed);
            for (std::uint32_t k = 0; k < batch[i].advance; ++k) runs[i].Generator.Next15();
            runs[i].Listener = &listeners[i];
        }
        const LaneCounts counts = TrainRowsInLanes(runs, c.rows, trainings, check);
        EXPECT_GT(counts.Samples, 0u);
        if (check == LaneCheck::RedoEverySample) {
            EXPECT_EQ(counts.Redone, counts.Samples);
        }
        for (std::size_t i = 0; i < batch.size(); ++i) {
            RunOutcomeBits lanes{runs[i].Net, listeners[i].reports, listeners[i].finished, runs[i].Error,
                                 NextDraws(runs[i].Generator)};
            ExpectSameRuns(lanes, ScalarRun(batch[i], trainings), c.name);
        }
    }
}

TEST_P(LanesOnEveryTarget, WholeRunsAreTheEnginesRuns) { ExpectRunsAsEngine(1, LaneCheck::Bound); }

TEST_P(LanesOnEveryTarget, TrainingsInARowContinueTheGenerator) { ExpectRunsAsEngine(2, LaneCheck::Bound); }

INSTANTIATE_TEST_SUITE_P(Targets, LanesOnEveryTarget, testing::ValuesIn(LaneTargets()),
                         [](const testing::TestParamInfo<std::int64_t>& info) { return LaneTargetName(info.param); });

TEST(Lanes, ForcedRedoGivesTheSameRuns) { ExpectRunsAsEngine(1, LaneCheck::RedoEverySample); }

TEST(Lanes, RowsTheEngineRefusesStopEveryRunBeforeADraw) {
    const std::vector<XorPattern> tooMany(kMaxTrainingRows + 1, XorPatterns[0]);
    for (const std::vector<XorPattern>& rows : {std::vector<XorPattern>{}, tooMany}) {
        std::vector<LaneRun> runs(3);
        for (LaneRun& run : runs) run.Generator.Seed(5);
        TrainRowsInLanes(runs, rows);
        for (LaneRun& run : runs) {
            EXPECT_EQ(run.Error, ERangeError().what());
            EXPECT_EQ(FirstMismatch(run.Net, NetworkState{}), "");
            Random fresh;
            fresh.Seed(5);
            EXPECT_EQ(run.Generator.Next31(), fresh.Next31());
        }
    }
}

// The premise of the exponential's bound: the lanes' exp (a table's on
// eight-double vectors, Highway's elsewhere) and the C library's differ by a
// few double steps at most, far inside kExpBound (2^-44, 256 steps), over
// the whole range the sigmoid takes it.
TEST_P(LanesOnEveryTarget, ExponentialsAgreeFarInsideTheirBound) {
    std::mt19937 g(24);
    std::vector<double> x;
    for (int i = 0; i < 1000000; ++i) x.push_back(-static_cast<double>(Uniform(g, -80.0f, 80.0f)));
    for (float edge : {80.0f, -80.0f, 0.0f, 1e-30f, -1e-30f}) x.push_back(-static_cast<double>(edge));
    const std::vector<double> lanes = LaneExponentials(x);
    double worst = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double library = std::exp(x[i]);
        worst = std::max(worst, std::abs(lanes[i] - library) / library);
    }
    EXPECT_LE(worst, 8 * 0x1p-52) << "worst relative difference " << worst / 0x1p-52 << " double steps";
    EXPECT_EQ(LaneExponentials(std::vector<double>{0.0})[0], 1.0);
}

// --- the bound's margin ---------------------------------------------------

// Forward sums that cancel: p1 = 2^a and p3 = -2^a around p2 = x, the
// product of two singles near 1. The double rounds 2^a + x at 2^(a-52),
// the extended at 2^(a-63), so the two sums differ by up to 2^(a-53),
// while the singles beside x are 2^-24 or 2^-23 apart: with a from 29 to
// 31 the double's steps are coarser than half of those, so D and X fall on
// two sides of a midpoint in a good share of them, some just inside what
// the bound covers and some just outside it. The sum
// itself is no field; the output the sigmoid makes of it is, and moves with
// it, its slope near 0.5 being a quarter.
std::vector<LaneSample> CancellingSumCases(std::mt19937& g) {
    std::vector<LaneSample> cases;
    for (int i = 0; i < 3000; ++i) {
        LaneSample s = Realistic(g);
        const float big = std::ldexp(1.0f, 29 + static_cast<int>(g() % 3)) * (g() % 2 ? 1.0f : -1.0f);
        s.Row = {1.0f, Uniform(g, 1.0f, 2.0f), s.Row.ExpectedOutput};
        s.Net.BiasInput = 1.0f;
        const float small = Uniform(g, 0.5f, 1.0f) * (g() % 2 ? 1.0f : -1.0f);
        if (i % 2 == 0) {
            s.Net.Weight1 = big, s.Net.Weight2 = small, s.Net.BiasWeight3 = -big;
        } else {
            s.Net.Weight3 = big, s.Net.Weight4 = small, s.Net.BiasWeight4 = -big;
        }
        cases.push_back(s);
    }
    return cases;
}

constexpr int kNoBound = 1100;  // 2^-1100 is 0 in double

// The samples that differ from the engine's with every bound times 2^-shift.
std::size_t WrongAtShift(const std::vector<LaneSample>& cases, int shift) {
    std::vector<LaneSample> lanes = cases;
    ScaleLaneBounds(shift);
    TrainSampleInLanes(lanes);
    ScaleLaneBounds(0);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < cases.size(); ++i) wrong += !SampleMismatch(lanes[i], EngineSample(cases[i])).empty();
    return wrong;
}

// The argument at the top of survey/LanesKernel-inl.h makes a sum's bound
// 2^4 times what its roundings need (2^-53·|s| here): so the cancelling
// sums must be right at every shift up to 4, and the test, which compares
// twice the bound and leaves a sliver of 2^-24 aside for the value's own
// part, turns the first of them wrong at 7, where a bound of 2^-56 lets a
// double that is a single stand for an extended value 2^-24·|x| away. Wrong
// from 5 would say the argument claims a margin it does not have; never
// wrong, that the cases do not reach the bound. The single roundings on a
// midpoint (a double on it that the extended value is not on) are caught by
// any bound at all, and wrong without one.
TEST_P(LanesOnEveryTarget, BoundMarginIsMeasuredByCasesThatATighterBoundGetsWrong) {
    std::mt19937 g(25);
    const std::vector<LaneSample> cancelling = CancellingSumCases(g);
    int firstWrong = -1;
    for (int shift = 0; shift <= 12 && firstWrong < 0; ++shift) {
        if (WrongAtShift(cancelling, shift) > 0) firstWrong = shift;
    }
    EXPECT_EQ(firstWrong, 7) << "first wrong at shift " << firstWrong << " (-1: none up to 12)";
    RecordProperty("first_wrong_shift", firstWrong);

    struct Family {
        const char* name;
        std::vector<LaneSample> samples;
    };
    const Family midpoints[] = {{"forward sums", ForwardSumCases(g)}, {"error sums", ErrorSumCases(g)}};
    for (const Family& family : midpoints) {
        SCOPED_TRACE(family.name);
        EXPECT_EQ(WrongAtShift(family.samples, 0), 0u);
        EXPECT_GT(WrongAtShift(family.samples, kNoBound), 0u);
    }
}

// --- the floating-point environment -----------------------------------------

#if defined(__x86_64__) || defined(__i386__)
// Flush-to-zero and denormals-are-zero on, the x87 unit at 24 bits: what a
// library may leave a thread in. Stores of subnormal size are where the
// lanes and the engine then part.
TEST_P(LanesOnEveryTarget, AWrongFloatEnvironmentIsSetRightForTheWorkAndPutBack) {
    std::mt19937 g(26);
    std::vector<LaneSample> samples = SignedZeroCases(g);
    for (int i = 0; i < 400; ++i) {
        LaneSample s = Realistic(g);
        s.Net.LearningRate = 0x1p-60f;
        s.Net.OutError = 0x1p-70f;
        s.Net.Weight2 = std::bit_cast<float>(static_cast<std::uint32_t>(g() % 0x800000u));
        s.Row.Input2 = 0x1p-20f;
        samples.push_back(s);
    }
    std::vector<LaneSample> engine;
    for (const LaneSample& s : samples) engine.push_back(EngineSample(s));

    const FloatControl right = ReadFloatControl();
    const FloatControl wrong{right.sse | 0x8040u, static_cast<unsigned short>(right.x87 & ~0x0300u)};
    WriteFloatControl(wrong);
    EXPECT_FALSE(FloatEnvironmentIsExact());
    std::vector<LaneSample> lanes = samples;
    TrainSampleInLanes(lanes);
    const bool stillWrong = ReadFloatControl() == wrong;
    WriteFloatControl(right);
    EXPECT_TRUE(stillWrong) << "the caller's environment was not put back";
    EXPECT_TRUE(FloatEnvironmentIsExact());
    for (std::size_t i = 0; i < samples.size(); ++i) {
        ASSERT_EQ(SampleMismatch(lanes[i], engine[i]), "") << "sample " << i;
    }
}
#endif

// Highway's library is loaded by name when the lanes first run; were it not
// found, the lanes would quietly keep to the one instruction set every x86-64
// has. Every x86-64 since 2006 runs SSSE3.
#if defined(__x86_64__)
TEST(Lanes, HighwaysLibraryIsFoundAndChoosesAWiderSet) {
    EXPECT_GT(LaneTargets().size(), 1u);
    EXPECT_NE(LaneTargetName(), "SCALAR");
}
#endif
}  // namespace
}  // namespace korvel
