#include "survey/Survey.h"

#include <algorithm>

#include <utility>

namespace korvel {

Survey::Survey(SurveySettings settings, int threads, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), slots_(settings_.RunCount()) {
    pool_.setMaxThreadCount(threads > 0 ? threads : QThread::idealThreadCount());
}

Survey::~Survey() {
    Cancel();
    Wait();
}

// One worker a thread, each taking the next grid position until none is left:
// a run takes milliseconds, so one shared counter costs nothing, and a cancel
// waits for no more than the runs already under way.
void Survey::Start() {
    if (started_) return;
    started_ = true;
    const auto workers = static_cast<int>(std::min<std::size_t>(slots_.size(), pool_.maxThreadCount()));
    if (workers == 0) {
        QMetaObject::invokeMethod(this, &Survey::Finished, Qt::QueuedConnection);
        return;
    }
    working_.store(workers, std::memory_order_relaxed);
    for (int w = 0; w < workers; ++w) pool_.start([this] { Work(); });
}

void Survey::Cancel() { cancelled_.store(true, std::memory_order_relaxed); }

void Survey::Wait() {
    pool_.waitForDone();
    // Pairs with each worker's last step, so what the workers wrote is seen
    // as written before this thread goes on (and, say, frees the results).
    working_.load(std::memory_order_acquire);
}

void Survey::Work() {
    for (;;) {
        if (cancelled_.load(std::memory_order_relaxed)) break;
        const std::size_t index = next_.fetch_add(1, std::memory_order_relaxed);
        if (index >= slots_.size()) break;
        Slot& slot = slots_[index];
        slot.Result = RunSurveyRun(settings_, index);
        slot.Done.store(true, std::memory_order_release);
        runsDone_.fetch_add(1, std::memory_order_acq_rel);
    }
    if (working_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        QMetaObject::invokeMethod(this, &Survey::Finished, Qt::QueuedConnection);
    }
}

}  // namespace korvel
