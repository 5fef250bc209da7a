#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include <QObject>

#include "engine/Network.h"
#include "engine/NetworkCommands.h"
#include "engine/RunOutcome.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"
#include "ui/LastCommand.h"

class QWidget;

namespace korvel {

// What a tool window (Working, Network, Survey, and any window that shows or
// edits the network) sees of the trainer. The trainer alone writes the record
// and the generator; a window reads them here and changes them only through
// ApplySurveyCell, so it never reaches the trainer's own widgets.
//
// The signals are emitted from within the trainer's commands, also during a
// training run, when no event loop runs: connect with a direct connection
// (the default within the GUI thread) and repaint at once (repaint(), not
// update()) to be seen during the run.
class TrainerFace : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // The trainer's window: a tool window first opens beside it.
    virtual QWidget& Window() = 0;
    // Brings the trainer's window to the front with the focus in it.
    virtual void Activate() = 0;

    // The trainer's record and the generator of its next training run or
    // Randomize Weights.
    virtual const NetworkState& Record() const = 0;
    virtual const Random& Generator() const = 0;
    // What the training button trains on, and names.
    virtual const TrainingSet& CurrentTrainingSet() const = 0;
    // The last command run with a trace, held once, in the trainer; a window
    // that shows it reads it when told, or when it is shown, and keeps no copy.
    virtual const LastCommand& LastTraced() const = 0;
    // What the last training run did, judged from its reports; nothing
    // during a run, before the first, and once any weight or the bias input
    // is no longer what the run left, or another training set is chosen. Set
    // before the run's last RecordChanged().
    virtual std::optional<RunVerdict> LastRunVerdict() const = 0;
    // The error sums of the reports of the last training run, or of the one
    // under way, oldest first; none before the first.
    virtual const std::vector<float>& RunErrorSums() const = 0;

    // Sets the record (its rate and momentum already in it), the generator
    // (a copy, which goes on exactly where the one given stands) and the
    // training set, then shows them, as one step: Try in trainer of a
    // survey's cell.
    virtual void ApplySurveyCell(const NetworkState& record, const Random& generator, const TrainingSet& set) = 0;
    // Puts the focus in the field that shows this value of the record, as a
    // click on the field would (the field left commits); a value no field
    // shows changes nothing.
    virtual void FocusField(float NetworkState::*value) = 0;
    // Runs Forward, BackProp or Cycle on the record as its button does,
    // as one undoable step; with a row, the row's inputs and expected output
    // go into the record first, within the same step.
    virtual void RunStep(NetworkCommand command, const std::optional<XorPattern>& row) = 0;

signals:
    // The record was shown again (the end of every display: after every
    // command, load, each report of a training run, and ApplySurveyCell), or
    // a field's value was stored on leaving it.
    void RecordChanged();
    // CurrentTrainingSet() is another set (menu, Custom..., a survey cell).
    void TrainingSetChanged();
    // LastTraced() is another command, or the same one ended.
    void CommandTraced();
};

}  // namespace korvel
