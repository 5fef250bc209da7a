#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Words.h"

namespace korvel {

// What became of a training run, judged from its reports alone (each the
// error sum of 101 samples). The trainer's verdict after a run and the
// survey's outcome column both come from here, so they never disagree.
enum class RunOutcome {
    Converged,  // from some report on, every error sum stays below the threshold
    Falling,    // not converged, but the recent error sums are clearly lower than the ones before
    Flat,       // neither: the run sits on a plateau, which a longer run may still leave
    Stopped,    // the run raised an error
};

// "converged", "falling", "flat", "error": the survey CSV's words.
WordTable<RunOutcome> OutcomeWords();  // in the order of the enumeration
std::string_view OutcomeWord(RunOutcome outcome);
// The word read back, or nothing.
std::optional<RunOutcome> OutcomeFromWord(std::string_view word);

// The threshold a report's error sum must stay below to count as converged.
inline constexpr double kConvergedBelow = 1.0;
// Falling: the mean of the last kFallingRecent error sums is at most
// kFallingRatio times the mean of the kFallingEarlier sums before them. With
// 247 reports a run, that compares its last quarter with the quarter before.
inline constexpr std::size_t kFallingRecent = 61;
inline constexpr std::size_t kFallingEarlier = 62;
inline constexpr double kFallingRatio = 0.8;

// A plateau is measured in blocks of kPlateauBlock reports (1,010 samples),
// whose means smooth out which rows the samples happened to draw. Counted
// back from the run's end, the plateau holds every block whose mean lies
// within kPlateauBand of the mean of the blocks after it; the last block,
// however short, always belongs to it.
inline constexpr std::size_t kPlateauBlock = 10;
inline constexpr double kPlateauBand = 0.15;

struct RunVerdict {
    RunOutcome Outcome = RunOutcome::Flat;
    // Converged: the sample index (0-based, counted over every training of
    // the run) of the report that began the last unbroken stretch below the
    // threshold. People read it as sample *ConvergedAt + 1.
    std::optional<std::int64_t> ConvergedAt;
    // The mean of the last kFallingRecent error sums (or of all of them, when
    // there are fewer): where a flat run's error sum stays.
    double RecentMean = 0.0;
    // The plateau at the run's end (see kPlateauBlock): the mean error sum of
    // its reports, and how many samples its reports sum (kSamplesPerReport
    // each). Zero before the first report.
    double PlateauLevel = 0.0;
    std::int64_t PlateauSamples = 0;
    std::string Error;  // Stopped: the error's message
};

// Takes a run's reports one by one and judges the run at any moment. It
// keeps a window of the last reports and one mean for every ten before
// them: a few bytes per thousand samples, whatever the run's length.
class RunClassifier {
public:
    explicit RunClassifier(double convergedBelow = kConvergedBelow);

    // sampleIndex counts over every training of the run: the k-th training's
    // report at SampleIndex i is k * kSamplesPerRun + i.
    void Report(std::int64_t sampleIndex, float errorSum);
    // The run raised; the verdict is Stopped from now on.
    void Stop(std::string message);

    std::size_t Reports() const { return reports_; }
    // The error sum of the last report, or nothing before the first.
    std::optional<float> LastErrorSum() const;
    RunVerdict Verdict() const;

private:
    void Plateau(RunVerdict& verdict) const;

    double convergedBelow_;
    std::size_t reports_ = 0;
    std::optional<std::int64_t> stretchStart_;
    std::optional<std::string> error_;
    // The last kFallingRecent + kFallingEarlier error sums, oldest first from head_.
    std::vector<float> window_;
    std::size_t head_ = 0;
    // The means of the whole blocks of kPlateauBlock reports so far, and the
    // block being filled.
    std::vector<double> blockMeans_;
    double blockSum_ = 0.0;
    std::size_t blockReports_ = 0;
};

}  // namespace korvel
