#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "engine/Network.h"
#include "engine/RunOutcome.h"
#include "engine/SetSteps.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"
#include "ui/TrainerUi.h"

namespace korvel {

// A training run as the trainer shows it: the listener of the run, which
// moves the progress bar, the error graph and the error-level bar at each
// report and has the trainer shown again; the slow pacing of View > Slow
// Training; and the verdict on what the last run did.
class TrainingRunView final : private TrainingListener {
public:
    // `display` shows the whole record again, at every report and at the end.
    TrainingRunView(TrainerUi& ui, std::function<void()> display);

    // Trains on the set's rows, recording into the trace when there is one.
    // An error that ends the run travels on, once the verdict knows of it;
    // the fields then stay as the last report left them, as every command
    // that raises leaves them.
    void Run(NetworkState& net, Random& random, const TrainingSet& set, Trace* trace);

    // What the last run did, while the record still holds the weights and
    // the bias input it left, and the set is the one it trained on.
    std::optional<RunVerdict> Verdict(const NetworkState& now, const TrainingSet& set) const;

    // A run made sample by sample (Step > Run), with pauses between: Begin
    // starts a new one; Step trains up to `samples` more samples of it,
    // never past its end, as TrainRows would; Pause keeps what it did so far
    // for the verdict. An error ends it and travels on, as in Run.
    void Begin();
    void Step(NetworkState& net, Random& random, const TrainingSet& set, int samples);
    void Pause(const NetworkState& net, const TrainingSet& set) { Keep(net, set); }
    // Begun, and not yet at its end: Step goes on with it.
    bool Stepping() const { return begun_ && !stepped_.Over(); }

    // The error sums of the reports of the last run, or of the one under way, oldest first.
    const std::vector<float>& ErrorSums() const { return sums_; }

    // How long a slow run's reports are spread over; tests shorten it.
    void SetSlowDuration(std::chrono::steady_clock::duration duration) { slowDuration_ = duration; }

private:
    void Report(const TrainingReport& report) override;
    void Finished() override;
    void Pace();
    void Keep(const NetworkState& net, const TrainingSet& set);

    TrainerUi& ui_;
    std::function<void()> display_;
    std::chrono::steady_clock::duration slowDuration_ = std::chrono::seconds(5);
    std::chrono::steady_clock::time_point start_;
    int reports_ = 0;
    // Judges the run from its reports, for the verdict after it.
    RunClassifier classifier_;
    std::vector<float> sums_;
    SteppedRun stepped_;
    bool begun_ = false;
    bool stepping_ = false;  // within Step: a run a person follows keeps its own pace
    struct FinishedRun {
        RunVerdict verdict;
        NetworkState record;  // as the run left it
        TrainingSet set;      // what it trained on
    };
    std::optional<FinishedRun> last_;
};

}  // namespace korvel
