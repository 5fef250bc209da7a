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
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "text/FieldNumber.h"
#include "ui/Frame.h"

namespace korvel {

namespace {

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

ExercisePanel::ExercisePanel(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ExercisePanel"));
    CountLabel = new QLabel(this);
    CountLabel->setObjectName(QStringLiteral("CountLabel"));
    RevealButton = new QPushButton(QStringLiteral("&Reveal"), this);
    RevealButton->setObjectName(QStringLiteral("RevealButton"));
    RevealButton->setToolTip(QStringLiteral("Fills in every blank that is still open, marked as revealed."));
    auto* top = new QHBoxLayout;
    top->addWidget(CountLabel, 1);
    top->addWidget(RevealButton);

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
        ToleranceBox->addItem(QString::fromUtf8(t.caption), static_cast<int>(t.tolerance));
    }
    auto* toleranceLabel = new QLabel(QStringLiteral("&Right when:"), this);
    toleranceLabel->setBuddy(ToleranceBox);
    ToleranceBox->setAccessibleName(QStringLiteral("Right when"));
    auto* tolerance = new QHBoxLayout;
    tolerance->addWidget(toleranceLabel);
    tolerance->addWidget(ToleranceBox);
    tolerance->addStretch();

    CheckNote = new QLabel(QStringLiteral("Each blank is checked against Korvel's own values, not against your "
                                          "earlier answers, so one slip is one mistake."),
                           this);
    CheckNote->setObjectName(QStringLiteral("CheckNote"));
    CheckNote->setWordWrap(true);

    formArea_ = new QScrollArea(this);
    formArea_->setObjectName(QStringLiteral("ExerciseForm"));
    formArea_->setWidgetResizable(true);

    auto* panel = new QVBoxLayout(this);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addLayout(top);
    panel->addLayout(choices);
    panel->addLayout(tolerance);
    panel->addWidget(CheckNote);
    panel->addWidget(formArea_, 1);
    hide();

    LoadChoices();
    connect(RevealButton, &QPushButton::clicked, this, [this] { Guarded([this] { RevealClick(); }); });
    for (QCheckBox* box : GroupBoxes) {
        connect(box, &QCheckBox::toggled, this, [this] { Guarded([this] { ChoicesChanged(); }); });
    }
    connect(ToleranceBox, &QComboBox::currentIndexChanged, this, [this] { Guarded([this] { ChoicesChanged(); }); });
}

void ExercisePanel::ChoicesChanged() {
    SaveChoices();
    if (exercise_) Show(trace_, notation_, true);
}

void ExercisePanel::Stop() {
    ClearForm();
    exercise_.reset();
    trace_.Clear();
}

bool ExercisePanel::Shows(const Trace& trace) const { return exercise_ != nullptr && SameStores(trace_, trace); }

void ExercisePanel::ForgetChoices() { KeptExerciseChoices() = {}; }

void ExercisePanel::LoadChoices() {
    const ExerciseChoices& kept = KeptExerciseChoices();
    const std::set<BlankGroup>& groups = kept.groups;
    for (std::size_t i = 0; i < kGroupCaptions.size(); ++i) {
        const QSignalBlocker quiet(GroupBoxes[i]);
        GroupBoxes[i]->setChecked(groups.contains(kGroupCaptions[i].group));
    }
    const QSignalBlocker quiet(ToleranceBox);
    ToleranceBox->setCurrentIndex(ToleranceBox->findData(static_cast<int>(kept.tolerance)));
}

void ExercisePanel::SaveChoices() const { KeptExerciseChoices() = {Groups(), ChosenTolerance()}; }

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
    for (const BlankRow& r : blankRows_) r.edit->disconnect(this);
    blankRows_.clear();
    if (form_ != nullptr) {
        formArea_->takeWidget();
        form_->deleteLater();
        form_ = nullptr;
    }
}

void ExercisePanel::Show(const Trace& trace, TraceNotation notation, bool keepAnswers) {
    std::vector<std::pair<std::size_t, std::string>> typed;
    if (keepAnswers && exercise_) {
        for (std::size_t entry : exercise_->Blanks()) {
            const Mark& mark = exercise_->MarkOf(entry);
            if (mark.kind != MarkKind::Open && mark.kind != MarkKind::Revealed) {
                typed.emplace_back(entry, exercise_->Answer(entry));
            }
        }
    }
    ClearForm();
    exercise_.reset();
    // A copy first: the trace given may be the panel's own.
    Trace copy = trace;
    trace_ = std::move(copy);
    notation_ = notation;
    const std::set<BlankGroup> groups = Groups();
    exercise_ = std::make_unique<Exercise>(trace_, groups, ChosenTolerance());
    for (const auto& [entry, text] : typed) {
        if (exercise_->IsBlank(entry)) exercise_->Answer(entry, text);
    }

    form_ = new QWidget;
    form_->setObjectName(QStringLiteral("ExerciseFormPage"));
    auto* grid = new QGridLayout(form_);
    grid->setColumnStretch(1, 1);
    int row = 0;
    const std::vector<FormLine> lines = FormLines(trace_, groups, notation_, DecimalSeparator());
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
    if (trace_.Failed()) {
        grid->addWidget(
            new QLabel(QStringLiteral("Stopped: %1.").arg(QString::fromStdString(trace_.Entries().back().error))),
            row++, 0, 1, 4);
    }
    grid->setRowStretch(row, 1);
    formArea_->setWidget(form_);
    for (const BlankRow& r : blankRows_) ShowMark(r.entry);
    ShowCounts();
    RevealButton->setEnabled(!blankRows_.empty());
}

void ExercisePanel::BlankLeft(std::size_t entry) {
    if (!exercise_ || !exercise_->IsBlank(entry)) return;
    const QLineEdit* edit = BlankOf(entry);
    if (edit == nullptr) return;
    const std::string text = edit->text().toStdString();
    if (text == exercise_->Answer(entry) && exercise_->MarkOf(entry).kind != MarkKind::Open) return;
    exercise_->Answer(entry, text);
    ShowMark(entry);
    ShowCounts();
}

void ExercisePanel::ShowMark(std::size_t entry) {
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

void ExercisePanel::ShowCounts() {
    const QString line = exercise_ ? QString::fromStdString(exercise_->CountLine()) : QString();
    if (CountLabel->text() == line) return;
    CountLabel->setText(line);
    CountLabel->setAccessibleName(line);
    QAccessibleEvent named(CountLabel, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&named);
}

void ExercisePanel::RevealClick() {
    if (!exercise_) return;
    exercise_->Reveal();
    for (const BlankRow& r : blankRows_) ShowMark(r.entry);
    ShowCounts();
}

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

}  // namespace korvel
