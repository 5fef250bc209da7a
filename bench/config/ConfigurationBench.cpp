// Reading must stay linear in the length of a line: a 10 MB line, whether a
// comment, a name or a number's digits, is read in well under a second.
#include <benchmark/benchmark.h>

#include <sstream>
#include <string>

#include "config/Configuration.h"
#include "engine/Network.h"

namespace {

void ReadText(benchmark::State& state, const std::string& text) {
    for (auto _ : state) {
        korvel::NetworkState net;
        std::istringstream in(text);
        korvel::ReadConfiguration(in, net);
        benchmark::DoNotOptimize(net);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}

constexpr std::size_t kTenMegabytes = 10'000'000;

void BM_LongComment(benchmark::State& state) {
    ReadText(state, "Momentum=0.5 " + std::string(kTenMegabytes, 'x') + "\n");
}

// Near-misses of the keys all along the name.
void BM_LongName(benchmark::State& state) {
    std::string name;
    while (name.size() < kTenMegabytes) name += "WeightBiasMomentu";
    ReadText(state, name + "Weight1=0.5\n");
}

void BM_LongNumber(benchmark::State& state) { ReadText(state, "Momentum=0." + std::string(kTenMegabytes, '3') + "\n"); }

void BM_LongLeadingZeros(benchmark::State& state) {
    ReadText(state, "Momentum=" + std::string(kTenMegabytes, '0') + "1e-5\n");
}

void BM_ManyShortLines(benchmark::State& state) {
    std::string text;
    while (text.size() < kTenMegabytes) text += "Weight1=0.603800\n";
    ReadText(state, text);
}

void BM_Write(benchmark::State& state) {
    const korvel::NetworkState net;
    for (auto _ : state) {
        std::ostringstream out;
        korvel::WriteConfiguration(out, net);
        benchmark::DoNotOptimize(out.str());
    }
}

}  // namespace

BENCHMARK(BM_LongComment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongName)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongNumber)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LongLeadingZeros)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ManyShortLines)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Write);

BENCHMARK_MAIN();
