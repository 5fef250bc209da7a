// The 25,000-sample XOR run with a listener that does nothing, so only the
// engine's arithmetic is timed.
//
//   engine_bench                 Google Benchmark timing (ns per run and per sample)
//   engine_bench --once          exactly one run and nothing else, for instruction
//                                counts: valgrind --tool=callgrind
//                                --toggle-collect='korvel::TrainXor*' engine_bench --once
#include <benchmark/benchmark.h>

#include <cstring>

#include "engine/Network.h"
#include "engine/Training.h"

namespace {

using namespace korvel;

class SilentListener final : public TrainingListener {
public:
    void Report(const TrainingReport&) override {}
    void Finished() override {}
};

// A fixed seed and the start values: every run trains the same sequence.
void RunOnce() {
    NetworkState net;
    Random random;
    random.Seed(20240601u);
    SilentListener listener;
    TrainXor(net, random, listener);
    benchmark::DoNotOptimize(net);
}

void BM_TrainXor(benchmark::State& state) {
    for (auto _ : state) {
        RunOnce();
    }
    state.SetItemsProcessed(state.iterations() * kSamplesPerRun);
    state.counters["ns_per_sample"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSamplesPerRun,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_TrainXor)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--once") == 0) {
        RunOnce();
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
