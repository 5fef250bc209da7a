#include "ui/UndoSteps.h"

#include <cstring>
#include <exception>
#include <utility>

#include <QUndoStack>

namespace korvel {

static_assert(sizeof(NetworkState) == 28 * sizeof(float), "the record is compared as its bytes: no padding");

bool SameRecord(const NetworkState& a, const NetworkState& b) { return std::memcmp(&a, &b, sizeof(NetworkState)) == 0; }

bool SameSnapshot(const TrainerSnapshot& a, const TrainerSnapshot& b) {
    return SameRecord(a.record, b.record) && *a.generator == *b.generator && a.set == b.set;
}

TrainerStep::TrainerStep(const QString& text, TrainerSnapshot before, TrainerSnapshot after, Apply apply)
    : QUndoCommand(text), before_(std::move(before)), after_(std::move(after)), apply_(std::move(apply)) {}

void TrainerStep::undo() { apply_(before_); }

void TrainerStep::redo() {
    if (done_) {
        done_ = false;
        return;
    }
    apply_(after_);
}

StepRecorder::StepRecorder(QUndoStack& stack, Reader capture, Apply apply)
    : stack_(stack), capture_(std::move(capture)), apply_(std::move(apply)) {}

TrainerSnapshot StepRecorder::Capture() {
    TrainerSnapshot state = capture_();
    // Most steps leave the generator as it was: their snapshots share one copy.
    if (last_ != nullptr && *last_ == *state.generator) {
        state.generator = last_;
    } else {
        last_ = state.generator;
    }
    return state;
}

void StepRecorder::Begin(const QString& text, std::function<void()> interrupt) {
    if (busy_ || spanning_) return;
    spanning_ = SpanningStep{text, Capture(), std::move(interrupt)};
}

void StepRecorder::End() {
    if (!spanning_) return;
    SpanningStep done = std::move(*spanning_);
    spanning_.reset();
    Push(done.text, Kind::Command, std::move(done.before));
}

void StepRecorder::Run(const QString& text, Kind kind, const std::function<void()>& command) {
    // Another command ends a spanning one: what it did is its own step.
    if (spanning_ && !busy_) {
        const std::function<void()> interrupt = spanning_->interrupt;
        if (interrupt) interrupt();
        End();
    }
    if (busy_) {
        command();
        return;
    }
    TrainerSnapshot before = Capture();
    busy_ = true;
    try {
        command();
    } catch (...) {
        busy_ = false;
        // Cycle with a rate of 1e30 stores some values before it overflows:
        // the record it leaves is undone like any other.
        Push(text, Kind::Change, std::move(before));
        throw;
    }
    busy_ = false;
    Push(text, kind, std::move(before));
}

void StepRecorder::Push(const QString& text, Kind kind, TrainerSnapshot before) {
    TrainerSnapshot after = Capture();
    if (kind == Kind::Change && SameSnapshot(before, after)) return;
    auto apply = [this](const TrainerSnapshot& state) {
        // Setting the set again is no choice of one's own.
        busy_ = true;
        apply_(state);
        busy_ = false;
    };
    stack_.push(new TrainerStep(text, std::move(before), std::move(after), std::move(apply)));
}

}  // namespace korvel
