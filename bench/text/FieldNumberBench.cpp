// The field texts: UpdateDisplay formats every field at each training report,
// and leaving a field reads one.
//
//   FieldNumberBench             Google Benchmark timing (ns per call)
//   FieldNumberBench --once format|parse [index]
//                                kCalls calls on each value (or on the one
//                                value of that index) and nothing else, for
//                                instruction counts:
//     valgrind --tool=callgrind --toggle-collect='korvel::FormatFieldNumber*' FieldNumberBench --once format
//     valgrind --tool=callgrind --toggle-collect='korvel::ParseFieldNumber*' FieldNumberBench --once parse
//   then divide the collected Ir by the calls printed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "text/FieldNumber.h"

namespace {

using namespace korvel;

// Typical field values: start weights, a learning rate, a tiny change, a
// trained weight.
const float kFormatValues[] = {0.6038f, 0.5572479f, 1234.5f, 1e-5f, -0.998116f};
const char* const kParseTexts[] = {"0.6038", "-1.5e3"};

constexpr int kCalls = 10000;

void BM_FormatFieldNumber(benchmark::State& state) {
    const float value = kFormatValues[state.range(0)];
    for (auto _ : state) {
        std::string text = FormatFieldNumber(value);
        benchmark::DoNotOptimize(text);
    }
    state.SetLabel(FormatFieldNumber(value));
}
BENCHMARK(BM_FormatFieldNumber)->DenseRange(0, 4);

void BM_ParseFieldNumber(benchmark::State& state) {
    const std::string text = kParseTexts[state.range(0)];
    for (auto _ : state) {
        benchmark::DoNotOptimize(ParseFieldNumber(text));
    }
    state.SetLabel(text);
}
BENCHMARK(BM_ParseFieldNumber)->DenseRange(0, 1);

int Once(const char* which, int only) {
    const bool format = std::strcmp(which, "format") == 0;
    const bool parse = std::strcmp(which, "parse") == 0;
    int calls = 0;
    if (format) {
        for (int v = 0; v < 5; ++v) {
            if (only >= 0 && v != only) continue;
            const float value = kFormatValues[v];
            for (int i = 0; i < kCalls; ++i, ++calls) {
                std::string text = FormatFieldNumber(value);
                benchmark::DoNotOptimize(text);
            }
        }
    }
    if (parse) {
        for (int v = 0; v < 2; ++v) {
            if (only >= 0 && v != only) continue;
            const std::string text = kParseTexts[v];
            for (int i = 0; i < kCalls; ++i, ++calls) benchmark::DoNotOptimize(ParseFieldNumber(text));
        }
    }
    std::printf("%d calls\n", calls);
    return calls > 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--once") == 0)
        return Once(argv[2], argc == 4 ? std::atoi(argv[3]) : -1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
