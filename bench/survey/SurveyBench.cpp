// The survey's two reference grids, each timed whole on each thread count
// given (default 1 2 4 8 15):
//   reference  the default survey, 40 rates (0.05 ... 2) x 20 momenta
//              (0 ... 0.95) x 10 seeds = 8,000 runs = 2 x 10^8 samples, each
//              run from its own random start weights
//   values     the grid of bench/survey/compare.sh and the README's table:
//              40 rates x 20 momenta x 5 seeds = 4,000 runs = 10^8 samples,
//              every run from the start values
//   weights    a start-weight map, Weight5 (-4 ... 4) x Weight6 (-4 ... 4), 64 x
//              64 cells x 5 seeds = 20,480 runs, random starts, rate 0.1,
//              momentum 0.3
//
//   survey_bench [--engine lanes|scalar] [--repeat N] [--survey reference|values|weights] [THREADS ...]
//
// One line per survey and thread count: the best and median wall time of N
// surveys, ns per run-sample, core-ns per run-sample (the wall time times the
// threads), CPU ns per run-sample (the process's CPU time over the survey: on
// a shared machine the figure to compare, as other work does not count in
// it), the speed-up against the first count, and the share of samples the
// lanes handed to the scalar engine. Last, how soon after its last run a
// follower of the survey was done with it (woken, the threads joined, the
// survey gone), and how long a cancel takes to come back while every
// thread is busy.
#include <QCoreApplication>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "survey/Grid.h"
#include "survey/Survey.h"

namespace {

using namespace korvel;
using Clock = std::chrono::steady_clock;

SurveyEngine engine = SurveyEngine::Lanes;

SurveySettings ReferenceSurvey() {
    SurveySettings settings = DefaultSurveySettings();
    settings.Engine = engine;
    return settings;
}

SurveySettings ValuesSurvey() {
    SurveySettings settings = ReferenceSurvey();
    settings.StartChoice = SurveyStart::Values;
    settings.SeedCount = 5;
    return settings;
}

SurveySettings WeightsSurvey() {
    SurveySettings settings = ReferenceSurvey();
    settings.Y = {SurveyVariable::Weight5, AxisValues({-4.0, 4.0, 64})};
    settings.X = {SurveyVariable::Weight6, AxisValues({-4.0, 4.0, 64})};
    settings.SeedCount = 5;
    return settings;
}

struct Grid {
    const char* name;
    SurveySettings (*settings)();
};
const Grid kGrids[] = {{"reference", ReferenceSurvey}, {"values", ValuesSurvey}, {"weights", WeightsSurvey}};

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double ProcessCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// How long after its last run a follower of the survey was done with it:
// woken, the pool's threads joined and the survey gone, as korvel-lab is.
std::vector<double> tails;

double TimeOnce(const SurveySettings& settings, int threads, std::uint64_t& redone, double& cpu) {
    auto survey = std::make_unique<Survey>(settings, threads);
    const double cpuStart = ProcessCpuSeconds();
    const auto start = Clock::now();
    survey->Start();
    for (std::size_t done = 0; done < survey->RunCount();)
        done = survey->WaitForMoreThan(done, std::chrono::milliseconds(100));
    survey->Wait();
    const auto last = survey->LastRunFinishedAt();
    if (survey->RunsDone() != survey->RunCount()) std::abort();
    redone = survey->RedoneSamples();
    survey.reset();
    const auto end = Clock::now();
    tails.push_back(Seconds(end - last));
    const double seconds = Seconds(end - start);
    cpu = ProcessCpuSeconds() - cpuStart;
    return seconds;
}

double CancelLatency(int threads) {
    Survey survey(ReferenceSurvey(), threads);
    survey.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto start = Clock::now();
    survey.Cancel();
    survey.Wait();
    return Seconds(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int repeat = 1;
    std::vector<int> threads;
    std::vector<const Grid*> grids;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--engine") == 0 && i + 1 < argc) {
            const std::string name = argv[++i];
            if (name != "lanes" && name != "scalar") {
                std::fprintf(stderr, "--engine needs lanes or scalar\n");
                return 2;
            }
            engine = name == "lanes" ? SurveyEngine::Lanes : SurveyEngine::Scalar;
        } else if (std::strcmp(argv[i], "--survey") == 0 && i + 1 < argc) {
            const char* name = argv[++i];
            for (const Grid& grid : kGrids) {
                if (std::strcmp(grid.name, name) == 0) grids.push_back(&grid);
            }
        } else {
            threads.push_back(std::max(1, std::atoi(argv[i])));
        }
    }
    if (threads.empty()) threads = {1, 2, 4, 8, 15};
    if (grids.empty()) grids = {&kGrids[0], &kGrids[1], &kGrids[2]};

    for (const Grid* grid : grids) {
        const SurveySettings settings = grid->settings();
        const double samples = static_cast<double>(settings.RunCount()) * kSamplesPerRun * settings.Trainings;
        std::printf("%s survey, %s engine: %zu runs, %.0f samples, best and median of %d\n", grid->name,
                    engine == SurveyEngine::Lanes ? "lanes" : "scalar", settings.RunCount(), samples, repeat);
        std::printf("%8s %10s %10s %16s %18s %17s %9s %12s\n", "threads", "best s", "median s", "ns/run-sample",
                    "core-ns/run-sample", "cpu-ns/run-sample", "speed-up", "redone");
        double first = 0.0;
        for (const int t : threads) {
            std::vector<double> times, cpus;
            std::uint64_t redone = 0;
            for (int r = 0; r < repeat; ++r) {
                double cpu = 0.0;
                times.push_back(TimeOnce(settings, t, redone, cpu));
                cpus.push_back(cpu);
            }
            std::sort(times.begin(), times.end());
            std::sort(cpus.begin(), cpus.end());
            const double cpu = cpus[(cpus.size() - 1) / 2];
            const double best = times.front();
            const double median = times[(times.size() - 1) / 2];
            if (first == 0.0) first = median;
            std::printf("%8d %10.3f %10.3f %16.2f %18.1f %17.1f %8.2fx %11.2e\n", t, best, median,
                        median * 1e9 / samples, median * 1e9 * t / samples, cpu * 1e9 / samples, first / median,
                        static_cast<double>(redone) / samples);
            std::fflush(stdout);
        }
    }
    std::sort(tails.begin(), tails.end());
    std::printf("done after the last run: median %.2f ms, worst %.2f ms, of %zu surveys\n",
                tails[(tails.size() - 1) / 2] * 1e3, tails.back() * 1e3, tails.size());
    std::printf("cancel on %d threads returned after %.1f ms\n", threads.back(), CancelLatency(threads.back()) * 1e3);
    return 0;
}
