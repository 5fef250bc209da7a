/*
 * Judges a training run from its reports as they come in. Each Report updates the start of the
 * current stretch below the threshold, a ring of the latest error sums, and the means of whole
 * blocks. Verdict reads these without changing them, so it can be asked for in mid-run and again
 * after more reports.
 */
#include "engine/RunOutcome.h"

#include <array>
#include <cmath>
#include <utility>

#include "engine/Training.h"

namespace korvel {

namespace {

constexpr std::array<WordRow<RunOutcome>, 4> kWords{{
    {RunOutcome::Converged, "converged"},
    {RunOutcome::Falling, "falling"},
    {RunOutcome::Flat, "flat"},
    {RunOutcome::Stopped, "error"},
}};

constexpr std::size_t kWindow = kFallingRecent + kFallingEarlier;

}  // namespace

WordTable<RunOutcome> OutcomeWords() { return kWords; }

std::string_view OutcomeWord(RunOutcome outcome) { return WordOf(OutcomeWords(), outcome); }

std::optional<RunOutcome> OutcomeFromWord(std::string_view word) { return FromWord(OutcomeWords(), word); }

RunClassifier::RunClassifier(double convergedBelow) : convergedBelow_(convergedBelow) { window_.reserve(kWindow); }

void RunClassifier::Report(std::int64_t sampleIndex, float errorSum) {
    ++reports_;
    // The stretch begins at the first report below the threshold and breaks
    // at any report that is not (a not-a-number is not below).
    if (errorSum < convergedBelow_) {
        // Later reports in the same stretch keep the first one's index, which becomes ConvergedAt.
        if (!stretchStart_) stretchStart_ = sampleIndex;
    } else {
        stretchStart_.reset();
    }
    blockSum_ += errorSum;
    if (++blockReports_ == kPlateauBlock) {
        blockMeans_.push_back(blockSum_ / static_cast<double>(kPlateauBlock));
        blockSum_ = 0.0;
        blockReports_ = 0;
    }
    if (window_.size() < kWindow) {
        window_.push_back(errorSum);
    } else {
        // The window is full, so the oldest sum sits at head_; it is overwritten and head_ moves
        // to the next oldest.
        window_[head_] = errorSum;
        head_ = (head_ + 1) % kWindow;
    }
}

void RunClassifier::Stop(std::string message) { error_ = std::move(message); }

std::optional<float> RunClassifier::LastErrorSum() const {
    if (window_.empty()) return std::nullopt;
    if (window_.size() < kWindow) return window_.back();
    // The newest sum lies just before head_. Adding kWindow first keeps the unsigned subtraction
    // from wrapping: head_ 0 gives 122 of 0 to 122.
    return window_[(head_ + kWindow - 1) % kWindow];
}

void RunClassifier::Plateau(RunVerdict& verdict) const {
    if (reports_ == 0) return;
    // The block being filled first, then the whole ones, newest first.
    double sum = 0.0;  // of the plateau's reports
    std::size_t count = 0;
    // The band is relative to the mean gathered so far: at a level of 2.0, block means from about
    // 1.7 to 2.3 belong. It divides by count, so it may be called only once count is above 0.
    auto within = [&](double blockMean) {
        const double level = sum / static_cast<double>(count);
        return std::abs(blockMean - level) <= kPlateauBand * level;
    };
    if (blockReports_ > 0) {
        sum = blockSum_;
        count = blockReports_;
    }
    // With no block being filled, the newest whole block is taken untested. The walk stops at the
    // first block outside the band, even if older ones would fit again.
    for (std::size_t i = blockMeans_.size(); i-- > 0;) {
        if (count > 0 && !within(blockMeans_[i])) break;
        sum += blockMeans_[i] * static_cast<double>(kPlateauBlock);
        count += kPlateauBlock;
    }
    verdict.PlateauLevel = sum / static_cast<double>(count);
    verdict.PlateauSamples = static_cast<std::int64_t>(count) * kSamplesPerReport;
}

RunVerdict RunClassifier::Verdict() const {
    RunVerdict verdict;
    // With no reports both loops below run zero times, so at never takes a remainder by 0.
    const std::size_t n = window_.size();
    // Oldest first, whether or not the ring has wrapped.
    auto at = [&](std::size_t i) { return static_cast<double>(window_[(head_ + i) % n]); };
    const std::size_t recent = n < kWindow ? n / 2 : kFallingRecent;
    const std::size_t earlier = n - recent;
    double recentSum = 0.0;
    for (std::size_t i = earlier; i < n; ++i) recentSum += at(i);
    double earlierSum = 0.0;
    for (std::size_t i = 0; i < earlier; ++i) earlierSum += at(i);
    verdict.RecentMean = recent > 0 ? recentSum / static_cast<double>(recent) : 0.0;
    Plateau(verdict);

    // The order decides: an error outranks an open stretch, and an open stretch outranks falling.
    if (error_) {
        verdict.Outcome = RunOutcome::Stopped;
        verdict.Error = *error_;
    } else if (stretchStart_) {
        verdict.Outcome = RunOutcome::Converged;
        verdict.ConvergedAt = stretchStart_;
    } else if (recent > 0 && earlier > 0 &&
               verdict.RecentMean <= kFallingRatio * (earlierSum / static_cast<double>(earlier))) {
        verdict.Outcome = RunOutcome::Falling;
    } else {
        verdict.Outcome = RunOutcome::Flat;
    }
    return verdict;
}

}  // namespace korvel
