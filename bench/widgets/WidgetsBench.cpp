// Render cost of the two graph controls at the sizes the trainer window uses.
// The training run sets the decision lines 1,482 times and advances the error
// graph 247 times, so each call has to be far below a frame.
//
//   WidgetsBench                      all cases, offscreen platform
//   WidgetsBench --demo out.png [s]   saves a picture of both controls in a
//                                     small window and keeps it up s seconds
#include "widgets/Nngraph.h"
#include "widgets/PerformanceGraph.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QWindow>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

namespace korvel {
namespace {

void Show(QWidget& widget) {
    widget.show();
    for (int i = 0; i < 1000 && !widget.windowHandle()->isExposed(); ++i) {
        QApplication::processEvents();
    }
    QApplication::processEvents();
}

// One setter: a full render plus the immediate repaint.
void BM_NNGraphInitialize(benchmark::State& state) {
    const bool shown = state.range(0) != 0;
    TNNGraph graph;
    graph.resize(185, 113);
    if (shown) {
        Show(graph);
    }
    float weight = 0.6038f;
    for (auto _ : state) {
        weight = -weight;
        graph.SetLine1A(weight);
        benchmark::DoNotOptimize(graph.Image().constBits());
    }
    state.SetLabel(shown ? "shown" : "hidden");
}
BENCHMARK(BM_NNGraphInitialize)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// One step of the error graph with the scale holding still at 500: scroll,
// grid, the new step and the immediate repaint.
void BM_PerformanceGraphUpdate(benchmark::State& state) {
    const bool shown = state.range(0) != 0;
    TPerformanceGraph graph;
    graph.resize(346, 136);
    if (shown) {
        Show(graph);
    }
    const QColor aqua(0, 255, 255);
    int step = 0;
    const auto value = [&step] { return step % 50 == 0 ? 404 : 4 * (step * 37 % 100); };
    for (; step < 200; ++step) {
        graph.DataPoint(aqua, value());
        graph.Update();
    }
    const int scale = graph.Scale();
    for (auto _ : state) {
        graph.DataPoint(aqua, value());
        graph.Update();
        ++step;
    }
    if (graph.Scale() != scale) {
        state.SkipWithError("the scale changed during the run");
    }
    state.SetLabel(shown ? "shown" : "hidden");
}
BENCHMARK(BM_PerformanceGraphUpdate)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A small window with both controls, for looking at them.
int Demo(const char* path, int seconds) {
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* lines = new TNNGraph;
    auto* errors = new TPerformanceGraph;
    lines->setFixedSize(185, 113);
    errors->setFixedSize(346, 136);
    layout->addWidget(lines);
    layout->addWidget(errors);
    Show(window);
    lines->SetYAxisLabel("Input 2");
    lines->SetXAxisLabel("Input 1");
    lines->SetLine1A(0.5f);
    lines->SetLine1B(-1.0f);
    lines->SetLine1C(0.25f);
    lines->SetLine2A(1.0f);
    lines->SetLine2B(1.0f);
    lines->SetLine2C(-1.5f);
    for (int step = 0; step < 60; ++step) {
        errors->DataPoint(QColor(0, 255, 255), step < 40 ? 404 - 9 * step : (step % 7) * 8);
        errors->Update();
    }
    QApplication::processEvents();
    if (!window.grab().save(QString::fromLocal8Bit(path))) {
        return 1;
    }
    QTimer::singleShot(seconds * 1000, &window, &QWidget::close);
    return QApplication::exec();
}

}  // namespace
}  // namespace korvel

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    if ((argc == 3 || argc == 4) && std::strcmp(argv[1], "--demo") == 0) {
        return korvel::Demo(argv[2], argc == 4 ? std::atoi(argv[3]) : 0);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
