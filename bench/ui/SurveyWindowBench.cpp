// How long the event loop goes unanswered while the Survey window runs the
// reference survey (40 rates x 20 momenta x 5 seeds = 4,000 runs from the
// start values) on every core:
//
//   SurveyWindowBench [--repeat N] [--threads N] [--big-seconds S]
//
// A precise 5 ms timer ticks in the window's thread throughout; the delay of
// a tick is how much later than due it came. Printed for the idle window
// first, then for each survey: its wall time, the ticks, and the median,
// 99th percentile and worst delay. Last, how long Cancel takes to end a
// survey that has every thread busy.
//
// Then a big grid, 1,000 rates x 1,000 momenta x 10 seeds = 10,000,000 runs,
// for S seconds (default 10): how long Run takes to show it, the worst delay
// of the event loop, how long a click of the trainer's Forward button takes
// from the press to its end (one every 100 ms), the memory the window holds
// per run, and how long Cancel takes until the survey has ended. Run it on
// the platform to measure: QT_QPA_PLATFORM=offscreen, or xcb with a DISPLAY.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "survey/Survey.h"
#include "ui/Frame.h"
#include "ui/StartKorvel.h"
#include "ui/SurveyWindow.h"
#include "ui/Unit1.h"

namespace {

using namespace korvel;

constexpr int kTickMs = 5;

struct Delays {
    std::vector<double> ms;

    double At(double fraction) const {
        if (ms.empty()) return 0.0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1))];
    }
};

// Ticks until `done` says so, keeping each tick's lateness.
class Probe {
public:
    Probe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(kTickMs);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double now = clock_.nsecsElapsed() / 1e6;
            delays_.ms.push_back(std::max(0.0, now - last_ - kTickMs));
            last_ = now;
        });
    }
    void Start() {
        delays_ = {};
        clock_.start();
        last_ = 0.0;
        timer_.start();
    }
    Delays Stop() {
        timer_.stop();
        return delays_;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    double last_ = 0.0;
    Delays delays_;
};

void Print(const char* what, double seconds, const Delays& delays) {
    std::printf("%-10s %7.2f s %6zu ticks   delay median %5.2f ms   p99 %6.2f ms   worst %6.2f ms\n", what, seconds,
                delays.ms.size(), delays.At(0.5), delays.At(0.99), delays.At(1.0));
}

// What the process holds in memory now, from the kernel's own count.
double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0.0;
}

void WaitFor(SurveyWindow& window) {
    QEventLoop loop;
    QObject::connect(&window, &SurveyWindow::SurveyEnded, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 3;
    int threads = 0;
    double bigSeconds = 10.0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::max(0, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--big-seconds") == 0 && i + 1 < argc) {
            bigSeconds = std::max(0.5, std::atof(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--repeat N] [--threads N] [--big-seconds S]\n", argv[0]);
            return 2;
        }
    }
    QApplication app(argc, argv);
    TForm1 form;
    ToolWindows tools(form);
    form.show();
    form.Survey1Click();
    SurveyWindow& window = *tools.Survey();
    window.SetThreads(threads);
    window.StartValues->setChecked(true);
    window.SeedCount->setText(QStringLiteral("5"));  // the reference grid: 40 x 20 x 5 from the start values
    std::printf("%d threads for the survey (%d cores), a tick every %d ms\n",
                threads > 0 ? threads : QThread::idealThreadCount(), QThread::idealThreadCount(), kTickMs);

    Probe probe;
    {
        probe.Start();
        QEventLoop idle;
        QTimer::singleShot(1000, &idle, &QEventLoop::quit);
        idle.exec();
        Print("idle", 1.0, probe.Stop());
    }
    double worst = 0.0;
    for (int r = 0; r < repeat; ++r) {
        QElapsedTimer wall;
        probe.Start();
        wall.start();
        Guarded([&] { window.RunClick(); });
        WaitFor(window);
        const double seconds = wall.nsecsElapsed() / 1e9;
        const Delays delays = probe.Stop();
        if (window.CurrentSurvey()->RunsDone() != 4000) {
            std::fprintf(stderr, "the survey made %zu runs, not 4000\n", window.CurrentSurvey()->RunsDone());
            return 1;
        }
        Print("survey", seconds, delays);
        worst = std::max(worst, delays.At(1.0));
    }
    std::printf("worst delay of the event loop while a survey ran: %.2f ms\n", worst);

    // Cancel while every thread is busy: from the click until the window has the survey's end.
    window.RunClick();
    QEventLoop busy;
    QTimer::singleShot(300, &busy, &QEventLoop::quit);
    busy.exec();
    QElapsedTimer cancel;
    cancel.start();
    window.CancelClick();
    WaitFor(window);
    std::printf("cancel: %.1f ms until the survey had ended, %zu runs kept\n", cancel.nsecsElapsed() / 1e6,
                window.CurrentSurvey()->RunsDone());

    // The big grid.
    window.YCount->setText(QStringLiteral("1000"));
    window.XCount->setText(QStringLiteral("1000"));
    window.SeedCount->setText(QStringLiteral("10"));
    const double before = ResidentMegabytes();
    QElapsedTimer run;
    run.start();
    Guarded([&] { window.RunClick(); });
    const double runMs = run.nsecsElapsed() / 1e6;
    const std::size_t runs = window.CurrentSurvey()->RunCount();
    std::vector<double> answers;
    QTimer presser;
    presser.setInterval(100);
    QObject::connect(&presser, &QTimer::timeout, [&] {
        QElapsedTimer answer;
        answer.start();
        form.Forward->click();
        answers.push_back(answer.nsecsElapsed() / 1e6);
    });
    // A press is posted as the platform posts a click, and timed from then.
    std::vector<double> posted;
    QTimer poster;
    poster.setInterval(100);
    QObject::connect(&poster, &QTimer::timeout, [&] {
        QElapsedTimer sent;
        sent.start();
        QMetaObject::invokeMethod(
            &form, [&posted, sent] { posted.push_back(sent.nsecsElapsed() / 1e6); }, Qt::QueuedConnection);
    });
    probe.Start();
    presser.start();
    poster.start();
    {
        QEventLoop running;
        QTimer::singleShot(static_cast<int>(bigSeconds * 1000), &running, &QEventLoop::quit);
        running.exec();
    }
    presser.stop();
    poster.stop();
    const Delays big = probe.Stop();
    const double during = ResidentMegabytes();
    const std::size_t doneBeforeCancel = window.CurrentSurvey()->RunsDone();
    QElapsedTimer bigCancel;
    bigCancel.start();
    probe.Start();
    window.CancelClick();
    WaitFor(window);
    const double cancelMs = bigCancel.nsecsElapsed() / 1e6;
    // What the window does once the survey has ended: the last refresh.
    {
        QEventLoop after;
        QTimer::singleShot(500, &after, &QEventLoop::quit);
        after.exec();
    }
    const Delays afterCancel = probe.Stop();
    Delays presses{answers};
    Delays queue{posted};
    std::printf("big grid: %zu runs, Run took %.0f ms, %zu runs done in %.1f s\n", runs, runMs, doneBeforeCancel,
                bigSeconds);
    Print("big", bigSeconds, big);
    std::printf(
        "trainer Forward click: median %.2f ms, worst %.2f ms (%zu presses); a posted event waited "
        "median %.2f ms, worst %.2f ms\n",
        presses.At(0.5), presses.At(1.0), answers.size(), queue.At(0.5), queue.At(1.0));
    std::printf("memory: %.0f MB before Run, %.0f MB while running: %.1f bytes a run\n", before, during,
                (during - before) * 1024.0 * 1024.0 / static_cast<double>(runs));
    std::printf("big cancel: %.1f ms until the survey had ended; the 500 ms after: worst delay %.2f ms\n", cancelMs,
                afterCancel.At(1.0));
    return 0;
}
