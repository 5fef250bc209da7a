#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QWidget>

#include "engine/Network.h"
#include "engine/Trace.h"
#include "sheet/WorksheetFile.h"
#include "text/Exercise.h"
#include "text/TraceNotation.h"
#include "ui/Hook.h"
#include "ui/LastCommand.h"
#include "ui/ToolWindowBase.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;

namespace korvel {

class ExercisePanel;
class TrainerFace;

// Asks for the file a trace is saved to; an empty name means cancelled. A
// name ending in ".csv" gets the CSV, any other the Markdown.
using WorkingFileChooser = std::function<QString(QWidget* parent)>;

// The name Save... writes to: a new name without a suffix gets the one of the
// chosen type; a name that is already there (a file, or a device such as
// /dev/full) or has a suffix is kept as typed.
QString WorkingFileName(const QString& typed, const QString& suffix);

// The text of a recorded command: its trace, and the error that ended it
// when that is no error of one of the trace's own stores (which the trace
// names already).
std::string WorkingText(const LastCommand& last, TraceNotation notation = TraceNotation::Listing);
// What Save... writes: the CSV, or else the Markdown worksheet.
std::string WorkingFile(const LastCommand& last, bool csv, TraceNotation notation = TraceNotation::Listing);

// Save Worksheet...'s format for a name: .pdf, .html, else Markdown, in any case.
WorksheetFormat WorksheetFormatOfName(const QString& name);
// What Save Worksheet... writes for a recorded command: its sheet worked
// from the record, with the error that ended it when that is no error of
// one of its own stores.
std::string WorksheetFileOf(const LastCommand& last, const NetworkState& record, const WorksheetChoices& choices,
                            WorksheetFormat format);

// The Working window: every value the last Forward, BackProp, Cycle or
// training run stored, laid out for reading, with Copy and Save... A tool
// window of the trainer (see ToolWindowBase), which stays above it. It shows the trainer's LastTraced(), read again
// whenever the trainer says it changed and whenever the window is shown.
class TWorkingForm : public ToolWindowBase {
    Q_OBJECT

public:
    explicit TWorkingForm(TrainerFace& trainer);
    QSize StartSize() const override;

    // What the window shows, as plain text: what Copy puts on the clipboard.
    QString Text() const;

    void CopyClick();
    void SaveClick();

    // Tests replace the file dialog with this; an empty function restores it.
    void SetFileChooser(WorkingFileChooser chooser);

    // The listing's names or the textbook's symbols, for the view, Copy and
    // Save... alike. Kept while the program runs, as the window's place is.
    TraceNotation Notation() const { return notation_; }
    void SetNotation(TraceNotation notation);

    QComboBox* NotationBox = nullptr;
    QComboBox* RuleBox = nullptr;

    // Save Worksheet...: the sheet of the command shown, its blanks the
    // exercise's groups, as korvel-lab worksheet writes it; the type from
    // the name's suffix (.pdf, .html, else Markdown). Not for a training run.
    void SaveWorksheetClick();
    void SetWorksheetChooser(WorkingFileChooser chooser);
    // After the sheet, the key is offered in a file of its own; Cancel (an
    // empty name) saves none.
    void SetKeyChooser(WorkingFileChooser chooser);

    // Exercise mode: the shown command as a form whose blanks the student
    // fills in and the window checks (see ExercisePanel).
    bool InExercise() const;
    void SetExercise(bool on);

    QPlainTextEdit* TraceView = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QPushButton* SaveWorksheetButton = nullptr;
    QCheckBox* ExerciseToggle = nullptr;
    ExercisePanel* Panel = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Shows the trainer's last traced command, or why there is none.
    void Refresh();
    bool HasTrace() const;

    // Makes the exercise anew from the trainer's last command; with
    // keepAnswers, what was typed into a blank that is still one stays.
    void RebuildExercise(bool keepAnswers);
    void Save(const QString& name, const std::string& content);

    Hook<WorkingFileChooser> chooser_;
    Hook<WorkingFileChooser> worksheetChooser_;
    Hook<WorkingFileChooser> keyChooser_;
    bool ruleChosen_ = false;  // the rule no longer follows the notation
    QString text_;
    TraceNotation notation_ = TraceNotation::Listing;
};

}  // namespace korvel
