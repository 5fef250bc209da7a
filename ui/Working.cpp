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

#include "config/SafeFile.h"
#include "engine/Errors.h"
#include "ui/FileDialogs.h"
#include "ui/Frame.h"
#include "ui/Placement.h"
#include "sheet/WorksheetFile.h"
#include "text/FieldNumber.h"
#include "text/TraceText.h"
#include "text/Worksheet.h"
#include "ui/Unit1.h"

namespace korvel {

namespace {

constexpr int kStartWidth = 680;
constexpr int kStartHeight = 560;
constexpr int kGapToTrainer = 8;

bool IsCsvName(const QString& name) { return name.endsWith(QStringLiteral(".csv"), Qt::CaseInsensitive); }

QString AskForWorkingFile(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Save Working"), QString(), QStringLiteral("Markdown (*.md);;CSV (*.csv)"));
    dialog.setObjectName(QStringLiteral("SaveWorkingDialog"));
    ReadNoFileContents(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // No default suffix: the dialog would add it to every name without one,
    // also to a file that is already there (/dev/full became /dev/full.md).
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    const bool csv = dialog.selectedNameFilter().contains(QStringLiteral("*.csv"));
    return WorkingFileName(dialog.selectedFiles().front(), csv ? QStringLiteral("csv") : QStringLiteral("md"));
}

QString AskForWorksheetFile(QWidget* parent) {
    QFileDialog dialog(parent, QStringLiteral("Save Worksheet"), QString(),
                       QStringLiteral("PDF (*.pdf);;HTML (*.html);;Markdown (*.md)"));
    dialog.setObjectName(QStringLiteral("SaveWorksheetDialog"));
    ReadNoFileContents(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    const QString filter = dialog.selectedNameFilter();
    const QString suffix = filter.contains(QStringLiteral("*.pdf"))    ? QStringLiteral("pdf")
                           : filter.contains(QStringLiteral("*.html")) ? QStringLiteral("html")
                                                                       : QStringLiteral("md");
    return WorkingFileName(dialog.selectedFiles().front(), suffix);
}

std::vector<TracedCommand> Commands(const LastCommand& last, TraceNotation notation) {
    return {TracedCommand{last.command, 0, &last.trace, last.trainingSet, notation}};
}

// "Stopped: Range check error." for an error that ended the command outside
// the trace's own stores; empty when there was none, or the trace names it.
std::string StoppedLine(const LastCommand& last) {
    if (last.error.isEmpty() || last.trace.Failed()) return {};
    return StoppedText({}, last.error.toStdString());
}

// Whether two traces hold the same stores with the same bits: the window is
// shown again on the command it already has a form of.
bool SameStores(const Trace& a, const Trace& b) {
    const std::vector<TraceEntry>& x = a.Entries();
    const std::vector<TraceEntry>& y = b.Entries();
    return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const TraceEntry& p, const TraceEntry& q) {
        return p.step == q.step && std::memcmp(&p.value, &q.value, sizeof p.value) == 0 && p.error == q.error;
    });
}

// The exercise's choices are kept for the program's run, as the window's
// place and notation are: the program writes no settings file, so what it
// does at the next start never depends on what a lesson chose before.
struct ExerciseChoices {
    std::set<BlankGroup> groups{AllGroups().begin(), AllGroups().end()};
    Tolerance tolerance = Tolerance::TenthPercent;
};
ExerciseChoices& KeptExerciseChoices() {
    static ExerciseChoices kept;
    return kept;
}

struct GroupCaption {
    BlankGroup group;
    const char* caption;
};
constexpr std::array<GroupCaption, 5> kGroupCaptions{{
    {BlankGroup::NetInputs, "Net &inputs"},
    {BlankGroup::Outputs, "&Outputs"},
    {BlankGroup::ErrorTerms, "&Error terms"},
    {BlankGroup::WeightChanges, "Weight &changes"},
    {BlankGroup::NewWeights, "New &weights"},
}};

struct ToleranceCaption {
    Tolerance tolerance;
    const char* caption;
};
constexpr std::array<ToleranceCaption, 3> kToleranceCaptions{{
    {Tolerance::FieldText, "7 digits (the field's text)"},
    {Tolerance::TenthPercent, "within 0.1 %"},
    {Tolerance::OnePercent, "within 1 %"},
}};

// The colour of a mark beside its words, which carry the meaning alone too.
QString MarkColour(MarkKind kind) {
    switch (kind) {
        case MarkKind::Right:
        case MarkKind::Carried:
            return QStringLiteral("#1b7a30");
        case MarkKind::Wrong:
            return QStringLiteral("#b3261e");
        case MarkKind::NotANumber:
            return QStringLiteral("#8a5a00");
        case MarkKind::Revealed:
            return QStringLiteral("#1f5fa8");
        case MarkKind::Open:
            break;
    }
    return QString();
}

}  // namespace

QString WorkingFileName(const QString& typed, const QString& suffix) {
    const QFileInfo file(typed);
    if (file.exists() || !file.suffix().isEmpty()) return typed;
    return typed + u'.' + suffix;
}

std::string WorkingText(const LastCommand& last, TraceNotation notation) {
    std::string text = TraceText(Commands(last, notation));
    if (const std::string stopped = StoppedLine(last); !stopped.empty()) text += "\n" + stopped + "\n";
    return text;
}

std::string WorkingFile(const LastCommand& last, bool csv, TraceNotation notation) {
    if (csv) return TraceCsv(Commands(last, notation));
    std::string content = TraceMarkdown(Commands(last, notation));
    if (const std::string stopped = StoppedLine(last); !stopped.empty()) content += "\n**" + stopped + "**\n";
    return content;
}

TWorkingForm::TWorkingForm(TForm1& trainer)
    : QWidget(&trainer, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      trainer_(trainer),
      chooser_(AskForWorkingFile),
      worksheetChooser_(AskForWorksheetFile) {
    setObjectName(QStringLiteral("WorkingForm"));
    setWindowTitle(QStringLiteral("Working"));
    // Like the help window, it neither keeps the program running nor ends it.
    setAttribute(Qt::WA_QuitOnClose, false);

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
    TraceView->setTabChangesFocus(true);

    // Above the text, so that Tab from the text still goes on to the buttons.
    NotationBox = new QComboBox(this);
    NotationBox->setObjectName(QStringLiteral("NotationBox"));
    NotationBox->addItem(QStringLiteral("Listing"), static_cast<int>(TraceNotation::Listing));
    NotationBox->addItem(QStringLiteral("Textbook"), static_cast<int>(TraceNotation::Textbook));
    NotationBox->setAccessibleName(QStringLiteral("Notation"));
    NotationBox->setToolTip(
        QStringLiteral("Listing: the program's own names (OutError, delta). Textbook: a course's symbols (δ₅, Δw), "
                       "with a note where Korvel's rule is not the textbook's and what the textbook's gives."));
    auto* notationLabel = new QLabel(QStringLiteral("&Notation:"), this);
    notationLabel->setBuddy(NotationBox);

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
    BuildExercisePanel();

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
    notation->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(notation);
    layout->addWidget(TraceView);
    layout->addWidget(ExercisePanel);
    layout->addLayout(buttons);
    setTabOrder(NotationBox, TraceView);
    setTabOrder(TraceView, CopyButton);
    setTabOrder(CopyButton, SaveButton);
    setTabOrder(SaveButton, SaveWorksheetButton);
    setTabOrder(SaveWorksheetButton, ExerciseToggle);
    setTabOrder(ExerciseToggle, CloseButton);
    TraceView->setFocus();  // the window opens on the text, ready for the arrows

    connect(NotationBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        Guarded([this, index] { SetNotation(static_cast<TraceNotation>(NotationBox->itemData(index).toInt())); });
    });
    connect(CopyButton, &QPushButton::clicked, this, [this] { Guarded([this] { CopyClick(); }); });
    connect(SaveButton, &QPushButton::clicked, this, [this] { Guarded([this] { SaveClick(); }); });
    connect(SaveWorksheetButton, &QPushButton::clicked, this, [this] { Guarded([this] { SaveWorksheetClick(); }); });
    connect(CloseButton, &QPushButton::clicked, this, &QWidget::close);
    auto* escape = new QShortcut(QKeySequence::Cancel, this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    resize(kStartWidth, kStartHeight);
    // A closed window is brought up to date when it is shown again.
    connect(&trainer, &TForm1::CommandTraced, this, [this] {
        if (isVisible()) Refresh();
    });
    Refresh();
}

bool TWorkingForm::HasTrace() const { return trainer_.LastTraced().recorded; }

void TWorkingForm::Refresh() {
    const LastCommand& last = trainer_.LastTraced();
    const bool shows = HasTrace();
    if (shows) {
        text_ = QString::fromStdString(WorkingText(last, notation_));
        TraceView->setPlainText(text_);
    } else {
        const QString why =
            last.command.empty()
                ? QStringLiteral("Forward, BackProp, Cycle or a training run shows here every value it stores.")
                : QStringLiteral("The last training run was made while this window was closed, so its working "
                                 "was not recorded.\nKeep the window open during a run to see the run's last "
                                 "sample.");
        text_ = why + u'\n';
        TraceView->setPlainText(why);
    }
    CopyButton->setEnabled(shows);
    SaveButton->setEnabled(shows);
    ExerciseToggle->setEnabled(shows);
    SaveWorksheetButton->setEnabled(shows && last.command != "train");
    if (InExercise() && !(shows && SameStores(exerciseTrace_, last.trace))) RebuildExercise(false);
}

void TWorkingForm::SetNotation(TraceNotation notation) {
    const int index = NotationBox->findData(static_cast<int>(notation));
    if (NotationBox->currentIndex() != index) {
        NotationBox->setCurrentIndex(index);  // whose signal comes back here
        return;
    }
    if (notation == notation_) return;
    notation_ = notation;
    Refresh();
    if (InExercise()) RebuildExercise(true);  // the same blanks and answers, in the other words
}

void TWorkingForm::showEvent(QShowEvent* event) {
    Refresh();
    QWidget::showEvent(event);
}

QString TWorkingForm::Text() const { return text_; }

void TWorkingForm::CopyClick() { QApplication::clipboard()->setText(Text()); }

void TWorkingForm::SaveClick() {
    if (!HasTrace()) {
        return;
    }
    const QString name = chooser_(this);
    if (name.isEmpty()) {
        return;
    }
    const std::string content = WorkingFile(trainer_.LastTraced(), IsCsvName(name), notation_);
    const std::string path = QFile::encodeName(name).toStdString();
    try {
        WriteWholeFileSafely(path, content);
    } catch (const FileError& error) {
        throw Error("Cannot save working to '" + name.toStdString() + "': " + error.what());
    }
}

void TWorkingForm::SetFileChooser(WorkingFileChooser chooser) { chooser_.Set(std::move(chooser)); }

void TWorkingForm::SaveWorksheetClick() {
    const LastCommand& last = trainer_.LastTraced();
    if (!HasTrace() || last.command == "train") {
        return;
    }
    const QString name = worksheetChooser_(this);
    if (name.isEmpty()) {
        return;
    }
    const QString suffix = QFileInfo(name).suffix().toLower();
    const WorksheetFormat format = suffix == QStringLiteral("pdf")    ? WorksheetFormat::Pdf
                                   : suffix == QStringLiteral("html") ? WorksheetFormat::Html
                                                                      : WorksheetFormat::Markdown;
    WorksheetPage page = PageOfTrace(last.command, last.trace, trainer_.Record());
    if (!last.trace.Failed() && !last.error.isEmpty()) page.error = ErrorBoxText(last.error).toStdString();
    const std::string content = WorksheetBytes({page}, WorksheetChoices{ExerciseGroups(), false, notation_}, format);
    try {
        WriteWholeFileSafely(QFile::encodeName(name).toStdString(), content);
    } catch (const FileError& error) {
        throw Error("Cannot save worksheet to '" + name.toStdString() + "': " + error.what());
    }
}

void TWorkingForm::SetWorksheetChooser(WorkingFileChooser chooser) { worksheetChooser_.Set(std::move(chooser)); }

void TWorkingForm::Open() {
    if (!placed_) {
        placed_ = true;
        PlaceBesideParent();
    }
    show();
    raise();
    activateWindow();
}

void TWorkingForm::PlaceBesideParent() {
    // First shown beside the trainer, so that both are read together; where
    // the screen has no room for that, at its left, or else over it, but
    // always whole on the screen. Afterwards it keeps the place it was given.
    const QWidget* trainer = parentWidget() != nullptr ? parentWidget()->window() : nullptr;
    if (trainer == nullptr) {
        return;
    }
    // As tall as the trainer, so the two read as a pair.
    resize(width(), std::max(trainer->height(), minimumSizeHint().height()));
    PlaceBesideTrainer(*this, *trainer, kGapToTrainer);
}

void TWorkingForm::BuildExercisePanel() {
    ExerciseToggle = new QCheckBox(QStringLiteral("E&xercise"), this);
    ExerciseToggle->setObjectName(QStringLiteral("ExerciseToggle"));
    ExerciseToggle->setToolTip(
        QStringLiteral("Turns the working into a form: fill in each value, and it is checked when you leave it."));

    ExercisePanel = new QWidget(this);
    ExercisePanel->setObjectName(QStringLiteral("ExercisePanel"));
    CountLabel = new QLabel(ExercisePanel);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    RevealButton = new QPushButton(QStringLiteral("&Reveal"), ExercisePanel);
    RevealButton->setObjectName(QStringLiteral("RevealButton"));
    RevealButton->setToolTip(QStringLiteral("Fills in every blank that is still open, marked as revealed."));
    auto* top = new QHBoxLayout;
    top->addWidget(CountLabel, 1);
    top->addWidget(RevealButton);

    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel(QStringLiteral("Blanks:"), ExercisePanel));
    for (const GroupCaption& g : kGroupCaptions) {
        auto* box = new QCheckBox(QString::fromUtf8(g.caption), ExercisePanel);
        box->setObjectName(QStringLiteral("Blank-") + QString::fromUtf8(GroupWord(g.group)));
        GroupBoxes.push_back(box);
        choices->addWidget(box);
    }
    choices->addStretch();
    ToleranceBox = new QComboBox(ExercisePanel);
    ToleranceBox->setObjectName(QStringLiteral("ToleranceBox"));
    for (const ToleranceCaption& t : kToleranceCaptions) {
        ToleranceBox->addItem(QString::fromUtf8(t.caption), static_cast<int>(t.tolerance));
    }
    auto* toleranceLabel = new QLabel(QStringLiteral("&Right when:"), ExercisePanel);
    toleranceLabel->setBuddy(ToleranceBox);
    ToleranceBox->setAccessibleName(QStringLiteral("Right when"));
    auto* tolerance = new QHBoxLayout;
    tolerance->addWidget(toleranceLabel);
    tolerance->addWidget(ToleranceBox);
    tolerance->addStretch();

    CheckNote = new QLabel(QStringLiteral("Each blank is checked against Korvel's own values, not against your "
                                          "earlier answers, so one slip is one mistake."),
                           ExercisePanel);
    CheckNote->setObjectName(QStringLiteral("CheckNote"));
    CheckNote->setWordWrap(true);

    formArea_ = new QScrollArea(ExercisePanel);
    formArea_->setObjectName(QStringLiteral("ExerciseForm"));
    formArea_->setWidgetResizable(true);

    auto* panel = new QVBoxLayout(ExercisePanel);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addLayout(top);
    panel->addLayout(choices);
    panel->addLayout(tolerance);
    panel->addWidget(CheckNote);
    panel->addWidget(formArea_, 1);
    ExercisePanel->hide();

    LoadExerciseChoices();
    connect(ExerciseToggle, &QCheckBox::toggled, this, [this](bool on) { Guarded([this, on] { SetExercise(on); }); });
    connect(RevealButton, &QPushButton::clicked, this, [this] { Guarded([this] { RevealClick(); }); });
    for (QCheckBox* box : GroupBoxes) {
        connect(box, &QCheckBox::toggled, this, [this] {
            Guarded([this] {
                SaveExerciseChoices();
                if (InExercise()) RebuildExercise(true);
            });
        });
    }
    connect(ToleranceBox, &QComboBox::currentIndexChanged, this, [this] {
        Guarded([this] {
            SaveExerciseChoices();
            if (InExercise()) RebuildExercise(true);
        });
    });
}

void TWorkingForm::ForgetExerciseChoices() { KeptExerciseChoices() = {}; }

void TWorkingForm::LoadExerciseChoices() {
    const ExerciseChoices& kept = KeptExerciseChoices();
    const std::set<BlankGroup>& groups = kept.groups;
    for (std::size_t i = 0; i < kGroupCaptions.size(); ++i) {
        const QSignalBlocker quiet(GroupBoxes[i]);
        GroupBoxes[i]->setChecked(groups.contains(kGroupCaptions[i].group));
    }
    const QSignalBlocker quiet(ToleranceBox);
    ToleranceBox->setCurrentIndex(ToleranceBox->findData(static_cast<int>(kept.tolerance)));
}

void TWorkingForm::SaveExerciseChoices() const {
    KeptExerciseChoices() = {ExerciseGroups(), ExerciseTolerance()};
}

std::set<BlankGroup> TWorkingForm::ExerciseGroups() const {
    std::set<BlankGroup> groups;
    for (std::size_t i = 0; i < kGroupCaptions.size(); ++i) {
        if (GroupBoxes[i]->isChecked()) groups.insert(kGroupCaptions[i].group);
    }
    return groups;
}

Tolerance TWorkingForm::ExerciseTolerance() const {
    return static_cast<Tolerance>(ToleranceBox->currentData().toInt());
}

bool TWorkingForm::InExercise() const { return ExerciseToggle->isChecked(); }

void TWorkingForm::SetExercise(bool on) {
    if (ExerciseToggle->isChecked() != on) {
        ExerciseToggle->setChecked(on);  // whose signal comes back here
        return;
    }
    TraceView->setVisible(!on);
    ExercisePanel->setVisible(on);
    if (on) {
        RebuildExercise(false);
    } else {
        ClearExerciseForm();
        exercise_.reset();
        exerciseTrace_.Clear();
    }
}

// The blanks go before the exercise they check: a blank that loses the
// focus on its way out would check against what is no longer there.
TWorkingForm::~TWorkingForm() { ClearExerciseForm(); }

void TWorkingForm::ClearExerciseForm() {
    for (const BlankRow& r : blankRows_) r.edit->disconnect(this);
    blankRows_.clear();
    if (form_ != nullptr) {
        formArea_->takeWidget();
        form_->deleteLater();
        form_ = nullptr;
    }
}

void TWorkingForm::RebuildExercise(bool keepAnswers) {
    std::vector<std::pair<std::size_t, std::string>> typed;
    if (keepAnswers && exercise_) {
        for (std::size_t entry : exercise_->Blanks()) {
            const Mark& mark = exercise_->MarkOf(entry);
            if (mark.kind != MarkKind::Open && mark.kind != MarkKind::Revealed) {
                typed.emplace_back(entry, exercise_->Answer(entry));
            }
        }
    }
    ClearExerciseForm();
    exercise_.reset();
    const LastCommand& last = trainer_.LastTraced();
    exerciseTrace_ = HasTrace() ? last.trace : Trace();
    const std::set<BlankGroup> groups = ExerciseGroups();
    exercise_ = std::make_unique<Exercise>(exerciseTrace_, groups, ExerciseTolerance());
    for (const auto& [entry, text] : typed) {
        if (exercise_->IsBlank(entry)) exercise_->Answer(entry, text);
    }

    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("ExerciseFormPage"));
    auto* grid = new QGridLayout(form_);
    grid->setColumnStretch(1, 1);
    int row = 0;
    const std::vector<FormLine> lines = FormLines(exerciseTrace_, groups, notation_, DecimalSeparator());
    std::string block;
    for (const FormLine& line : lines) {
        if (line.block != block) {
            block = line.block;
            auto* heading = new QLabel(QStringLiteral("<b>%1</b>").arg(QString::fromStdString(block).toHtmlEscaped()));
            grid->addWidget(heading, row++, 0, 1, 3);
        }
        const QString formula = QString::fromStdString(line.label + " = " + line.formula);
        auto* what = new QLabel(formula);
        what->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A textbook formula is wider than the window: unwrapped, it pushed
        // the blanks out past the right edge, where nobody saw them.
        what->setWordWrap(true);
        if (!line.note.empty()) what->setToolTip(QString::fromStdString(line.note));
        grid->addWidget(what, row, 0, 1, 2);
        if (line.blank) {
            auto* edit = new QLineEdit;
            edit->setObjectName(QStringLiteral("Blank%1").arg(line.entry));
            edit->setAccessibleName(formula);
            // As wide as the longest field text, and no narrower once a
            // mark takes its room beside it.
            edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0.0000000000")) + 16);
            auto* mark = new QLabel;
            mark->setObjectName(QStringLiteral("Mark%1").arg(line.entry));
            auto* hint =
                new QLabel(QStringLiteral("Hint: %1 = %2")
                               .arg(QString::fromStdString(line.formula), QString::fromStdString(line.withValues)));
            hint->setObjectName(QStringLiteral("Hint%1").arg(line.entry));
            hint->setWordWrap(true);
            hint->hide();
            grid->addWidget(edit, row, 2);
            grid->addWidget(mark, row, 3);
            grid->addWidget(hint, ++row, 0, 1, 4);
            blankRows_.push_back({line.entry, edit, mark, hint});
            const std::size_t entry = line.entry;
            edit->setText(QString::fromStdString(exercise_->Answer(entry)));
            connect(edit, &QLineEdit::editingFinished, this,
                    [this, entry] { Guarded([this, entry] { BlankLeft(entry); }); });
        } else {
            auto* value = new QLabel(QString::fromStdString(line.value));
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(value, row, 2, 1, 2);
        }
        ++row;
    }
    if (exerciseTrace_.Failed()) {
        grid->addWidget(
            new QLabel(
                QStringLiteral("Stopped: %1.").arg(QString::fromStdString(exerciseTrace_.Entries().back().error))),
            row++, 0, 1, 4);
    }
    grid->setRowStretch(row, 1);
    formArea_->setWidget(form_);
    for (const BlankRow& r : blankRows_) ShowMark(r.entry);
    ShowCounts();
    RevealButton->setEnabled(!blankRows_.empty());
}

void TWorkingForm::BlankLeft(std::size_t entry) {
    if (!exercise_ || !exercise_->IsBlank(entry)) return;
    const QLineEdit* edit = BlankOf(entry);
    if (edit == nullptr) return;
    const std::string text = edit->text().toStdString();
    if (text == exercise_->Answer(entry) && exercise_->MarkOf(entry).kind != MarkKind::Open) return;
    exercise_->Answer(entry, text);
    ShowMark(entry);
    ShowCounts();
}

void TWorkingForm::ShowMark(std::size_t entry) {
    QLineEdit* edit = BlankOf(entry);
    QLabel* label = MarkLabelOf(entry);
    QLabel* hint = HintOf(entry);
    if (edit == nullptr || !exercise_) return;
    const Mark& mark = exercise_->MarkOf(entry);
    const QString text = QString::fromStdString(mark.text);
    const QString colour = MarkColour(mark.kind);
    label->setText(text);
    label->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour));
    const bool wrong = mark.kind == MarkKind::Wrong;
    hint->setVisible(wrong);
    if (mark.kind == MarkKind::Revealed) {
        edit->setText(QString::fromStdString(exercise_->Answer(entry)));
        edit->setReadOnly(true);
    }
    // Read out by a screen reader as the focus moves on: the mark, and on a
    // wrong value the hint.
    const QString said = wrong ? text + QStringLiteral(". ") + hint->text() : text;
    if (edit->accessibleDescription() != said || label->accessibleName() != text) {
        edit->setAccessibleDescription(said);
        label->setAccessibleName(text);
        QAccessibleEvent described(edit, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
        QAccessibleEvent named(label, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
}

void TWorkingForm::ShowCounts() {
    const QString line = exercise_ ? QString::fromStdString(exercise_->CountLine()) : QString();
    if (CountLabel->text() == line) return;
    CountLabel->setText(line);
    CountLabel->setAccessibleName(line);
    QAccessibleEvent named(CountLabel, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
}

void TWorkingForm::RevealClick() {
    if (!exercise_) return;
    exercise_->Reveal();
    for (const BlankRow& r : blankRows_) ShowMark(r.entry);
    ShowCounts();
}

QLineEdit* TWorkingForm::BlankOf(std::size_t entry) const {
    for (const BlankRow& r : blankRows_) {
        if (r.entry == entry) return r.edit;
    }
    return nullptr;
}

QLabel* TWorkingForm::MarkLabelOf(std::size_t entry) const {
    for (const BlankRow& r : blankRows_) {
        if (r.entry == entry) return r.mark;
    }
    return nullptr;
}

QLabel* TWorkingForm::HintOf(std::size_t entry) const {
    for (const BlankRow& r : blankRows_) {
        if (r.entry == entry) return r.hint;
    }
    return nullptr;
}

}  // namespace korvel
