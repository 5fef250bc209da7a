/*
 * Turns the steps of a network command into a form with blanks, checks what the student types and
 * can then run the same step in the trainer. Show() and most changes of a choice end in Build(),
 * which replaces the exercise and its widgets together and can carry the answers over. From then
 * on the exercise holds the answers and marks, and the handlers pass input to it and redraw from
 * it through ShowMark() and ShowCounts(). nextStart_, doing_ and done_ tell whether a next step is
 * still to be worked, is running or has been run, and decide whether a change in the trainer makes
 * the form anew. The choices outlive the panel in one record shared by the process.
 */
#include "ui/ExercisePanel.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "text/FieldNumber.h"
#include "text/TraceText.h"
#include "text/Worksheet.h"
#include "ui/Frame.h"
#include "ui/TrainerFace.h"

namespace korvel {

namespace {

// Whether two traces hold the same stores with the same bits: the window is
// shown again on the command it already has a form of.
bool SameStores(const Trace& a, const Trace& b) {
    const std::vector<TraceEntry>& x = a.Entries();
    const std::vector<TraceEntry>& y = b.Entries();
    // Given both ends, std::equal finds traces of different lengths unequal without reading past
    // the shorter. Comparing bytes makes a NaN equal to the same NaN, and tells 0 from -0, which
    // == would not.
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
    // An index into kTaskCaptions, not a command: a new order of that table changes what a kept
    // value means.
    int task = 0;  // the last command
    int row = -1;  // the trainer's
};
// Made at the first call and shared by every panel; the callers read and overwrite it through the
// reference.
ExerciseChoices& KeptExerciseChoices() {
    static ExerciseChoices kept;
    return kept;
}

struct GroupCaption {
    BlankGroup group;
    const char* caption;
};
// The order matters: GroupBoxes is filled in it, and LoadChoices() and Groups() pair box and group
// by index.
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
// The order is free here, as the box finds a tolerance by its item data and not by its place.
constexpr std::array<ToleranceCaption, 3> kToleranceCaptions{{
    {Tolerance::FieldText, "7 digits (the field's text)"},
    {Tolerance::TenthPercent, "within 0.1 %"},
    {Tolerance::OnePercent, "within 1 %"},
}};

// The colour of a mark beside its words, which carry the meaning alone too.
QString MarkColour(MarkKind kind) {
    // An open blank gets an empty string, which ShowMark() takes as the label's usual colour.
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

// What an exercise can be set on: the last command, or the next step.
struct TaskCaption {
    std::optional<NetworkCommand> command;  // nothing for the last command
    const char* caption;
};
// The entries stand in the order of TaskBox's items, and NextCommand() looks a command up by the
// box's index.
constexpr std::array<TaskCaption, 4> kTaskCaptions{{
    {std::nullopt, "The last command"},
    {NetworkCommand::Forward, "The next Forward"},
    {NetworkCommand::BackProp, "The next BackProp"},
    {NetworkCommand::Cycle, "The next Cycle"},
}};

// A line's identity across rules and groups: what it stores, not where it
// stands, so that an answer stays with its line when the form is made anew.
std::string LineKey(const TraceStep& step) {
    // The slashes keep the numbers apart: node 1 with link 23 and node 12 with link 3 would
    // otherwise both read 123.
    return std::to_string(static_cast<int>(step.id)) + "/" + std::to_string(step.node) + "/" +
           std::to_string(step.linkIndex);
}

QString Q(const std::string& text) { return QString::fromStdString(text); }

}  // namespace

// The order at the end counts. The rows are filled first because LoadChoices() looks the kept row
// up among them, and the signals are connected last, so that setting up the boxes neither saves
// choices nor builds a form. There is no exercise until Show().
ExercisePanel::ExercisePanel(TrainerFace& trainer, QWidget* parent) : QWidget(parent), trainer_(trainer) {
    setObjectName(QStringLiteral("ExercisePanel"));
    CountLabel = new QLabel(this);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    RevealButton = new QPushButton(QStringLiteral("&Reveal"), this);
    RevealButton->setObjectName(QStringLiteral("RevealButton"));
    RevealButton->setToolTip(QStringLiteral("Fills in every blank that is not yet right, marked as revealed."));
    auto* top = new QHBoxLayout;
    top->addWidget(CountLabel, 1);
    top->addWidget(RevealButton);

    TaskBox = new QComboBox(this);
    TaskBox->setObjectName(QStringLiteral("TaskBox"));
    for (const TaskCaption& t : kTaskCaptions) TaskBox->addItem(QString::fromUtf8(t.caption));
    TaskBox->setAccessibleName(QStringLiteral("Exercise on"));
    TaskBox->setToolTip(QStringLiteral(
        "The last command the trainer ran, or the next one, worked on a copy of the record: the trainer's fields "
        "keep their values, so they give no answer away, until Do it in the trainer."));
    auto* taskLabel = new QLabel(QStringLiteral("Exercise &on:"), this);
    taskLabel->setBuddy(TaskBox);
    RowBox = new QComboBox(this);
    RowBox->setObjectName(QStringLiteral("RowBox"));
    RowBox->setAccessibleName(QStringLiteral("Row"));
    auto* rowLabel = new QLabel(QStringLiteral("R&ow:"), this);
    rowLabel->setBuddy(RowBox);
    DoItButton = new QPushButton(QStringLiteral("Do it in the &trainer"), this);
    DoItButton->setObjectName(QStringLiteral("DoItButton"));
    DoItButton->setToolTip(QStringLiteral(
        "Runs the step in the trainer, as one step that Undo takes back, and shows Korvel's values beside yours."));
    auto* task = new QHBoxLayout;
    task->addWidget(taskLabel);
    task->addWidget(TaskBox);
    task->addWidget(rowLabel);
    task->addWidget(RowBox);
    task->addWidget(DoItButton);
    task->addStretch();

    auto* choices = new QHBoxLayout;
    choices->addWidget(new QLabel(QStringLiteral("Blanks:"), this));
    for (const GroupCaption& g : kGroupCaptions) {
        auto* box = new QCheckBox(QString::fromUtf8(g.caption), this);
        box->setObjectName(QStringLiteral("Blank-") + QString::fromUtf8(GroupWord(g.group)));
        GroupBoxes.push_back(box);
        choices->addWidget(box);
    }
    choices->addStretch();
    ToleranceBox = new QComboBox(this);
    ToleranceBox->setObjectName(QStringLiteral("ToleranceBox"));
    for (const ToleranceCaption& t : kToleranceCaptions) {
        // The tolerance travels as the item's data; ChosenTolerance() casts it back.
        ToleranceBox->addItem(QString::fromUtf8(t.caption), static_cast<int>(t.tolerance));
    }
    auto* toleranceLabel = new QLabel(QStringLiteral("&Right when:"), this);
    toleranceLabel->setBuddy(ToleranceBox);
    ToleranceBox->setAccessibleName(QStringLiteral("Right when"));
    auto* tolerance = new QHBoxLayout;
    tolerance->addWidget(toleranceLabel);
    tolerance->addWidget(ToleranceBox);
    tolerance->addStretch();

    RuleLine = new QLabel(this);
    RuleLine->setObjectName(QStringLiteral("RuleLine"));
    RuleLine->setWordWrap(true);
    CheckNote = new QLabel(QStringLiteral("Work from the values given and from your own earlier answers: a slip is "
                                          "marked once, as a later value worked from your own answer is right. A "
                                          "value that is not yet right stays open for another try."),
                           this);
    CheckNote->setObjectName(QStringLiteral("CheckNote"));
    CheckNote->setWordWrap(true);

    FormArea = new QScrollArea(this);
    FormArea->setObjectName(QStringLiteral("ExerciseForm"));
    // Lets the form take the area's width, which the word wrap of its formulas needs.
    FormArea->setWidgetResizable(true);

    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addLayout(task);
    panel->addLayout(choices);
    panel->addLayout(tolerance);
    panel->addLayout(top);
    panel->addWidget(RuleLine);
    panel->addWidget(CheckNote);
    panel->addWidget(FormArea, 1);
    // Hidden explicitly, so the panel doesn't appear along with its parent.
    hide();

    FillRows();
    LoadChoices();
    connect(RevealButton, &QPushButton::clicked, this, [this] { Guarded([this] { RevealClick(); }); });
    connect(DoItButton, &QPushButton::clicked, this, [this] { Guarded([this] { DoItClick(); }); });
    for (QCheckBox* box : GroupBoxes) {
        connect(box, &QCheckBox::toggled, this, [this] { Guarded([this] { ChoicesChanged(); }); });
    }
    connect(ToleranceBox, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { ToleranceChanged(); }); });
    connect(TaskBox, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { TaskChanged(); }); });
    connect(RowBox, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { TaskChanged(); }); });
    // FillRows() keeps its box silent, so the form must be made anew here: the chosen row may hold
    // other values now. A step already done keeps the values it was done with.
    connect(&trainer_, &TrainerFace::TrainingSetChanged, this, [this] {
        FillRows();
        if (exercise_ && NextCommand().has_value() && !done_) Build(true);
    });
    // A next step is worked from the record as it is: a value typed into the
    // trainer makes it another step.
    connect(&trainer_, &TrainerFace::RecordChanged, this, [this] {
        // While doing_ is set, the change comes from the panel's own RunStep(), and after it the
        // form belongs to the step done. The comparison passes over signals that leave the
        // record's bytes as they were.
        if (exercise_ && NextCommand().has_value() && !doing_ && !done_ &&
            std::memcmp(&trainer_.Record(), &nextStart_, sizeof nextStart_) != 0) {
            Build(true);
        }
    });
}

// An empty result stands for "The last command" as well as for a box with nothing chosen.
std::optional<NetworkCommand> ExercisePanel::NextCommand() const {
    const int index = TaskBox->currentIndex();
    return index < 0 ? std::nullopt : kTaskCaptions[static_cast<std::size_t>(index)].command;
}

// Empty for "The trainer's" (-1). The index is not checked against the training set here; Build()
// and DoItClick() do that before they use it.
std::optional<std::size_t> ExercisePanel::ChosenRow() const {
    const int row = RowBox->currentData().toInt();
    return row < 0 ? std::nullopt : std::optional<std::size_t>(static_cast<std::size_t>(row));
}

void ExercisePanel::FillRows() {
    // Clearing and filling the box changes its current index, which would run TaskChanged() and
    // drop the student's answers.
    const QSignalBlocker quiet(RowBox);
    // The box's own choice is kept over a refill. At the first fill the box is empty, and the kept
    // choice is used.
    const int kept = RowBox->currentData().isValid() ? RowBox->currentData().toInt() : KeptExerciseChoices().row;
    RowBox->clear();
    RowBox->addItem(QStringLiteral("The trainer's"), -1);
    const std::vector<XorPattern>& rows = trainer_.CurrentTrainingSet().rows;
    const auto n = [](float v) { return Q(FormatFieldNumber(v)); };
    for (std::size_t i = 0; i < rows.size(); ++i) {
        RowBox->addItem(QStringLiteral("%1: (%2, %3) → %4")
                            .arg(i)
                            .arg(n(rows[i].Input1), n(rows[i].Input2), n(rows[i].ExpectedOutput)),
                        static_cast<int>(i));
    }
    // A row the set no longer has, say row 5 of a set cut to four rows, falls back to "The
    // trainer's".
    const int at = RowBox->findData(kept);
    RowBox->setCurrentIndex(at < 0 ? 0 : at);
}

void ExercisePanel::ChoicesChanged() {
    SaveChoices();
    if (exercise_) Build(true);
}

// A new tolerance changes marks but not which lines are blank, so the form stays and the typed
// text and the focus with it.
void ExercisePanel::ToleranceChanged() {
    SaveChoices();
    if (!exercise_) return;
    exercise_->SetTolerance(ChosenTolerance());
    for (const BlankRow& r : blankRows_) ShowMark(r.entry);
    ShowCounts();
}

void ExercisePanel::TaskChanged() {
    SaveChoices();
    RowBox->setEnabled(NextCommand().has_value());
    // Must go before Build(), which would otherwise hold on to the step already done. Another task
    // or row is another exercise, so the answers are not kept.
    done_.reset();
    if (exercise_) Build(false);
}

void ExercisePanel::SetRule(Rule rule) {
    // Setting the same rule again must not cost a rebuild, which would close the hints that are
    // open.
    if (rule == rule_) return;
    rule_ = rule;
    if (exercise_) Build(true);
}

// Without an exercise the handlers return early, until Show() makes a new one. The kept choices
// and the boxes stay as they are.
void ExercisePanel::Stop() {
    ClearForm();
    exercise_.reset();
    trace_.Clear();
    step_.reset();
    done_.reset();
}

// Tells whether the form already fits what the trainer shows. For the last command the traces are
// compared. For a next step the trace counts only once the step is done; before that the form fits
// as long as the record is still the one the step was worked from, and during the run it must not
// be replaced.
bool ExercisePanel::Shows(const Trace& trace) const {
    if (exercise_ == nullptr) return false;
    if (!NextCommand().has_value()) return SameStores(trace_, trace);
    if (doing_) return true;
    if (done_) return SameStores(*done_, trace);
    return std::memcmp(&trainer_.Record(), &nextStart_, sizeof nextStart_) == 0;
}

// Resets the kept record alone; the boxes of an open panel don't change.
void ExercisePanel::ForgetChoices() { KeptExerciseChoices() = {}; }

void ExercisePanel::LoadChoices() {
    const ExerciseChoices& kept = KeptExerciseChoices();
    const std::set<BlankGroup>& groups = kept.groups;
    for (std::size_t i = 0; i < kGroupCaptions.size(); ++i) {
        // The blockers matter wherever the signals are connected: a slot would call SaveChoices()
        // and overwrite, from boxes half set, the very record that `kept` refers to.
        const QSignalBlocker quiet(GroupBoxes[i]);
        GroupBoxes[i]->setChecked(groups.contains(kGroupCaptions[i].group));
    }
    const QSignalBlocker quiet(ToleranceBox);
    ToleranceBox->setCurrentIndex(ToleranceBox->findData(static_cast<int>(kept.tolerance)));
    const QSignalBlocker quietTask(TaskBox);
    TaskBox->setCurrentIndex(kept.task);
    const QSignalBlocker quietRow(RowBox);
    const int at = RowBox->findData(kept.row);
    RowBox->setCurrentIndex(at < 0 ? 0 : at);
    // With TaskBox silenced, TaskChanged() doesn't run, so the row box is switched here.
    RowBox->setEnabled(NextCommand().has_value());
}

void ExercisePanel::SaveChoices() const {
    // The values must stand in the order of ExerciseChoices' fields.
    KeptExerciseChoices() = {Groups(), ChosenTolerance(), TaskBox->currentIndex(), RowBox->currentData().toInt()};
}

std::set<BlankGroup> ExercisePanel::Groups() const {
    std::set<BlankGroup> groups;
    for (std::size_t i = 0; i < kGroupCaptions.size(); ++i) {
        if (GroupBoxes[i]->isChecked()) groups.insert(kGroupCaptions[i].group);
    }
    return groups;
}

Tolerance ExercisePanel::ChosenTolerance() const { return static_cast<Tolerance>(ToleranceBox->currentData().toInt()); }

// The blanks go before the exercise they check: a blank that loses the
// focus on its way out would check against what is no longer there.
ExercisePanel::~ExercisePanel() { ClearForm(); }

void ExercisePanel::ClearForm() {
    // Losing the focus makes a QLineEdit emit editingFinished, so the blanks are cut off before
    // the form is taken out.
    for (const BlankRow& r : blankRows_) r.edit->disconnect(this);
    // The rows hold plain pointers to the form's widgets and must not outlive them.
    blankRows_.clear();
    if (form_ != nullptr) {
        // takeWidget() hands the form back to the caller, which must then delete it. deleteLater()
        // leaves that to the event loop, so a handler still running for one of the form's widgets
        // doesn't lose its sender.
        FormArea->takeWidget();
        form_->deleteLater();
        form_ = nullptr;
    }
}

void ExercisePanel::Show(const Trace& trace, TraceNotation notation, bool keepAnswers) {
    // A copy first: the trace given may be the panel's own.
    Trace copy = trace;
    trace_ = std::move(copy);
    notation_ = notation;
    // Forgetting the step done makes Build() start from the trainer's record as it is now.
    if (!keepAnswers) done_.reset();
    Build(keepAnswers);
}

// Makes exercise and form anew in a fixed order: take the answers out of the old exercise, drop
// the form and the exercise, settle the step, make the new exercise, put the answers back, lay out
// the widgets and show the marks. It works from trace_, notation_, rule_ and the boxes, so callers
// set those first.
void ExercisePanel::Build(bool keepAnswers) {
    std::map<std::string, std::string> typed;
    std::set<std::string> revealed;
    int scroll = 0;
    if (keepAnswers && exercise_) {
        for (std::size_t entry : exercise_->Blanks()) {
            // Keys and answers are copied out as strings, since the old exercise is gone before
            // they are used again.
            const std::string key = LineKey(*exercise_->Chain().Entries()[entry].step);
            const Mark& mark = exercise_->MarkOf(entry);
            // Revealed lines are kept apart, so that they come back as revealed and not as the
            // student's own answers. Open ones have nothing to carry over.
            if (mark.kind == MarkKind::Revealed) {
                revealed.insert(key);
            } else if (mark.kind != MarkKind::Open) {
                typed[key] = exercise_->Answer(entry);
            }
        }
        scroll = FormArea->verticalScrollBar()->value();
    }
    ClearForm();
    exercise_.reset();
    const std::optional<NetworkCommand> next = NextCommand();
    const std::optional<NetworkCommand> last = trainer_.LastTraced().command;
    if (next) {
        // Worked on a copy of the record; once done in the trainer, the
        // step stays the one that was done.
        if (!done_) {
            // Kept without the chosen row's values, as it is compared with the trainer's record
            // later. Compared with `start`, a record nobody touched would look changed as soon as
            // the row differs from it.
            nextStart_ = trainer_.Record();
            NetworkState start = nextStart_;
            const std::vector<XorPattern>& rows = trainer_.CurrentTrainingSet().rows;
            // A row index past the end of the set is passed over, and the record's own inputs
            // stand.
            if (const std::optional<std::size_t> row = ChosenRow(); row && *row < rows.size()) {
                start.Input1 = rows[*row].Input1;
                start.Input2 = rows[*row].Input2;
                start.ExpectedOutput = rows[*row].ExpectedOutput;
            }
            step_ = ExerciseStep{*next, start, rule_};
        }
        // A step already done keeps its start but follows a rule chosen since.
        step_->rule = rule_;
    } else if (!trace_.Entries().empty() && last && IsStepCommand(*last)) {
        // The record now holds the command's results, so the start is won back from the trace.
        step_ = ExerciseStep{*last, PageOfTrace(*last, trace_, trainer_.Record()).start, rule_};
    } else {
        step_.reset();  // a training run's last sample: Korvel's own trace, as it ran
    }
    const std::set<BlankGroup> groups = Groups();
    // With a step the exercise gets the start and the rule to work from; without one it gets the
    // recorded trace.
    exercise_ = step_ ? std::make_unique<Exercise>(*step_, groups, ChosenTolerance(), notation_)
                      : std::make_unique<Exercise>(trace_, groups, ChosenTolerance(), notation_);
    const Trace& chain = exercise_->Chain();
    // Only lines blank in the new form get their answers back. The answer of a group that was
    // unticked is dropped here, and ticking the group again brings an empty blank.
    for (std::size_t entry : exercise_->Blanks()) {
        const std::string key = LineKey(*chain.Entries()[entry].step);
        if (revealed.contains(key)) {
            exercise_->ShowAnswer(entry);
        } else if (const auto it = typed.find(key); it != typed.end()) {
            exercise_->Answer(entry, it->second);
        }
    }

    // The rule, and the values the step reads before it stores them.
    WorksheetPage page;
    page.command = step_ ? step_->command : last.value_or(NetworkCommand::Train);
    page.start = step_ ? step_->start : PageOfTrace(page.command, trace_, trainer_.Record()).start;
    page.rule = step_ ? ChainRule(step_->rule, notation_) : StepRule::Korvel;
    page.trace = chain;
    // A training run's last sample is Korvel's own, whatever the rule.
    const bool ownRule = step_ || trace_.Entries().empty();
    const SheetContent content = ContentOf(page, {groups, false, notation_, ownRule ? rule_ : Rule::Korvel});
    RuleLine->setText(Q(content.ruleSentence));

    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("ExerciseFormPage"));
    auto* grid = new QGridLayout(form_);
    grid->setColumnStretch(1, 1);
    int row = 0;
    QString given = QStringLiteral("<b>Given</b><table cellspacing=\"0\" cellpadding=\"2\">");
    constexpr std::size_t kColumns = 3;
    // Rounded up: 13 values in 3 columns need (13 + 2) / 3 = 5 rows.
    const std::size_t rows = (content.given.size() + kColumns - 1) / kColumns;
    for (std::size_t r = 0; r < rows; ++r) {
        given += QStringLiteral("<tr>");
        for (std::size_t c = 0; c < kColumns; ++c) {
            // The values run down the columns. With 13 values and 5 rows the first row shows 0, 5
            // and 10; the fourth shows 3 and 8, and its third cell would be 13, past the end, and
            // is left out.
            const std::size_t i = c * rows + r;
            if (i >= content.given.size()) continue;
            const SheetGiven& g = content.given[i];
            // The label shows rich text, so names and values are escaped. One arg() call with all
            // three also keeps a percent sign in one text from being taken for the next place.
            given += QStringLiteral("<td>%1 <small>%2</small></td><td>%3&nbsp;&nbsp;&nbsp;</td>")
                         .arg(Q(g.name).toHtmlEscaped(), Q(g.listing).toHtmlEscaped(), Q(g.value).toHtmlEscaped());
        }
        given += QStringLiteral("</tr>");
    }
    given += QStringLiteral("</table>");
    GivenTable = new QLabel(given);
    GivenTable->setObjectName(QStringLiteral("GivenTable"));
    GivenTable->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(GivenTable, row++, 0, 1, 4);

    // Korvel's values beside the student's, once the step is done in the trainer.
    std::vector<std::optional<float>> korvel;
    if (done_) {
        if (page.rule == StepRule::Korvel) {
            // Under Korvel's rule the trainer's trace is matched to the chain entry by entry. For
            // another rule the values come from OtherRuleValues(), where an empty one leaves its
            // line without a value.
            for (const TraceEntry& e : done_->Entries()) korvel.push_back(e.value);
        } else {
            korvel = OtherRuleValues(chain, page.rule, *step_);
        }
    }
    const std::vector<FormLine> lines = FormLines(chain, groups, notation_, DecimalSeparator());
    for (const FormLine& line : lines) {
        if (line.startsBlock) {
            // The grid has four columns: headings span all, formulas take the first two, and a
            // blank and its mark take the third and fourth.
            auto* heading = new QLabel(QStringLiteral("<b>%1</b>").arg(Q(line.block).toHtmlEscaped()));
            grid->addWidget(heading, row++, 0, 1, 4);
        }
        const QString formula = Q(line.name + " = " + line.formula);
        auto* what = new QLabel(formula);
        what->setTextInteractionFlags(Qt::TextSelectableByMouse);
        // A textbook formula is wider than the window: unwrapped, it pushed
        // the blanks out past the right edge, where nobody saw them.
        what->setWordWrap(true);
        if (!line.note.empty()) what->setToolTip(Q(line.note));
        grid->addWidget(what, row, 0, 1, 2);
        if (!line.blank) {
            auto* value = new QLabel(Q(line.value));
            value->setTextInteractionFlags(Qt::TextSelectableByMouse);
            grid->addWidget(value, row, 2, 1, 2);
            ++row;
            continue;
        }
        // A copy for the handlers below: they outlive `line`, which goes with this function.
        const std::size_t entry = line.entry;
        auto* edit = new QLineEdit;
        edit->setObjectName(QStringLiteral("Blank%1").arg(entry));
        edit->setAccessibleName(formula);
        // As wide as the longest field text, and no narrower once a
        // mark takes its room beside it.
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("-0.0000000000")) + 16);
        auto* mark = new QLabel;
        mark->setObjectName(QStringLiteral("Mark%1").arg(entry));
        auto* hintButton = new QPushButton(QStringLiteral("Hint"));
        hintButton->setObjectName(QStringLiteral("HintButton%1").arg(entry));
        hintButton->setToolTip(QStringLiteral("The formula with its values filled in (F1 in the blank)."));
        auto* showButton = new QPushButton(QStringLiteral("Show answer"));
        showButton->setObjectName(QStringLiteral("ShowButton%1").arg(entry));
        auto* hint = new QLabel;
        hint->setObjectName(QStringLiteral("Hint%1").arg(entry));
        hint->setWordWrap(true);
        hint->setTextInteractionFlags(Qt::TextSelectableByMouse);
        hint->hide();
        auto* korvelValue = new QLabel;
        korvelValue->setObjectName(QStringLiteral("Korvel%1").arg(entry));
        // The size check covers a trace that is shorter than the chain, as one may be when an
        // error stopped the step.
        if (entry < korvel.size() && korvel[entry]) {
            korvelValue->setText(QStringLiteral("Korvel's: %1").arg(Q(FormatFieldNumber(*korvel[entry]))));
        } else {
            korvelValue->hide();
        }
        auto* buttons = new QHBoxLayout;
        buttons->setContentsMargins(0, 0, 0, 0);
        buttons->addWidget(hintButton);
        buttons->addWidget(showButton);
        buttons->addStretch();
        grid->addWidget(edit, row, 2);
        grid->addWidget(mark, row, 3);
        ++row;
        // A blank takes two grid rows: formula, edit and mark, then the hint, the buttons and
        // Korvel's value under them.
        grid->addWidget(hint, row, 0, 1, 2);
        grid->addLayout(buttons, row, 2);
        grid->addWidget(korvelValue, row, 3);
        // The values must stand in the order of BlankRow's fields. The lookups such as BlankOf()
        // find the widgets through this list.
        blankRows_.push_back({entry, edit, mark, hintButton, showButton, hint, korvelValue});
        edit->setText(Q(exercise_->Answer(entry)));
        edit->installEventFilter(this);  // F1 in the blank asks for its hint
        connect(hintButton, &QPushButton::clicked, this,
                [this, entry] { Guarded([this, entry] { HintClick(entry); }); });
        connect(showButton, &QPushButton::clicked, this,
                [this, entry] { Guarded([this, entry] { ShowAnswerClick(entry); }); });
        // Comes on Enter and again when the focus leaves, so one answer can arrive twice;
        // BlankLeft() sorts that out.
        connect(edit, &QLineEdit::editingFinished, this,
                [this, entry] { Guarded([this, entry] { BlankLeft(entry); }); });
        ++row;
    }
    // The last entry is the store that raised, and its message closes the form.
    if (chain.Failed()) {
        grid->addWidget(new QLabel(QString::fromStdString(StoppedText({}, chain.Entries().back().error))), row++, 0, 1,
                        4);
    }
    // The empty row after the last one takes the spare height, so the lines stay together at the
    // top.
    grid->setRowStretch(row, 1);
    FormArea->setWidget(form_);
    // The new widgets know nothing of the answers carried over; this pass sets the marks and locks
    // the revealed blanks.
    for (const BlankRow& r : blankRows_) ShowMark(r.entry);
    ShowCounts();
    RevealButton->setEnabled(!blankRows_.empty());
    // A step can be done once; choosing a task or a row again, or a fresh Show(), opens the button
    // anew.
    DoItButton->setEnabled(next.has_value() && !done_);
    // Where the student was, after the form is laid out anew.
    form_->adjustSize();
    // A scroll bar cuts a value to its range, so the form must have its size first. Without kept
    // answers the value is 0, the top.
    FormArea->verticalScrollBar()->setValue(scroll);
}

bool ExercisePanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_F1) {
        for (const BlankRow& r : blankRows_) {
            if (r.edit == watched) {
                const std::size_t entry = r.entry;
                Guarded([this, entry] { HintClick(entry); });
                // The key ends here and does not travel on to the parents as a call for help.
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void ExercisePanel::BlankLeft(std::size_t entry) {
    if (!exercise_ || !exercise_->IsBlank(entry)) return;
    const QLineEdit* edit = BlankOf(entry);
    if (edit == nullptr) return;
    const std::string text = edit->text().toStdString();
    // The same text comes in again when Enter is followed by a loss of focus; a blank already
    // marked for it needs no second check.
    if (text == exercise_->Answer(entry) && exercise_->MarkOf(entry).kind != MarkKind::Open) return;
    exercise_->Answer(entry, text);
    // A later blank may rest on this one.
    for (const BlankRow& r : blankRows_) ShowMark(r.entry);
    ShowCounts();
}

void ExercisePanel::HintClick(std::size_t entry) {
    QLabel* hint = HintOf(entry);
    if (hint == nullptr || !exercise_) return;
    // Made when asked, from the student's values as they are now.
    hint->setText(QStringLiteral("Hint: %1").arg(Q(exercise_->Hint(entry))));
    hint->show();
    // The hint is now part of what a screen reader hears for the blank, so the description is made
    // again.
    ShowMark(entry);
}

void ExercisePanel::ShowAnswerClick(std::size_t entry) {
    if (!exercise_ || !exercise_->IsBlank(entry)) return;
    exercise_->ShowAnswer(entry);
    // Other marks are refreshed too, since a later value may rest on the one just shown.
    for (const BlankRow& r : blankRows_) ShowMark(r.entry);
    ShowCounts();
}

// Runs the step in the trainer and rebuilds the form with the answers kept and Korvel's values
// beside them. The row is read afresh from the set; an empty one stands for "The trainer's".
void ExercisePanel::DoItClick() {
    const std::optional<NetworkCommand> next = NextCommand();
    if (!exercise_ || !next || done_ || !step_) return;
    std::optional<XorPattern> row;
    if (const std::optional<std::size_t> r = ChosenRow(); r && *r < trainer_.CurrentTrainingSet().rows.size()) {
        row = trainer_.CurrentTrainingSet().rows[*r];
    }
    // RunStep() changes the record. Without this flag the RecordChanged handler would take that
    // for a new step and build the exercise from the results.
    doing_ = true;
    try {
        trainer_.RunStep(*next, row);
    } catch (...) {
        doing_ = false;
        // A step stopped by an error counts as done as well: its trace up to there is shown, and
        // then the error goes on to the caller. done_ is set before Build(), which reads it to
        // keep the old start.
        done_ = trainer_.LastTraced().trace;
        Build(true);
        throw;
    }
    doing_ = false;
    done_ = trainer_.LastTraced().trace;
    Build(true);
}

// Brings one line into step with its mark in the exercise. The edit stands for the whole row in
// the null check, as all of a row's widgets are made together.
void ExercisePanel::ShowMark(std::size_t entry) {
    QLineEdit* edit = BlankOf(entry);
    QLabel* label = MarkLabelOf(entry);
    QLabel* hint = HintOf(entry);
    if (edit == nullptr || !exercise_) return;
    const Mark& mark = exercise_->MarkOf(entry);
    const QString text = Q(mark.text);
    const QString colour = MarkColour(mark.kind);
    label->setText(text);
    label->setStyleSheet(colour.isEmpty() ? QString() : QStringLiteral("color: %1;").arg(colour));
    // Locked for as long as this form stands; nothing here unlocks it, and a rebuild locks it
    // again from the mark.
    if (mark.kind == MarkKind::Revealed) {
        edit->setText(Q(exercise_->Answer(entry)));
        edit->setReadOnly(true);
        ShowButtonOf(entry)->setEnabled(false);
    }
    // Read out by a screen reader as the focus moves on: the mark, and the
    // hint once asked for.
    const QString said = hint->isVisibleTo(this) && !text.isEmpty() ? text + QStringLiteral(". ") + hint->text()
                         : hint->isVisibleTo(this)                  ? hint->text()
                                                                    : text;
    // This runs for all blanks after one answer; the check keeps a screen reader from being told
    // of lines that did not change.
    if (edit->accessibleDescription() != said || label->accessibleName() != text) {
        edit->setAccessibleDescription(said);
        label->setAccessibleName(text);
        QAccessibleEvent described(edit, QAccessible::DescriptionChanged);
        QAccessible::updateAccessibility(&described);
        QAccessibleEvent named(label, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&named);
    }
}

void ExercisePanel::ShowCounts() {
    const QString line = exercise_ ? Q(exercise_->CountLine()) : QString();
    // An unchanged line is not announced again.
    if (CountLabel->text() == line) return;
    CountLabel->setText(line);
    CountLabel->setAccessibleName(line);
    QAccessibleEvent named(CountLabel, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
}

void ExercisePanel::RevealClick() {
    if (!exercise_) return;
    // The exercise decides which blanks to fill; the loop then shows the result in all of them.
    exercise_->Reveal();
    for (const BlankRow& r : blankRows_) ShowMark(r.entry);
    ShowCounts();
}

// The pointer is into blankRows_ and holds until the form is cleared. Null means the entry has no
// blank in this form, and the lookups below pass that null on.
const ExercisePanel::BlankRow* ExercisePanel::RowOf(std::size_t entry) const {
    for (const BlankRow& r : blankRows_) {
        if (r.entry == entry) return &r;
    }
    return nullptr;
}

QLineEdit* ExercisePanel::BlankOf(std::size_t entry) const {
    const BlankRow* row = RowOf(entry);
    return row != nullptr ? row->edit : nullptr;
}

QLabel* ExercisePanel::MarkLabelOf(std::size_t entry) const {
    const BlankRow* row = RowOf(entry);
    return row != nullptr ? row->mark : nullptr;
}

QLabel* ExercisePanel::HintOf(std::size_t entry) const {
    const BlankRow* row = RowOf(entry);
    return row != nullptr ? row->hint : nullptr;
}

QPushButton* ExercisePanel::HintButtonOf(std::size_t entry) const {
    const BlankRow* row = RowOf(entry);
    return row != nullptr ? row->hintButton : nullptr;
}

QPushButton* ExercisePanel::ShowButtonOf(std::size_t entry) const {
    const BlankRow* row = RowOf(entry);
    return row != nullptr ? row->showButton : nullptr;
}

// Not null for a blank without a value of Korvel's: the label is there, but hidden and empty.
QLabel* ExercisePanel::KorvelValueOf(std::size_t entry) const {
    const BlankRow* row = RowOf(entry);
    return row != nullptr ? row->korvel : nullptr;
}

}  // namespace korvel
