/*
 * Turns the trainer's last command into plain text, CSV, Markdown or a worksheet, and shows it in
 * a window that copies it, saves it or sets it as an exercise. The window asks the trainer for
 * that command whenever it needs it, and keeps the text last shown, the notation and whether a
 * rule was chosen. Refresh is the hub: a traced command, a new notation, a changed task and the
 * exercise toggle lead to it, and it sets the text, the buttons and, for a new trace, the
 * exercise. Saving asks for a name, makes the content its ending calls for, then writes the file.
 */
#include "ui/Working.h"

#include <algorithm>
#include <array>
#include <cstring>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QGridLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "files/SafeFile.h"
#include "engine/Errors.h"
#include "ui/ExercisePanel.h"
#include "ui/FileDialogs.h"
#include "ui/Frame.h"
#include "ui/Placement.h"
#include "sheet/WorksheetFile.h"
#include "text/FieldNumber.h"
#include "text/TraceText.h"
#include "text/Worksheet.h"
#include "ui/TrainerFace.h"

namespace korvel {

namespace {

// The client size the constructor sets. StartSize keeps the window's width but takes its height
// from the trainer.
constexpr int kStartWidth = 680;
constexpr int kStartHeight = 560;

// The name decides the content, not the filter picked in the dialog: "run.CSV" is written as CSV,
// and a name with another ending as Markdown.
bool IsCsvName(const QString& name) { return name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive); }

QString AskForWorkingFile(QWidget* parent) {
    // No default suffix: the dialog would add it to every name without one,
    // also to a file that is already there (/dev/full became /dev/full.md).
    const ChosenFile file = AskForFile(parent, {.title = QStringLiteral("Save Working"),
                                                .objectName = QStringLiteral("SaveWorkingDialog"),
                                                .filters = QStringLiteral("Markdown (*.md);;CSV (*.csv)"),
                                                .save = true});
    // A cancel has to leave here. WorkingFileName would make ".md" of the empty name, and the
    // caller's isEmpty() check would no longer see a cancel.
    if (file.name.isEmpty()) return QString();
    const bool csv = file.filter.contains(QStringLiteral("*.csv"));
    return WorkingFileName(file.name, csv ? QStringLiteral("csv") : QStringLiteral("md"));
}

// A worksheet's file, or its key's; the type from the filter chosen.
QString AskForSheetFile(QWidget* parent, const QString& title, const QString& objectName) {
    const ChosenFile file =
        AskForFile(parent, {.title = title,
                            .objectName = objectName,
                            .filters = QStringLiteral("PDF (*.pdf);;HTML (*.html);;Markdown (*.md)"),
                            .save = true});
    if (file.name.isEmpty()) return QString();
    // The filter matters for a name typed without an ending; WorkingFileName leaves the others as
    // they are. A filter that names neither PDF nor HTML counts as Markdown.
    const QString suffix = file.filter.contains(QStringLiteral("*.pdf"))    ? QStringLiteral("pdf")
                           : file.filter.contains(QStringLiteral("*.html")) ? QStringLiteral("html")
                                                                            : QStringLiteral("md");
    return WorkingFileName(file.name, suffix);
}

QString AskForWorksheetFile(QWidget* parent) {
    return AskForSheetFile(parent, QStringLiteral("Save Worksheet"), QStringLiteral("SaveWorksheetDialog"));
}

// The key, offered after the sheet: Cancel saves none.
QString AskForKeyFile(QWidget* parent) {
    return AskForSheetFile(parent, QStringLiteral("Save Answer Key (Cancel for none)"),
                           QStringLiteral("SaveKeyDialog"));
}

// The entry is built from the address of last.trace, so the result is for use while last is alive,
// as in the calls below that pass it straight to a formatter.
std::vector<TracedCommand> Commands(const LastCommand& last, TraceNotation notation) {
    return {TracedCommand{last.command.value_or(NetworkCommand::Cycle), 0, &last.trace, last.trainingSet, notation}};
}

// "Stopped: Range check error." for an error that ended the command outside
// the trace's own stores; empty when there was none, or the trace names it.
std::string StoppedLine(const LastCommand& last) {
    if (last.error.isEmpty() || last.trace.Failed()) return {};
    return StoppedText({}, last.error.toStdString());
}

}  // namespace

// "notes" with "md" becomes "notes.md", unless a file "notes" exists already. Whatever follows the
// last dot counts as a suffix, so "run.2" stays "run.2".
QString WorkingFileName(const QString& typed, const QString& suffix) {
    const QFileInfo file(typed);
    if (file.exists() || !file.suffix().isEmpty()) return typed;
    return typed + u'.' + suffix;
}

// The trace does not hold an error raised outside its own stores, so that error gets a line at the
// end; without it a command cut short would read like a finished one.
std::string WorkingText(const LastCommand& last, TraceNotation notation) {
    std::string text = TraceText(Commands(last, notation));
    if (const std::string stopped = StoppedLine(last); !stopped.empty()) text += "\n" + stopped + "\n";
    return text;
}

// Lower-cased first, so "SHEET.PDF" is looked up as "pdf". A missing or unknown suffix gives
// Markdown, so there is a format for whatever name is typed.
WorksheetFormat WorksheetFormatOfName(const QString& name) {
    return WorksheetFormatNamed(QFileInfo(name).suffix().toLower().toStdString()).value_or(WorksheetFormat::Markdown);
}

// last.command must hold a value, since it is dereferenced without a check. The record is used for
// the page made from the trace; a step worked again takes its start from that page.
std::string WorksheetFileOf(const LastCommand& last, const NetworkState& record, const WorksheetChoices& choices,
                            WorksheetFormat format) {
    WorksheetPage page = PageOfTrace(*last.command, last.trace, record);
    // A step of one row is worked again from where it started, by the
    // sheet's rule (Korvel's gives the same trace); a walk of the set is
    // Korvel's own, as it ran.
    if (IsStepCommand(*last.command)) {
        // The new page replaces the whole of the old one, of which just the start goes into it.
        // The error is therefore set after this; set before, it would be lost with the old page.
        page =
            MakeWorksheetPage(page.start, *last.command, std::nullopt, ChainRule(SheetRule(choices), choices.notation));
    }
    // The page adds its own period, as korvel-lab's does.
    if (!last.trace.Failed() && !last.error.isEmpty()) page.error = last.error.toStdString();
    return WorksheetBytes({page}, choices, format);
}

// CSV returns before the stop line is added, which keeps the table to the trace's own rows. An
// error from outside the trace is told in the Markdown.
std::string WorkingFile(const LastCommand& last, bool csv, TraceNotation notation) {
    if (csv) return TraceCsv(Commands(last, notation));
    std::string content = TraceMarkdown(Commands(last, notation));
    if (const std::string stopped = StoppedLine(last); !stopped.empty()) content += "\n**" + stopped + "**\n";
    return content;
}

TWorkingForm::TWorkingForm(TrainerFace& trainer)
    : ToolWindowBase(trainer, &trainer.Window(), QStringLiteral("WorkingForm"), QStringLiteral("Working")),
      chooser_(AskForWorkingFile),
      worksheetChooser_(AskForWorksheetFile),
      keyChooser_(AskForKeyFile) {
    TraceView = new QPlainTextEdit(this);
    TraceView->setObjectName(QStringLiteral("TraceView"));
    TraceView->setAccessibleName(QStringLiteral("Working of the last command"));
    // The columns of a block line up only in a fixed-width face, and a
    // wrapped line would break them.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(12);
    TraceView->setFont(fixed);
    TraceView->setLineWrapMode(QPlainTextEdit::NoWrap);
    TraceView->setReadOnly(true);
    // Read-only, yet with a caret: the keyboard (and a screen reader
    // following it) moves through the trace line by line.
    TraceView->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Tab moves on to the next control instead of being taken by the text, so the keyboard can get
    // out of the trace.
    TraceView->setTabChangesFocus(true);

    // Above the text, so that Tab from the text still goes on to the buttons.
    NotationBox = new QComboBox(this);
    NotationBox->setObjectName(QStringLiteral("NotationBox"));
    // The enum value travels as the item's data, and SetNotation looks the item up by it, so the
    // order of the items may change without touching the handlers. RuleBox below works the same
    // way.
    NotationBox->addItem(QStringLiteral("Listing"), static_cast<int>(TraceNotation::Listing));
    NotationBox->addItem(QStringLiteral("Textbook"), static_cast<int>(TraceNotation::Textbook));
    NotationBox->setAccessibleName(QStringLiteral("Notation"));
    NotationBox->setToolTip(
        QStringLiteral("Listing: the program's own names (OutError, delta). Textbook: a course's symbols (δ₅, Δw), "
                       "with a note where Korvel's rule is not the textbook's and what the textbook's gives."));
    auto* notationLabel = new QLabel(QStringLiteral("&Notation:"), this);
    // The ampersand in a label's text works as a shortcut through its buddy: Alt+N goes to this
    // box, and Alt+U to the rule's.
    notationLabel->setBuddy(NotationBox);
    // Whose back-propagation an exercise and a worksheet are worked by; it
    // follows the notation until it is chosen.
    RuleBox = new QComboBox(this);
    RuleBox->setObjectName(QStringLiteral("RuleBox"));
    RuleBox->addItem(QStringLiteral("Korvel's"), static_cast<int>(Rule::Korvel));
    RuleBox->addItem(QStringLiteral("The textbook's"), static_cast<int>(Rule::Textbook));
    RuleBox->addItem(QStringLiteral("Either"), static_cast<int>(Rule::Either));
    RuleBox->setAccessibleName(QStringLiteral("Rule"));
    RuleBox->setToolTip(QStringLiteral(
        "Korvel's: δ₃ and δ₄ from the output weights as just changed, and only η·δ·x kept for momentum. The "
        "textbook's: every δ from the weights before the step, and the whole change kept. Either: right by "
        "either rule."));
    auto* ruleLabel = new QLabel(QStringLiteral("R&ule:"), this);
    ruleLabel->setBuddy(RuleBox);

    CopyButton = new QPushButton(QStringLiteral("&Copy"), this);
    CopyButton->setObjectName(QStringLiteral("CopyButton"));
    CopyButton->setToolTip(QStringLiteral("Puts the whole working on the clipboard as plain text."));
    SaveButton = new QPushButton(QStringLiteral("&Save..."), this);
    SaveButton->setObjectName(QStringLiteral("SaveButton"));
    SaveButton->setToolTip(QStringLiteral("Saves the working as a Markdown worksheet (.md) or as CSV (.csv)."));
    CloseButton = new QPushButton(QStringLiteral("Close"), this);
    CloseButton->setObjectName(QStringLiteral("CloseButton"));

    SaveWorksheetButton = new QPushButton(QStringLiteral("Save &Worksheet..."), this);
    SaveWorksheetButton->setObjectName(QStringLiteral("SaveWorksheetButton"));
    SaveWorksheetButton->setToolTip(QStringLiteral(
        "Saves this command as a worksheet to fill in (.pdf, .html or .md), blanking the exercise's groups."));
    ExerciseToggle = new QCheckBox(QStringLiteral("E&xercise"), this);
    ExerciseToggle->setObjectName(QStringLiteral("ExerciseToggle"));
    ExerciseToggle->setToolTip(
        QStringLiteral("Turns the working into a form: fill in each value, and it is checked when you leave it."));
    Panel = new ExercisePanel(trainer, this);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(CopyButton);
    buttons->addWidget(SaveButton);
    buttons->addWidget(SaveWorksheetButton);
    buttons->addWidget(ExerciseToggle);
    buttons->addStretch();
    buttons->addWidget(CloseButton);
    auto* notation = new QHBoxLayout;
    notation->addWidget(notationLabel);
    notation->addWidget(NotationBox);
    notation->addWidget(ruleLabel);
    notation->addWidget(RuleBox);
    notation->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(notation);
    layout->addWidget(TraceView);
    layout->addWidget(Panel);
    layout->addLayout(buttons);
    // Qt's own tab order is that of creation, which would put the text ahead of the two boxes
    // above it. The pairs form a chain: each call starts with the control the one before ended on.
    setTabOrder(NotationBox, RuleBox);
    setTabOrder(RuleBox, TraceView);
    setTabOrder(TraceView, CopyButton);
    setTabOrder(CopyButton, SaveButton);
    setTabOrder(SaveButton, SaveWorksheetButton);
    setTabOrder(SaveWorksheetButton, ExerciseToggle);
    setTabOrder(ExerciseToggle, CloseButton);
    TraceView->setFocus();  // the window opens on the text, ready for the arrows

    connect(NotationBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        Guarded([this, index] { SetNotation(static_cast<TraceNotation>(NotationBox->itemData(index).toInt())); });
    });
    // Connected after the items are in: the first addItem moves the index from -1 to 0, and that
    // signal would set ruleChosen_, so the rule would never follow the notation.
    connect(RuleBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        Guarded([this, index] {
            ruleChosen_ = true;
            Panel->SetRule(static_cast<Rule>(RuleBox->itemData(index).toInt()));
        });
    });
    // The buttons follow what the exercise is set on.
    connect(Panel->TaskBox, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { Refresh(); }); });
    // CopyClick and the save methods are run through Guarded like the other handlers. The save
    // methods throw Error when a file cannot be written, and an exception must not leave a slot
    // into Qt's event loop.
    connect(CopyButton, &QPushButton::clicked, this, [this] { Guarded([this] { CopyClick(); }); });
    connect(SaveButton, &QPushButton::clicked, this, [this] { Guarded([this] { SaveClick(); }); });
    connect(SaveWorksheetButton, &QPushButton::clicked, this, [this] { Guarded([this] { SaveWorksheetClick(); }); });
    connect(ExerciseToggle, &QCheckBox::toggled, this, [this](bool on) { Guarded([this, on] { SetExercise(on); }); });
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);

    resize(kStartWidth, kStartHeight);
    // A closed window is brought up to date when it is shown again.
    connect(&trainer, &TrainerFace::CommandTraced, this, [this] {
        if (isVisible()) Refresh();
    });
    // Last, because it uses the text, the buttons, the toggle and the panel, which must all exist
    // by now.
    Refresh();
}

// Asks for the record, not for the command: a training run made without a record leaves a command
// set but no trace to show, and Refresh explains the two cases in different words.
bool TWorkingForm::HasTrace() const { return Trainer().LastTraced().recorded; }

// May be called at any time, also when nothing has changed: an exercise already built on the
// current trace is left alone, with the answers typed into it.
void TWorkingForm::Refresh() {
    const LastCommand& last = Trainer().LastTraced();
    const bool shows = HasTrace();
    if (shows) {
        text_ = QString::fromStdString(WorkingText(last, notation_));
        TraceView->setPlainText(text_);
    } else {
        const QString why =
            !last.command
                ? QStringLiteral("Forward, BackProp, Cycle or a training run shows here every value it stores.")
                : QStringLiteral(
                      "The last training run was made while this window was closed, so its working "
                      "was not recorded.\nKeep the window open during a run to see the run's last "
                      "sample.");
        text_ = why + u'\n';
        TraceView->setPlainText(why);
    }
    CopyButton->setEnabled(shows);
    SaveButton->setEnabled(shows);
    // An exercise on the next step needs no command before it.
    ExerciseToggle->setEnabled(true);
    const bool nextStep = InExercise() && Panel->NextCommand().has_value();
    // A training run has no worksheet, though its last sample may be shown as text. An exercise on
    // the next step brings its own start, so it turns the button on even with no trace or after a
    // training run.
    SaveWorksheetButton->setEnabled((shows && last.command != NetworkCommand::Train) || nextStep);
    // The panel is asked about the same trace RebuildExercise would hand it, an empty one when
    // nothing is recorded. A different trace starts the exercise over and drops the old answers.
    if (InExercise() && !Panel->Shows(shows ? last.trace : Trace())) RebuildExercise(false);
}

// Works in two passes when called from code. With the box on Listing, SetNotation(Textbook) moves
// the box and returns; the box's signal calls again with Textbook, the indexes now agree, and the
// rest runs once. A choice made in the box starts at that second pass.
void TWorkingForm::SetNotation(TraceNotation notation) {
    const int index = NotationBox->findData(static_cast<int>(notation));
    if (NotationBox->currentIndex() != index) {
        NotationBox->setCurrentIndex(index);  // whose signal comes back here
        return;
    }
    if (notation == notation_) return;
    notation_ = notation;
    if (!ruleChosen_) {
        // Without the blocker the box's own handler would set ruleChosen_, and the rule would stop
        // following the notation after the first change. As the handler stays silent, the panel
        // has to be told the rule directly.
        const QSignalBlocker quiet(RuleBox);
        RuleBox->setCurrentIndex(RuleBox->findData(static_cast<int>(DefaultRule(notation))));
        Panel->SetRule(DefaultRule(notation));
    }
    // Reads notation_, so it comes after the assignment. It rebuilds the exercise for a trace the
    // panel does not show yet; the same trace in another notation needs the call below.
    Refresh();
    if (InExercise()) RebuildExercise(true);  // the same blanks and answers, in the other words
}

void TWorkingForm::showEvent(QShowEvent* event) {
    Refresh();
    QWidget::showEvent(event);
}

// What Refresh stored last. With no trace that is the explanation shown in its place, with a line
// end added.
QString TWorkingForm::Text() const { return text_; }

void TWorkingForm::CopyClick() { QApplication::clipboard()->setText(Text()); }

// The content is made after the dialog closes, from the command that is the last one by then. Both
// early returns leave the disk untouched.
void TWorkingForm::SaveClick() {
    if (!HasTrace()) {
        return;
    }
    const QString name = chooser_(this);
    if (name.isEmpty()) {
        return;
    }
    const std::string content = WorkingFile(Trainer().LastTraced(), IsCsvName(name), notation_);
    // The path is in the encoding the file system calls use, while the message below takes the
    // name as UTF-8 text.
    const std::string path = QFile::encodeName(name).toStdString();
    try {
        WriteWholeFileSafely(path, content);
    } catch (const FileError& error) {
        throw Error("Cannot save working to '" + name.toStdString() + "': " + error.what());
    }
}

void TWorkingForm::SetFileChooser(WorkingFileChooser chooser) { chooser_.Set(std::move(chooser)); }

// Throws when the file cannot be written, which ends SaveWorksheetClick there: if the sheet fails,
// the key is not asked for.
void TWorkingForm::Save(const QString& name, const std::string& content) {
    try {
        WriteWholeFileSafely(QFile::encodeName(name).toStdString(), content);
    } catch (const FileError& error) {
        throw Error("Cannot save worksheet to '" + name.toStdString() + "': " + error.what());
    }
}

void TWorkingForm::SaveWorksheetClick() {
    const LastCommand& last = Trainer().LastTraced();
    const bool nextStep = InExercise() && Panel->NextCommand().has_value();
    // The same condition as the button's in Refresh, repeated because this method can be called
    // without the button. The test for a missing command also covers the step taken from the last
    // command, where WorksheetFileOf dereferences it.
    if (!nextStep && (!HasTrace() || !last.command || last.command == NetworkCommand::Train)) {
        return;
    }
    const QString name = worksheetChooser_(this);
    if (name.isEmpty()) {
        return;
    }
    const WorksheetFormat format = WorksheetFormatOfName(name);
    WorksheetChoices choices{Panel->Groups(), false, notation_, Panel->ChosenRule()};
    // The exercise's step when one is set on the next command, else the last command's.
    const std::optional<ExerciseStep> step = nextStep ? Panel->CurrentStep() : std::nullopt;
    // Holds choices by reference, so the second call, after choices.key is set, makes the key from
    // the same step, groups, notation and rule as the sheet.
    const auto bytes = [&] {
        if (!step) return WorksheetFileOf(last, Trainer().Record(), choices, format);
        return WorksheetBytes(
            {MakeWorksheetPage(step->start, step->command, std::nullopt, ChainRule(SheetRule(choices), notation_))},
            choices, format);
    };
    // The sheet is written before the key is asked for, so cancelling the second dialog still
    // leaves a complete sheet.
    Save(name, bytes());
    // And its key, if wanted, in a file of its own.
    const QString keyName = keyChooser_(this);
    if (keyName.isEmpty()) return;
    choices.key = true;
    Save(keyName, bytes());
}

void TWorkingForm::SetKeyChooser(WorkingFileChooser chooser) { keyChooser_.Set(std::move(chooser)); }

void TWorkingForm::SetWorksheetChooser(WorkingFileChooser chooser) { worksheetChooser_.Set(std::move(chooser)); }

// The check box is the state itself; with no second flag, the two cannot disagree.
bool TWorkingForm::InExercise() const { return ExerciseToggle->isChecked(); }

// Two passes, as in SetNotation: a call that changes the check box returns, and the toggled signal
// comes back to do the work.
void TWorkingForm::SetExercise(bool on) {
    if (ExerciseToggle->isChecked() != on) {
        ExerciseToggle->setChecked(on);  // whose signal comes back here
        return;
    }
    TraceView->setVisible(!on);
    Panel->setVisible(on);
    if (on) {
        RebuildExercise(false);
    } else {
        Panel->Stop();
    }
    // The worksheet button depends on InExercise() and on the panel's task, so it is set again
    // once the panel has started or stopped.
    Refresh();
}

// keepAnswers is true just for a change of notation, where the values asked for stay the same.
// With nothing recorded the panel gets an empty trace, which an exercise on the next step can do
// with.
void TWorkingForm::RebuildExercise(bool keepAnswers) {
    Panel->Show(HasTrace() ? Trainer().LastTraced().trace : Trace(), notation_, keepAnswers);
}

// The result is an outer size, frame included. With a client of 680 by 560 in a frame of 682 by
// 590, the frame adds 2 by 30; beside a trainer 700 high this gives 682 by 730. The layout's
// minimum height wins over a lower trainer.
QSize TWorkingForm::StartSize() const {
    // As tall as the trainer, so the two read as a pair.
    const QSize frame = frameGeometry().size() - size();
    return QSize(width(), std::max(Trainer().Window().height(), minimumSizeHint().height())) + frame;
}

}  // namespace korvel
