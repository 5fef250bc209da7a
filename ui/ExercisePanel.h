#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QWidget>

#include "engine/Network.h"
#include "engine/NetworkCommands.h"
#include "engine/Trace.h"
#include "text/Exercise.h"
#include "text/TraceNotation.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;

namespace korvel {

class TrainerFace;

// The Working window's exercise: a step as a form whose blanks the student
// fills in and the panel checks, by the rule chosen. It is set either on the
// trainer's last command, or on the next one (Forward, BackProp or Cycle, on
// the trainer's row or any row of its set), worked on a copy of the record so
// that the trainer's fields never show the answers until "Do it in the
// trainer" runs the step for real. The values the step reads before it
// stores them stand in a Given table above the blanks. The blanked groups,
// the tolerance and what the exercise is set on are kept for the program's
// run, shared by every panel.
class ExercisePanel : public QWidget {
    Q_OBJECT

public:
    // Tests start each case from the first choices.
    static void ForgetChoices();

    ExercisePanel(TrainerFace& trainer, QWidget* parent);
    ~ExercisePanel() override;

    // Makes the form anew: on this trace of the trainer's last command, or on
    // the next step from the trainer's record; with keepAnswers, what was
    // typed into a line that is still a blank stays, and so does the scroll.
    void Show(const Trace& trace, TraceNotation notation, bool keepAnswers);
    // No exercise and no form.
    void Stop();
    // Whether the form is still the one for this trace of the last command,
    // or, set on the next step, for the record as it is.
    bool Shows(const Trace& trace) const;

    // Whose rule the answers are marked by; the notation's own unless chosen.
    Rule ChosenRule() const { return rule_; }
    void SetRule(Rule rule);
    // What the exercise is set on: nothing for the last command, else the
    // next Forward, BackProp or Cycle; and the row, nothing for the trainer's.
    std::optional<NetworkCommand> NextCommand() const;
    std::optional<std::size_t> ChosenRow() const;

    void RevealClick();
    void HintClick(std::size_t entry);
    void ShowAnswerClick(std::size_t entry);
    // Runs the step the exercise is set on in the trainer, as one undoable
    // step, and shows Korvel's values beside the student's.
    void DoItClick();

    // The exercise being filled in; nothing when none is shown.
    const Exercise* Current() const { return exercise_.get(); }
    // The step it is set on, as a worksheet gives it.
    std::optional<ExerciseStep> CurrentStep() const { return step_; }
    std::set<BlankGroup> Groups() const;
    Tolerance ChosenTolerance() const;
    // The blank of an entry of the exercise's chain, or nullptr where that entry has none.
    QLineEdit* BlankOf(std::size_t entry) const;
    QLabel* MarkLabelOf(std::size_t entry) const;
    QLabel* HintOf(std::size_t entry) const;
    QPushButton* HintButtonOf(std::size_t entry) const;
    QPushButton* ShowButtonOf(std::size_t entry) const;
    QLabel* KorvelValueOf(std::size_t entry) const;

    QLabel* CountLabel = nullptr;
    QPushButton* RevealButton = nullptr;
    QLabel* RuleLine = nullptr;
    QLabel* CheckNote = nullptr;
    QLabel* GivenTable = nullptr;
    std::vector<QCheckBox*> GroupBoxes;  // in AllGroups() order
    QComboBox* ToleranceBox = nullptr;
    QComboBox* TaskBox = nullptr;  // the last command, or the next Forward, BackProp or Cycle
    QComboBox* RowBox = nullptr;   // the trainer's row, or a row of its set
    QPushButton* DoItButton = nullptr;
    QScrollArea* FormArea = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct BlankRow {
        std::size_t entry;
        QLineEdit* edit;
        QLabel* mark;
        QPushButton* hintButton;
        QPushButton* showButton;
        QLabel* hint;
        QLabel* korvel;
    };

    const BlankRow* RowOf(std::size_t entry) const;
    void LoadChoices();
    void SaveChoices() const;
    void ChoicesChanged();
    void ToleranceChanged();
    void TaskChanged();
    void FillRows();
    void ClearForm();
    void Build(bool keepAnswers);
    void BlankLeft(std::size_t entry);
    void ShowMark(std::size_t entry);
    void ShowCounts();

    TrainerFace& trainer_;
    QWidget* form_ = nullptr;
    Trace trace_;  // the last command's, as the form was made from it
    TraceNotation notation_ = TraceNotation::Listing;
    Rule rule_ = Rule::Korvel;
    std::optional<ExerciseStep> step_;  // the step the exercise is worked from
    NetworkState nextStart_;            // the record a next-step exercise was made from
    bool doing_ = false;                // the trainer runs the step: its news is ours
    std::optional<Trace> done_;         // the trainer's trace of the step, once done
    std::unique_ptr<Exercise> exercise_;
    std::vector<BlankRow> blankRows_;
};

}  // namespace korvel
