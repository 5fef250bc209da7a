#pragma once

#include <QObject>
#include <QThreadPool>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "survey/RunRecord.h"
#include "survey/RunResult.h"
#include "survey/SurveySettings.h"

namespace korvel {

// Every run of a grid, spread over a pool of threads. Each result has its
// place by grid position, so what a survey produces never depends on the
// number of threads or the order in which runs happen to finish.
//
// Start() returns at once. While the survey runs, any thread may read
// RunsDone(), IsDone(i) and, once IsDone(i), Record(i) and Result(i).
// Finished() is emitted in the survey's own thread once no run is left, done
// or cancelled, and needs that thread's event loop. Without an event loop,
// Wait() blocks until then.
//
// A run is kept in memory as a RunRecord (kBytesPerRun bytes with its flag);
// the weights it left, which only the CSV needs, go to a temporary run file
// as the run finishes, each run at its own place, and Result(i) reads them
// back. Throws Error when the run file cannot be made.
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

    // The run's inputs (from the grid), its record, its message and the
    // weights it left (from the run file). Throws Error when the run file
    // cannot be read, or could not be written. Results reads count runs in
    // one go, those not done as they would be had they not finished.
    RunResult Result(std::size_t index) const;
    std::vector<RunResult> Results(std::size_t first, std::size_t count) const;
    const RunRecord& Record(std::size_t index) const { return slots_[index].Record; }
    // The message of a run that raised; empty for one that did not.
    std::string ErrorMessage(const RunRecord& record) const;

    std::size_t RunsDone() const { return runsDone_.load(std::memory_order_acquire); }
    // Blocks until more than `seen` runs are done, every run is, the survey
    // is cancelled or `most` has passed; returns RunsDone(). For a caller
    // that follows the runs without an event loop, instead of polling.
    std::size_t WaitForMoreThan(std::size_t seen, std::chrono::milliseconds most) const;
    // When the last run finished (the clock's epoch until it has), for the
    // benchmark of how soon after it a follower is done.
    std::chrono::steady_clock::time_point LastRunFinishedAt() const {
        return std::chrono::steady_clock::time_point(
            std::chrono::steady_clock::duration(lastRunAt_.load(std::memory_order_acquire)));
    }
    // Every run before this one has begun (and may be done); none after it.
    std::size_t RunsBegun() const { return std::min(next_.load(std::memory_order_relaxed), slots_.size()); }
    bool IsDone(std::size_t index) const { return slots_[index].Done.load(std::memory_order_acquire); }
    // Of the samples trained so far in lanes, how many the scalar engine made again.
    std::uint64_t RedoneSamples() const { return redone_.load(std::memory_order_relaxed); }

signals:
    void Finished();

private:
    struct Slot {
        RunRecord Record;
        std::atomic<bool> Done{false};
    };

public:
    static constexpr std::size_t kBytesPerRun = sizeof(Slot);

private:
    void Work();
    // Keeps what the run made: the record in memory, the weights in the run file.
    void Keep(std::size_t index, const RunResult& result);
    std::uint8_t MessageNumber(const std::string& message);
    void Finish(std::size_t index);

    const SurveySettings settings_;
    std::vector<Slot> slots_;
    std::atomic<std::size_t> next_{0};  // the next grid position to run
    std::atomic<std::size_t> runsDone_{0};
    std::atomic<int> working_{0};  // workers not yet out of their loop
    std::atomic<bool> cancelled_{false};
    std::atomic<std::uint64_t> redone_{0};
    std::atomic<std::chrono::steady_clock::rep> lastRunAt_{0};
    mutable std::mutex doneLock_;  // with doneChanged_, wakes WaitForMoreThan
    mutable std::condition_variable doneChanged_;
    // Owned rather than the global pool, so the thread count is the survey's
    // own and nothing else queued in the program waits behind its runs.
    QThreadPool pool_;
    bool started_ = false;

    // Unnamed and gone when closed, or when the program ends however it ends;
    // in TMPDIR, on a descriptor above the standard three (MakeScratchFile).
    int runFile_ = -1;
    std::atomic<int> runFileError_{0};  // errno of the first write that failed
    mutable std::mutex messagesLock_;
    std::vector<std::string> messages_;  // each error message once, in the order they came
};

}  // namespace korvel
