#include "survey/Survey.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "engine/Errors.h"
#include "engine/FloatEnvironment.h"
#include "survey/Lanes.h"
#include "files/SafeFile.h"

namespace korvel {

namespace {

// What the run file holds of each run, at the run's own place in it: the
// workers write without waiting for one another, in whatever order the runs
// finish.
struct RunFileBlock {
    NineWeights StartWeights;
    NineWeights Weights;
};

constexpr std::size_t kBlock = sizeof(RunFileBlock);

// At most this many distinct messages are told apart; beyond it (never seen:
// the engine raises four kinds of error) a run keeps the last one's number.
constexpr std::size_t kMostMessages = 255;

}  // namespace

Survey::Survey(SurveySettings settings, int threads, QObject* parent)
    : QObject(parent), settings_(std::move(settings)), slots_(settings_.RunCount()) {
    pool_.setMaxThreadCount(threads > 0 ? threads : QThread::idealThreadCount());
    try {
        runFile_ = MakeScratchFile();
    } catch (const FileError& error) {
        throw Error(std::string("Cannot make the survey's run file: ") + error.what());
    }
}

Survey::~Survey() {
    Cancel();
    Wait();
    ::close(runFile_);
}

std::uint8_t Survey::MessageNumber(const std::string& message) {
    const std::lock_guard<std::mutex> hold(messagesLock_);
    const auto known = std::find(messages_.begin(), messages_.end(), message);
    if (known != messages_.end()) return static_cast<std::uint8_t>(known - messages_.begin() + 1);
    if (messages_.size() == kMostMessages) return static_cast<std::uint8_t>(kMostMessages);
    messages_.push_back(message);
    return static_cast<std::uint8_t>(messages_.size());
}

std::string Survey::ErrorMessage(const RunRecord& record) const {
    if (record.Error == 0) return {};
    const std::lock_guard<std::mutex> hold(messagesLock_);
    return messages_[record.Error - 1u];
}

void Survey::Keep(std::size_t index, const RunResult& result) {
    RunRecord& record = slots_[index].Record;
    record.Outcome = static_cast<std::uint8_t>(result.Outcome);
    record.Error = result.Raised() ? MessageNumber(result.Error) : 0;
    record.HasFinalErrorSum = result.FinalErrorSum.has_value();
    record.FinalErrorSum = result.FinalErrorSum.value_or(0.0f);
    record.HasConvergedAt = result.ConvergedAt.has_value();
    record.ConvergedAt = result.ConvergedAt.value_or(0);
    const RunFileBlock block{result.StartWeights, result.Weights};
    const auto at = static_cast<off_t>(index * kBlock);
    if (pwrite(runFile_, &block, kBlock, at) != static_cast<ssize_t>(kBlock)) {
        int none = 0;
        runFileError_.compare_exchange_strong(none, errno != 0 ? errno : ENOSPC);
    }
}

std::vector<RunResult> Survey::Results(std::size_t first, std::size_t count) const {
    if (const int failed = runFileError_.load()) {
        throw Error(std::string("The survey's run file could not be written: ") + std::strerror(failed));
    }
    count = std::min(count, slots_.size() - std::min(first, slots_.size()));
    std::vector<RunFileBlock> blocks(count);
    const std::size_t bytes = count * kBlock;
    std::size_t got = 0;
    while (got < bytes) {
        const ssize_t n = pread(runFile_, reinterpret_cast<char*>(blocks.data()) + got, bytes - got,
                                static_cast<off_t>(first * kBlock + got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw Error(std::string("Cannot read the survey's run file: ") + std::strerror(errno));
        if (n == 0) break;  // past the last run written: those are not done
        got += static_cast<std::size_t>(n);
    }
    std::vector<RunResult> results(count);
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t index = first + k;
        const RunRecord& record = slots_[index].Record;
        RunResult& result = results[k];
        result.LearningRate = settings_.RateAt(index);
        result.Momentum = settings_.MomentumAt(index);
        result.Seed = settings_.SeedAt(index);
        result.Error = ErrorMessage(record);
        result.FinalErrorSum = record.Final();
        result.ConvergedAt = record.Converging();
        result.Outcome = record.Ending();
        result.StartWeights = blocks[k].StartWeights;
        result.Weights = blocks[k].Weights;
    }
    return results;
}

RunResult Survey::Result(std::size_t index) const { return std::move(Results(index, 1).front()); }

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
    {
        // Under the lock, so a waiter between its test and its wait cannot miss it.
        const std::lock_guard<std::mutex> hold(doneLock_);
        if (runsDone_.fetch_add(1, std::memory_order_acq_rel) + 1 == slots_.size()) {
            lastRunAt_.store(std::chrono::steady_clock::now().time_since_epoch().count(), std::memory_order_release);
        }
    }
    doneChanged_.notify_all();
}

std::size_t Survey::WaitForMoreThan(std::size_t seen, std::chrono::milliseconds most) const {
    std::unique_lock<std::mutex> hold(doneLock_);
    doneChanged_.wait_for(hold, most, [&] {
        const std::size_t done = RunsDone();
        return done > seen || done == RunCount() || IsCancelled() || working_.load() == 0;
    });
    return RunsDone();
}

void Survey::Work() {
    // The lanes' stores assume the exact floating-point environment; so does
    // the engine's extended arithmetic.
    const ExactFloatEnvironment exact;
    // In lanes a worker takes a batch of neighbouring grid positions at once;
    // near the end one group's worth, so the threads finish together: a
    // group takes as long however few of its lanes carry a run.
    const bool lanes = settings_.Engine == SurveyEngine::Lanes;
    const std::size_t batchSize = lanes ? LaneBatch() : 1;
    const std::size_t groupSize = lanes ? LaneWidth() : 1;
    const std::size_t workers = static_cast<std::size_t>(std::max(1, pool_.maxThreadCount()));
    std::vector<RunResult> batch(batchSize);
    for (;;) {
        if (cancelled_.load(std::memory_order_relaxed)) break;
        const std::size_t begun = next_.load(std::memory_order_relaxed);
        const std::size_t left = slots_.size() - std::min(begun, slots_.size());
        const std::size_t take = left > 2 * workers * batchSize ? batchSize : groupSize;
        const std::size_t first = next_.fetch_add(take, std::memory_order_relaxed);
        if (first >= slots_.size()) break;
        if (lanes) {
            const std::size_t count = std::min(take, slots_.size() - first);
            redone_.fetch_add(RunInLanes(settings_, first, std::span(batch).first(count)), std::memory_order_relaxed);
            for (std::size_t i = 0; i < count; ++i) {
                Keep(first + i, batch[i]);
                Finish(first + i);
            }
        } else {
            Keep(first, RunSurveyRun(settings_, first));
            Finish(first);
        }
    }
    if (working_.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        QMetaObject::invokeMethod(this, &Survey::Finished, Qt::QueuedConnection);
    }
    // A follower waiting for runs that a cancel left undone wakes to the
    // last worker's end; taking the lock orders this after its test.
    doneLock_.lock();
    doneLock_.unlock();
    doneChanged_.notify_all();
}

}  // namespace korvel
