#include "survey/Survey.h"

#include <QtConcurrent/QtConcurrentMap>

#include <utility>

namespace korvel {

Survey::Survey(SurveySettings settings, int threads, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), slots_(settings_.RunCount()) {
    pool_.setMaxThreadCount(threads > 0 ? threads : QThread::idealThreadCount());
    connect(&watcher_, &QFutureWatcher<void>::finished, this, &Survey::Finished);
}

Survey::~Survey() {
    Cancel();
    Wait();
}

void Survey::Start() {
    if (started_) return;
    started_ = true;
    watcher_.setFuture(QtConcurrent::map(&pool_, slots_, [this](Slot& slot) { Run(slot); }));
}

void Survey::Cancel() {
    // The flag is what each run checks before it begins, so a cancel waits for
    // no more than the runs already under way, whatever the pool has queued.
    cancelled_.store(true, std::memory_order_relaxed);
    watcher_.cancel();
}

void Survey::Wait() {
    watcher_.waitForFinished();
    pool_.waitForDone();
}

void Survey::Run(Slot& slot) {
    if (cancelled_.load(std::memory_order_relaxed)) return;
    const auto index = static_cast<std::size_t>(&slot - slots_.data());
    slot.Result = RunOne(settings_.Start, settings_.RateAt(index), settings_.MomentumAt(index), settings_.SeedAt(index),
                         settings_.ConvergedBelow);
    slot.Done.store(true, std::memory_order_release);
    runsDone_.fetch_add(1, std::memory_order_acq_rel);
    emit RunFinished(static_cast<qsizetype>(index));
}

}  // namespace korvel
