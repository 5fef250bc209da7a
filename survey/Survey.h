#pragma once

#include <QObject>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>

#include "survey/RunResult.h"
#include "survey/SurveySettings.h"

namespace korvel {

// Every run of a grid, spread over a pool of threads. Each result has its
// place by grid position, so what a survey produces never depends on the
// number of threads or the order in which runs happen to finish.
//
// Start() returns at once. While the survey runs, any thread may read
// RunsDone(), IsDone(i) and, once IsDone(i), Result(i). Finished() is
// emitted in the survey's own thread once no run is left, done or cancelled,
// and needs that thread's event loop. Without an event loop, Wait() blocks
// until then.
class Survey : public QObject {
    Q_OBJECT

public:
    // threads = 0 uses every core.
    explicit Survey(SurveySettings settings, int threads = 0, QObject* parent = nullptr);
    ~Survey() override;  // cancels and waits

    const SurveySettings& Settings() const { return settings_; }
    std::size_t RunCount() const { return slots_.size(); }

    void Start();   // once per survey
    void Cancel();  // the runs under way finish (a few ms each); no new one begins
    void Wait();
    bool IsCancelled() const { return cancelled_.load(std::memory_order_relaxed); }

    std::size_t RunsDone() const { return runsDone_.load(std::memory_order_acquire); }
    // Every run before this one has begun (and may be done); none after it.
    std::size_t RunsBegun() const { return std::min(next_.load(std::memory_order_relaxed), slots_.size()); }
    bool IsDone(std::size_t index) const { return slots_[index].Done.load(std::memory_order_acquire); }
    const RunResult& Result(std::size_t index) const { return slots_[index].Result; }

signals:
    void Finished();

private:
    struct Slot {
        RunResult Result;
        std::atomic<bool> Done{false};
    };

    void Work();

    const SurveySettings settings_;
    std::vector<Slot> slots_;
    std::atomic<std::size_t> next_{0};  // the next grid position to run
    std::atomic<std::size_t> runsDone_{0};
    std::atomic<int> working_{0};  // workers not yet out of their loop
    std::atomic<bool> cancelled_{false};
    // Owned rather than the global pool, so the thread count is the survey's
    // own and nothing else queued in the program waits behind its runs.
    QThreadPool pool_;
    bool started_ = false;
};

}  // namespace korvel
