// The whole 25,000-sample training run in the real, shown trainer window:
// every report repaints the bars, the error graph, the fields and the
// decision lines while the run holds the thread. Run it on the platform to
// measure: QT_QPA_PLATFORM=offscreen, or xcb with a DISPLAY.
#include <QApplication>
#include <QTest>

#include <benchmark/benchmark.h>

#include <chrono>

#include "engine/Training.h"
#include "ui/Frame.h"
#include "ui/NetworkView.h"
#include "ui/NetworkWindow.h"
#include "ui/StartKorvel.h"
#include "ui/TrainerRecord.h"
#include "ui/Unit1.h"

namespace korvel {
namespace {

// With the Working window open the run also records each sample's trace;
// with the Network window open every report also redraws the network and the rows.
void RunInWindow(benchmark::State& state, bool workingOpen, bool networkOpen = false) {
    TForm1 form;
    ToolWindows tools(form);
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("window not exposed");
        return;
    }
    if (workingOpen) {
        form.Working1Click();
    }
    if (networkOpen) {
        form.Network1Click();
        if (!QTest::qWaitForWindowExposed(tools.Network())) {
            state.SkipWithError("Network window not exposed");
            return;
        }
    }
    QApplication::processEvents();
    double totalMs = 0;
    for (auto _ : state) {
        Network = NetworkState{};
        RandomGenerator.Seed(1);
        const auto start = std::chrono::steady_clock::now();
        form.DoItClick();
        totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        // Let the platform take the flushed frames, as it would between runs.
        QApplication::processEvents();
    }
    state.counters["ms_per_run"] = totalMs / static_cast<double>(state.iterations());
    state.counters["ms_per_report"] = totalMs / static_cast<double>(state.iterations() * kReportsPerRun);
}

void TrainingRunInWindow(benchmark::State& state) { RunInWindow(state, false); }
BENCHMARK(TrainingRunInWindow)->Unit(benchmark::kMillisecond)->MinTime(3.0);

void TrainingRunWithWorkingOpen(benchmark::State& state) { RunInWindow(state, true); }
BENCHMARK(TrainingRunWithWorkingOpen)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Must stay within 1.5 times TrainingRunInWindow.
void TrainingRunWithNetworkOpen(benchmark::State& state) { RunInWindow(state, false, true); }
BENCHMARK(TrainingRunWithNetworkOpen)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// Options ▸ Slow training spreads the reports over a duration (300 ms here):
// how far past it the run ends, which is at most the run's own time when the
// pacing only waits and never adds to the work.
void SlowTrainingRunInWindow(benchmark::State& state) {
    using namespace std::chrono_literals;
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("window not exposed");
        return;
    }
    form.SlowTraining1->setChecked(true);
    form.SetSlowTrainingDuration(300ms);
    QApplication::processEvents();
    double pastMs = 0;
    for (auto _ : state) {
        Network = NetworkState{};
        RandomGenerator.Seed(1);
        const auto start = std::chrono::steady_clock::now();
        form.DoItClick();
        pastMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start - 300ms).count();
        QApplication::processEvents();
    }
    state.counters["ms_past_duration"] = pastMs / static_cast<double>(state.iterations());
}
BENCHMARK(SlowTrainingRunInWindow)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// One UpdateDisplay alone, the largest part of a report.
void UpdateDisplayInWindow(benchmark::State& state) {
    TForm1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("window not exposed");
        return;
    }
    QApplication::processEvents();
    Network = NetworkState{};
    float w = 0;
    for (auto _ : state) {
        Network.Weight1 = (w += 0.001f);  // a change, so every text is really written
        Network.Output5 = w;
        form.UpdateDisplay();
    }
}
BENCHMARK(UpdateDisplayInWindow)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
