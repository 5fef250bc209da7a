/*
 * Puts into words how well the network does on its training set: the rows are judged first, then
 * the wording is chosen by whether a run's verdict is at hand.
 */
#include "ui/VerdictLine.h"

#include "engine/RowCheck.h"
#include "text/FieldNumber.h"
#include "text/Verdict.h"
#include "ui/TrainerFace.h"

namespace korvel {

// The rows are judged from net as it stands at the call, also when a run is given; the run adds
// its own verdict to them. Without one the text is made from the rows alone, and no decimal
// separator is passed.
QString VerdictLine(const NetworkState& net, const TrainingSet& set, const std::optional<RunVerdict>& run) {
    const RowsVerdict rows = JudgeRows(net, set.rows);
    return QString::fromStdString(run ? TrainedVerdictText(rows, *run, DecimalSeparator()) : RowsVerdictText(rows));
}

QString VerdictLine(const TrainerFace& trainer) {
    return VerdictLine(trainer.Record(), trainer.CurrentTrainingSet(), trainer.LastRunVerdict());
}

QString VerdictLineHint() {
    return QStringLiteral(
        "A row is right when its output, thresholded (\"0\" below 0.2, \"1\" above 0.8), is its expected "
        "output thresholded.\n"
        "After a training run, its error sums are a report's: (t − o)² summed over 101 samples. A run has "
        "converged when every report from one on stays below 1.\n"
        "The Network window's table sums (t − o)² over one pass of the training set, one term a row; the error "
        "graph draws 200·(t − o)² of each Cycle's sample.\n"
        "At rate 0.1 and momentum 0.3, of the runs flat after one training (95 of 400 random starts), 35 % "
        "converge in one more, 43 % within 4 more and 44 % within 20 more: train again once or twice, then "
        "Randomize Weights.");
}

}  // namespace korvel
