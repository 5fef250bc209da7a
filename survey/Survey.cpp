#include "survey/Survey.h"

#include <algorithm>
#include <span>
#include <utility>
#include <vector>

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

void Survey::Finish(std::size_t index) {
    slots_[index].Done.store(true, std::memory_order_release);
    runsDone_.fetch_add(1, std::memory_order_acq_rel);
}

void Survey::Work() {
    // In lanes a worker takes a batch of neighbouring grid positions at once.
    const bool lanes = settings_.Engine == SurveyEngine::Lanes;
    const std::size_t take = lanes ? LaneBatch() : 1;
    std::vector<RunResult> batch(take);
    for (;;) {
        if (cancelled_.load(std::memory_order_relaxed)) break;
        const std::size_t first = next_.fetch_add(take, std::memory_order_relaxed);
        if (first >= slots_.size()) break;
        if (lanes) {
            const std::size_t count = std::min(take, slots_.size() - first);
            redone_.fetch_add(RunInLanes(settings_, first, std::span(batch).first(count)),
                              std::memory_order_relaxed);
            for (std::size_t i = 0; i < count; ++i) {
                slots_[first + i].Result = std::move(batch[i]);
                Finish(first + i);
            }
        } else {
            slots_[first].Result = RunSurveyRun(settings_, first);
            Finish(first);
        }
    }
    if (working_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        QMetaObject::invokeMethod(this, &Survey::Finished, Qt::QueuedConnection);
    }
}

}  // namespace korvel
