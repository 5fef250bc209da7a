#pragma once

#include <cstddef>
#include <memory>
#include <set>
#include <vector>

#include <QWidget>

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

// The Working window's exercise: a command's trace as a form whose blanks
// the student fills in and the panel checks. It works on its own copy of the
// trace and never touches the record. The blanked groups and the tolerance
// are kept for the program's run, shared by every panel.
class ExercisePanel : public QWidget {
    Q_OBJECT

public:
    // Tests start each case from the first choices.
    static void ForgetChoices();

    explicit ExercisePanel(QWidget* parent);
    ~ExercisePanel() override;

    // Makes the form anew from this trace in this notation; with
    // keepAnswers, what was typed into a blank that is still one stays.
    void Show(const Trace& trace, TraceNotation notation, bool keepAnswers);
    // No exercise and no form.
    void Stop();
    // Whether the form shows these stores, bit for bit.
    bool Shows(const Trace& trace) const;

    void RevealClick();

    // The exercise being filled in; nothing when none is shown.
    const Exercise* Current() const { return exercise_.get(); }
    std::set<BlankGroup> Groups() const;
    Tolerance ChosenTolerance() const;
    // The blank of a trace entry, or nullptr where that entry has none.
    QLineEdit* BlankOf(std::size_t entry) const;
    QLabel* MarkLabelOf(std::size_t entry) const;
    QLabel* HintOf(std::size_t entry) const;

    QLabel* CountLabel = nullptr;
    QPushButton* RevealButton = nullptr;
    QLabel* CheckNote = nullptr;
    std::vector<QCheckBox*> GroupBoxes;  // in AllGroups() order
    QComboBox* ToleranceBox = nullptr;

private:
    struct BlankRow {
        std::size_t entry;
        QLineEdit* edit;
        QLabel* mark;
        QLabel* hint;
    };

    const BlankRow* RowOf(std::size_t entry) const;
    void LoadChoices();
    void SaveChoices() const;
    void ChoicesChanged();
    void ClearForm();
    void BlankLeft(std::size_t entry);
    void ShowMark(std::size_t entry);
    void ShowCounts();

    QScrollArea* formArea_ = nullptr;
    QWidget* form_ = nullptr;
    Trace trace_;  // the copy the exercise reads, so a new command cannot pull it away
    TraceNotation notation_ = TraceNotation::Listing;
    std::unique_ptr<Exercise> exercise_;
    std::vector<BlankRow> blankRows_;
};

}  // namespace korvel
