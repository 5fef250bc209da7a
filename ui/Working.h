#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <QString>
#include <QWidget>

#include "engine/Trace.h"
#include "text/TraceNotation.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;

namespace korvel {

// Asks for the file a trace is saved to; an empty name means cancelled. A
// name ending in ".csv" gets the CSV, any other the Markdown.
using WorkingFileChooser = std::function<QString(QWidget* parent)>;

// The Working window: every value the last Forward, BackProp, Cycle or
// training run stored, laid out for reading, with Copy and Save... A tool
// window of the trainer; closing it only hides it, and it comes back where
// it was.
class TWorkingForm : public QWidget {
    Q_OBJECT

public:
    explicit TWorkingForm(QWidget* parent = nullptr);

    // Shows the window and gives it the focus; the first time beside the
    // trainer, afterwards where it was left.
    void Open();

    // The trace of one command ("forward", "backprop", "cycle" or "train").
    // `error` is the message of the error that ended the command, empty when
    // it ran to its end; the trace names an error raised by one of its own
    // stores already, so the message is added only when it does not.
    // trainingSet names a training run's rows, as the training button does.
    void ShowTrace(std::string_view command, const Trace& trace, const QString& error,
                   std::string_view trainingSet = "XOR");
    // No trace to show, and why.
    void ShowNothing(const QString& why);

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
    QPlainTextEdit* TraceView = nullptr;
    QPushButton* CopyButton = nullptr;
    QPushButton* SaveButton = nullptr;
    QPushButton* CloseButton = nullptr;

private:
    QString ChooseFile();
    void PlaceBesideParent();
    void RenderTrace();

    WorkingFileChooser chooser_;
    std::string command_;
    std::string trainingSet_;
    Trace trace_;
    QString text_;
    QString error_;  // when the trace does not name it itself
    bool hasTrace_ = false;
    bool placed_ = false;
    TraceNotation notation_ = TraceNotation::Listing;
};

}  // namespace korvel
