#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QString>
#include <QUndoCommand>

#include "engine/Network.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"

class QUndoStack;

namespace korvel {

// Everything a step of the trainer may change, and so everything its undo
// puts back: the record, the generator of the next run, and the set the
// training button trains on. The error graph is not in it; it keeps its
// history through undo and redo, as a chart of what was done.
struct TrainerSnapshot {
    NetworkState record;
    // Shared between the snapshots of the steps that leave it alone (all but a
    // training run, Randomize Weights and Try in trainer): its state is 2.5 KB,
    // the record 112 bytes.
    std::shared_ptr<const Random> generator;
    TrainingSet set;
};

// Bit for bit: a -0 typed over 0 is a change, and a NaN is the NaN it was.
bool SameRecord(const NetworkState& a, const NetworkState& b);
bool SameSnapshot(const TrainerSnapshot& a, const TrainerSnapshot& b);

// One command of the trainer, done already when it is pushed. Its redo puts
// back the state that the command left, rather than running it again: a
// training run again would draw a second run into the error graph, and
// Randomize Weights again would read another clock.
class TrainerStep final : public QUndoCommand {
public:
    using Apply = std::function<void(const TrainerSnapshot&)>;

    TrainerStep(const QString& text, TrainerSnapshot before, TrainerSnapshot after, Apply apply);

    void undo() override;
    void redo() override;

private:
    TrainerSnapshot before_;
    TrainerSnapshot after_;
    Apply apply_;
    bool done_ = true;  // the push's own redo finds the command already run
};

// Makes each command of the trainer one step of its undo stack.
class StepRecorder {
public:
    using Reader = std::function<TrainerSnapshot()>;
    using Apply = TrainerStep::Apply;

    // `capture` reads the trainer's state; `apply` sets it and shows it, and
    // raises nothing (it runs inside the undo stack's own calls).
    StepRecorder(QUndoStack& stack, Reader capture, Apply apply);

    enum class Kind {
        Command,  // a step each time it runs, even one that changed nothing, as the button was pressed
        Change,   // a step only when it changed something (a field's value, the set)
    };

    // Runs the command as the step `text`. A command that raised is a step
    // when it changed anything before it raised, and the error goes on.
    // A command run from within another (a set chosen by Try in trainer),
    // or by an undo or redo, belongs to that one and is no step of its own.
    void Run(const QString& text, Kind kind, const std::function<void()>& command);

    // A command that goes on over many events, a Run until its Pause: Begin
    // takes the state before it, End makes all it did one step. A command run
    // in between ends it first, through `interrupt`, which must call End.
    void Begin(const QString& text, std::function<void()> interrupt);
    void End();
    bool Spanning() const { return spanning_.has_value(); }

private:
    TrainerSnapshot Capture();
    void Push(const QString& text, Kind kind, TrainerSnapshot before);

    QUndoStack& stack_;
    Reader capture_;
    Apply apply_;
    std::shared_ptr<const Random> last_;  // the generator of the last snapshot
    bool busy_ = false;
    struct SpanningStep {
        QString text;
        TrainerSnapshot before;
        std::function<void()> interrupt;
    };
    std::optional<SpanningStep> spanning_;
};

}  // namespace korvel
