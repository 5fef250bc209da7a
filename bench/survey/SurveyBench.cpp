// The reference survey, 40 rates (0.05 ... 2) x 20 momenta (0 ... 0.95) x 5
// seeds = 4,000 runs = 10^8 samples from the start values, timed whole on
// each thread count given (default 1 2 4 8 15):
//
//   survey_bench [--repeat N] [THREADS ...]
//
// One line per thread count: the best and median wall time of N surveys, ns
// per run-sample, and the speed-up against the first count. Last, how long a
// cancel takes to come back while every thread is busy.
#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "survey/Grid.h"
#include "survey/Survey.h"

namespace {

using namespace korvel;
using Clock = std::chrono::steady_clock;

SurveySettings ReferenceSurvey() {
    SurveySettings settings;
    settings.Y.Values = AxisValues({0.05, 2.0, 40});
    settings.X.Values = AxisValues({0.0, 0.95, 20});
    settings.SeedCount = 5;
    return settings;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double TimeOnce(int threads) {
    Survey survey(ReferenceSurvey(), threads);
    const auto start = Clock::now();
    survey.Start();
    survey.Wait();
    const double seconds = Seconds(Clock::now() - start);
    if (survey.RunsDone() != survey.RunCount()) std::abort();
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
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else {
            threads.push_back(std::max(1, std::atoi(argv[i])));
        }
    }
    if (threads.empty()) threads = {1, 2, 4, 8, 15};

    const double samples = static_cast<double>(ReferenceSurvey().RunCount()) * kSamplesPerRun;
    std::printf("reference survey: %zu runs, %.0f samples, best and median of %d\n", ReferenceSurvey().RunCount(),
                samples, repeat);
    std::printf("%8s %10s %10s %16s %18s %9s\n", "threads", "best s", "median s", "ns/run-sample", "ns/sample/thread",
                "speed-up");
    double first = 0.0;
    for (const int t : threads) {
        std::vector<double> times;
        for (int r = 0; r < repeat; ++r) times.push_back(TimeOnce(t));
        std::sort(times.begin(), times.end());
        const double best = times.front();
        const double median = times[(times.size() - 1) / 2];
        if (first == 0.0) first = median;
        std::printf("%8d %10.3f %10.3f %16.2f %18.1f %8.2fx\n", t, best, median, median * 1e9 / samples,
                    median * 1e9 * t / samples, first / median);
        std::fflush(stdout);
    }
    std::printf("cancel on %d threads returned after %.1f ms\n", threads.back(), CancelLatency(threads.back()) * 1e3);
    return 0;
}
