// How long the event loop goes unanswered while the Survey window runs the
// reference survey (40 rates x 20 momenta x 5 seeds = 4,000 runs from the
// start values) on every core:
//
//   SurveyWindowBench [--repeat N] [--threads N]
//
// A precise 5 ms timer ticks in the window's thread throughout; the delay of
// a tick is how much later than due it came. Printed for the idle window
// first, then for each survey: its wall time, the ticks, and the median,
// 99th percentile and worst delay. Last, how long Cancel takes to end a
// survey that has every thread busy. Run it on the platform to measure:
// QT_QPA_PLATFORM=offscreen, or xcb with a DISPLAY.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QRadioButton>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "survey/Survey.h"
#include "ui/Frame.h"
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

void WaitFor(SurveyWindow& window) {
    QEventLoop loop;
    QObject::connect(&window, &SurveyWindow::SurveyEnded, &loop, &QEventLoop::quit);
    loop.exec();
}

}  // namespace

int main(int argc, char** argv) {
    int repeat = 3;
    int threads = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--repeat") == 0 && i + 1 < argc) {
            repeat = std::max(1, std::atoi(argv[++i]));
        } else if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
            threads = std::max(0, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "usage: %s [--repeat N] [--threads N]\n", argv[0]);
            return 2;
        }
    }
    QApplication app(argc, argv);
    TForm1 form;
    form.show();
    form.Survey1Click();
    SurveyWindow& window = *form.SurveyWindow1;
    window.SetThreads(threads);
    window.StartValues->setChecked(true);  // the defaults are the reference grid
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
    return 0;
}
