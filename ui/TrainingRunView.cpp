#include "ui/TrainingRunView.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

#include <QAction>

#include "engine/Checked.h"
#include "engine/Errors.h"
#include "engine/NetworkFields.h"
#include "ui/Frame.h"
#include "ui/ProgressBar.h"
#include "ui/TrainerLayout.h"
#include "widgets/PerformanceGraph.h"

namespace korvel {

TrainingRunView::TrainingRunView(TrainerUi& ui, std::function<void()> display)
    : ui_(ui), display_(std::move(display)) {}

void TrainingRunView::Run(NetworkState& net, Random& random, const TrainingSet& set, Trace* trace) {
    start_ = std::chrono::steady_clock::now();
    reports_ = 0;
    classifier_ = RunClassifier();
    sums_.clear();
    last_.reset();
    begun_ = false;  // a paused stepped run is over
    try {
        if (trace != nullptr) {
            TrainRows(net, random, *this, set.rows, *trace);
        } else {
            TrainRows(net, random, *this, set.rows);
        }
    } catch (...) {
        classifier_.Stop(CurrentErrorMessage().toStdString());
        Keep(net, set);
        throw;
    }
    Keep(net, set);
    // The last report comes 53 samples before the end; without this the
    // fields and the decision lines would go on showing weights the network
    // no longer has. The error graph and the error-level bar keep the last
    // report, and the progress bar has emptied already.
    display_();
}

void TrainingRunView::Begin() {
    stepped_ = SteppedRun{};
    begun_ = true;
    classifier_ = RunClassifier();
    sums_.clear();
    last_.reset();
}

void TrainingRunView::Step(NetworkState& net, Random& random, const TrainingSet& set, int samples) {
    stepping_ = true;
    try {
        for (int k = 0; k < samples && stepped_.Step(net, random, *this, set.rows); ++k) {}
    } catch (...) {
        stepping_ = false;
        classifier_.Stop(CurrentErrorMessage().toStdString());
        Keep(net, set);
        throw;
    }
    stepping_ = false;
    if (stepped_.Over()) Keep(net, set);
    display_();
}

void TrainingRunView::Keep(const NetworkState& net, const TrainingSet& set) {
    last_ = FinishedRun{classifier_.Verdict(), net, set};
}

std::optional<RunVerdict> TrainingRunView::Verdict(const NetworkState& now, const TrainingSet& set) const {
    if (!last_) return std::nullopt;
    // What the run did says nothing of the rows of another set.
    if (!(last_->set == set)) return std::nullopt;
    const NetworkState& left = last_->record;
    // Bits, not values: a weight edited to the same number keeps the verdict, any other change ends it.
    const auto same = [&](float NetworkState::*value) {
        return std::memcmp(&(left.*value), &(now.*value), sizeof(float)) == 0;
    };
    for (const TrainableWeight& weight : kTrainableWeights) {
        if (!same(weight.weight.field)) return std::nullopt;
    }
    if (!same(&NetworkState::BiasInput)) return std::nullopt;
    return last_->verdict;
}

void TrainingRunView::Report(const TrainingReport& report) {
    classifier_.Report(report.SampleIndex, report.ErrorSum);
    sums_.push_back(report.ErrorSum);
    ui_.ProgressBar1->SetPosition(report.SampleIndex);

    // Truncated first, then scaled: the points are 0, 4, 8, ... The graph
    // takes 32-bit values; a point beyond them is refused like any other
    // conversion out of range, never wrapped into a wrong one.
    const std::int64_t truncated = TruncToInt64(report.ErrorSum);
    if (truncated > INT32_MAX / 4 || truncated < INT32_MIN / 4) {
        throw EInvalidOp();
    }
    ui_.PerformanceGraph1->DataPoint(kErrorGraphColour, static_cast<std::int32_t>(4 * truncated));
    ui_.PerformanceGraph1->Update();

    // The bar shows a level above its maximum as full.
    const std::int64_t level = TruncToInt64(Wide(5) * report.ErrorSum);
    ui_.ProgressBar2->SetPosition(static_cast<int>(std::clamp<std::int64_t>(level, 0, 100)));

    display_();
    if (ui_.SlowTraining1->isChecked() && !stepping_) {
        Pace();
    }
}

void TrainingRunView::Finished() { ui_.ProgressBar1->SetPosition(0); }

void TrainingRunView::Pace() {
    // Against the run's start, not the last report, so the reports stay
    // evenly spread however long each one took to draw. Sleeping, not
    // running the event loop: input waits as in a normal run.
    ++reports_;
    std::this_thread::sleep_until(start_ + slowDuration_ * reports_ / kReportsPerRun);
}

}  // namespace korvel
