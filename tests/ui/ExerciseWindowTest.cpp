// Exercise mode of the Working window, driven as a student does: focus into
// a blank, type, move on, read the mark. The values typed are Korvel's own,
// read from the same command run on a copy of the record.
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>

#include <bit>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "engine/Textbook.h"
#include "engine/NetworkFields.h"
#include "engine/Trace.h"
#include "tests/ui/WindowDriver.h"
#include "text/Exercise.h"
#include "text/FieldNumber.h"
#include "sheet/WorksheetFile.h"
#include "text/TraceText.h"
#include "text/Worksheet.h"
#include "ui/ExercisePanel.h"
#include "ui/Unit1.h"
#include "ui/Working.h"

namespace korvel {
namespace {

using testing::Click;
using testing::PressKey;

// Drives the Working window with clicks and key presses and compares what it shows with an
// Exercise, a worksheet page or a trace text built separately from the same trace. Before each
// test the fixture runs one cycle, opens the window and switches exercise mode on. Tests find a
// store's index by name and block, type into its blank through Answer, then read its mark, its
// hint and the counts. The comparisons by bits show whether the record and the trace stayed as
// they were.
bool SameBits(const NetworkState& a, const NetworkState& b) {
    for (const NetworkField& f : kNetworkFields) {
        // As plain floats, 0 and -0 would count as equal and a NaN would differ from itself;
        // comparing the bits avoids both.
        if (std::bit_cast<std::uint32_t>(a.*f.field) != std::bit_cast<std::uint32_t>(b.*f.field)) return false;
    }
    return true;
}

bool SameStores(const Trace& a, const Trace& b) {
    if (a.Entries().size() != b.Entries().size()) return false;
    for (std::size_t i = 0; i < a.Entries().size(); ++i) {
        const TraceEntry& x = a.Entries()[i];
        const TraceEntry& y = b.Entries()[i];
        if (x.step != y.step || std::bit_cast<std::uint32_t>(x.value) != std::bit_cast<std::uint32_t>(y.value)) {
            return false;
        }
    }
    return true;
}

class ExerciseWindow : public testing::ShownTrainer {
protected:
    void SetUp() override {
        // The choices are remembered for the run: each test starts from none remembered.
        ExercisePanel::ForgetChoices();
        ShownTrainer::SetUp();
        Network.Input1 = 1.0f;
        Network.ExpectedOutput = 1.0f;
        Click(form->Cycle);
        form->Working1->trigger();
        working = tools->Working();
        ASSERT_NE(working, nullptr);
        Click(working->ExerciseToggle);
        ASSERT_TRUE(working->InExercise());
    }
    void TearDown() override {
        SetDecimalSeparator(U'.');
        ShownTrainer::TearDown();
    }

    // The name alone is not enough: "sum" occurs in more than one node, so the block decides. When
    // nothing matches, the test is marked as failed and index 0 returned, which lets the caller
    // run on.
    std::size_t IndexOf(std::string_view name, std::string_view block) const {
        const Trace& trace = form->LastTraced().trace;
        for (std::size_t i = 0; i < trace.Entries().size(); ++i) {
            if (trace.Entries()[i].step->name == name && trace.Entries()[i].step->block == block) return i;
        }
        ADD_FAILURE() << "no " << name << " in " << block;
        return 0;
    }
    float Stored(std::size_t entry) const { return form->LastTraced().trace.Entries()[entry].value; }

    // Into the blank as a person goes, then on with Tab, which checks it.
    void Answer(std::size_t entry, const QString& text) {
        QLineEdit* blank = working->Panel->BlankOf(entry);
        ASSERT_NE(blank, nullptr);
        working->findChild<QScrollArea*>(QStringLiteral("ExerciseForm"))->ensureWidgetVisible(blank);
        Click(blank);
        ASSERT_EQ(QApplication::focusWidget(), blank);
        blank->selectAll();
        QTest::keyClicks(blank, text);
        PressKey(working, Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), blank);
    }
    // A button of the form, scrolled into sight first, as a person would.
    void Press(QPushButton* button) {
        ASSERT_NE(button, nullptr);
        working->Panel->FormArea->ensureWidgetVisible(button);
        Click(button);
    }
    std::string MarkOf(std::size_t entry) const { return working->Panel->MarkLabelOf(entry)->text().toStdString(); }
    std::string Counts() const { return working->Panel->CountLabel->text().toStdString(); }

    QTemporaryDir settingsDir_;
    TWorkingForm* working = nullptr;
};

TEST_F(ExerciseWindow, EveryStoreOfTheChosenGroupsIsABlankBesideItsFormula) {
    EXPECT_FALSE(working->TraceView->isVisible());
    EXPECT_TRUE(working->Panel->isVisible());
    const Trace& trace = form->LastTraced().trace;
    const Exercise expected(trace, {AllGroups().begin(), AllGroups().end()}, Tolerance::TenthPercent);
    for (std::size_t i = 0; i < trace.Entries().size(); ++i) {
        EXPECT_EQ(working->Panel->BlankOf(i) != nullptr, expected.IsBlank(i)) << trace.Entries()[i].step->name;
    }
    EXPECT_EQ(Counts(), expected.CountLine());
    // The formula stays: the blank is named by it, for the eye and a screen reader.
    const std::size_t sum3 = IndexOf("sum", "Node 3");
    EXPECT_EQ(working->Panel->BlankOf(sum3)->accessibleName().toStdString(),
              "sum (Node 3) = " + std::string(trace.Entries()[sum3].step->formula));
    EXPECT_TRUE(working->Panel->CheckNote->isVisible());
    EXPECT_NE(working->Panel->CheckNote->text().indexOf(QStringLiteral("a slip is marked once")), -1);

    // Only the outputs, then: three blanks, and the choice is kept.
    for (QCheckBox* box : working->Panel->GroupBoxes) {
        if (box->objectName() != QStringLiteral("Blank-outputs") && box->isChecked()) Click(box);
    }
    EXPECT_EQ(working->Panel->Groups(), std::set<BlankGroup>{BlankGroup::Outputs});
    EXPECT_EQ(Counts(), "0 right, 0 right from an earlier value, 0 wrong, 0 revealed, 6 open");
    EXPECT_EQ(working->Panel->BlankOf(sum3), nullptr);
    working->Panel->ToleranceBox->setCurrentIndex(
        working->Panel->ToleranceBox->findData(static_cast<int>(Tolerance::OnePercent)));
    tools.reset();  // a new start of the program
    form.reset();
    form = std::make_unique<TForm1>();
    tools = std::make_unique<ToolWindows>(*form);
    form->Working1->trigger();
    EXPECT_EQ(tools->Working()->Panel->Groups(), std::set<BlankGroup>{BlankGroup::Outputs});
    EXPECT_EQ(tools->Working()->Panel->ChosenTolerance(), Tolerance::OnePercent);
}

TEST_F(ExerciseWindow, MarksEachBlankAsItIsLeftAndSaysSoToAScreenReader) {
    const std::size_t output3 = IndexOf("Output3", "Node 3");
    Answer(output3, QString::fromStdString(FormatFieldNumber(Stored(output3))));
    EXPECT_EQ(MarkOf(output3), "✓ right");
    EXPECT_NE(working->Panel->MarkLabelOf(output3)->styleSheet().indexOf(QStringLiteral("color")), -1);
    // What a screen reader reads of the blank, its mark and the counts.
    const auto read = [](QWidget* widget, QAccessible::Text what) {
        return QAccessible::queryAccessibleInterface(widget)->text(what).toStdString();
    };
    EXPECT_EQ(read(working->Panel->BlankOf(output3), QAccessible::Description), "✓ right");
    EXPECT_EQ(read(working->Panel->MarkLabelOf(output3), QAccessible::Name), "✓ right");
    EXPECT_EQ(read(working->Panel->CountLabel, QAccessible::Name), Counts());
    EXPECT_EQ(Counts().substr(0, 16), "1 right, 0 right");
}

TEST_F(ExerciseWindow, AWrongValueIsNotYetWithNothingGivenAwayAndAHintIsAskedFor) {
    const std::size_t sum5 = IndexOf("sum", "Node 5");
    const TraceEntry& entry = form->LastTraced().trace.Entries()[sum5];
    Answer(sum5, QStringLiteral("0.75"));
    EXPECT_EQ(MarkOf(sum5), "✗ not yet");
    EXPECT_FALSE(working->Panel->BlankOf(sum5)->isReadOnly());  // open for another try
    QLabel* hint = working->Panel->HintOf(sum5);
    EXPECT_FALSE(hint->isVisibleTo(working));
    // Asked for, with the button: the formula with the student's values,
    // "?" for the outputs still open, and never their answers.
    Press(working->Panel->HintButtonOf(sum5));
    EXPECT_TRUE(hint->isVisibleTo(working));
    const std::string shown = hint->text().toStdString();
    EXPECT_EQ(shown, "Hint: " + working->Panel->Current()->Hint(sum5));
    EXPECT_NE(shown.find("?"), std::string::npos);
    const std::size_t output3 = IndexOf("Output3", "Node 3");
    EXPECT_EQ(shown.find(FormatFieldNumber(Stored(output3))), std::string::npos);
    EXPECT_NE(working->Panel->BlankOf(sum5)->accessibleDescription().toStdString().find(shown), std::string::npos);
    // and with the key, in a blank: with Output3 typed in, the hint has it.
    Answer(output3, QStringLiteral("0.7"));
    Click(working->Panel->BlankOf(sum5));
    QTest::keyClick(working->Panel->BlankOf(sum5), Qt::Key_F1);
    EXPECT_NE(hint->text().indexOf(QStringLiteral("= 0.7 ×")), -1) << hint->text().toStdString();

    const std::size_t output5 = IndexOf("Output5", "Node 5");
    Answer(output5, QStringLiteral("about a half"));
    EXPECT_EQ(MarkOf(output5), "not a number: read “about a half”");
    const Exercise::Counts counts = working->Panel->Current()->Count();
    EXPECT_EQ(counts.wrong, 2u);  // the words are no mistake
    EXPECT_EQ(counts.notANumber, 1u);

    Answer(sum5, QString::fromStdString(FormatFieldNumber(entry.value)));
    EXPECT_EQ(MarkOf(sum5), "✓ right");
}

// The textbook's formulas are wider than the window as it opens; the blanks
// and their marks must still be in sight, without scrolling sideways, and a
// blank shows the whole of a long value once its mark is beside it.
TEST_F(ExerciseWindow, EveryBlankAndItsMarkAreInSightAtTheOpeningSizeInEitherNotation) {
    auto* area = working->findChild<QScrollArea*>(QStringLiteral("ExerciseForm"));
    ASSERT_NE(area, nullptr);
    const std::size_t sum3 = IndexOf("sum", "Node 3");
    const QString longValue = QStringLiteral("-0.001144288");
    for (const TraceNotation notation : {TraceNotation::Listing, TraceNotation::Textbook}) {
        SCOPED_TRACE(notation == TraceNotation::Textbook ? "textbook" : "listing");
        working->SetNotation(notation);
        Answer(sum3, longValue);
        ASSERT_EQ(MarkOf(sum3).substr(0, 3), "✗");
        QApplication::processEvents();
        EXPECT_EQ(area->horizontalScrollBar()->maximum(), 0);
        const int seen = area->viewport()->width();
        const Trace& trace = form->LastTraced().trace;
        for (std::size_t i = 0; i < trace.Entries().size(); ++i) {
            QLineEdit* blank = working->Panel->BlankOf(i);
            if (blank == nullptr) continue;
            EXPECT_LE(blank->mapTo(area->viewport(), QPoint(blank->width(), 0)).x(), seen)
                << trace.Entries()[i].step->name;
        }
        QLabel* mark = working->Panel->MarkLabelOf(sum3);
        EXPECT_LE(mark->mapTo(area->viewport(), QPoint(mark->sizeHint().width(), 0)).x(), seen);
        EXPECT_GE(working->Panel->BlankOf(sum3)->width(),
                  working->Panel->BlankOf(sum3)->fontMetrics().horizontalAdvance(longValue));
    }
}

TEST_F(ExerciseWindow, ADecimalCommaIsReadWhereTheFieldsUseOne) {
    SetDecimalSeparator(U',');
    Click(form->Cycle);  // the form anew, its numbers with the comma
    const std::size_t output4 = IndexOf("Output4", "Node 4");
    std::string typed = FormatFieldNumber(Stored(output4), U',').substr(0, 6);  // four digits, a hand calculator's
    ASSERT_NE(typed.find(','), std::string::npos);
    Answer(output4, QString::fromStdString(typed));
    EXPECT_EQ(MarkOf(output4), "✓ right");
    // A blank holds one number, so "." reads as the separator too.
    std::replace(typed.begin(), typed.end(), ',', '.');
    Answer(output4, QString::fromStdString(typed));
    EXPECT_EQ(MarkOf(output4), "✓ right");
}

TEST_F(ExerciseWindow, RevealAndEveryAnswerLeaveTheRecordAndTheTraceAsTheyWere) {
    const NetworkState record = form->Record();
    const Trace trace = form->LastTraced().trace;
    const std::size_t output3 = IndexOf("Output3", "Node 3");
    Answer(output3, QStringLiteral("0.1"));
    Answer(IndexOf("Weight5", "Node 5"), QStringLiteral("12"));
    Click(working->Panel->RevealButton);
    EXPECT_EQ(MarkOf(output3), "revealed");  // a value not yet right is filled in too
    const std::size_t sum3 = IndexOf("sum", "Node 3");
    EXPECT_EQ(MarkOf(sum3), "revealed");
    EXPECT_EQ(working->Panel->BlankOf(sum3)->text().toStdString(), FormatFieldNumber(Stored(sum3)));
    EXPECT_TRUE(working->Panel->BlankOf(sum3)->isReadOnly());
    const Exercise::Counts counts = working->Panel->Current()->Count();
    EXPECT_EQ(counts.open, 0u);
    EXPECT_EQ(counts.wrong, 0u);
    EXPECT_NE(Counts().find("revealed"), std::string::npos);

    Click(working->ExerciseToggle);  // and back to the text
    EXPECT_TRUE(working->TraceView->isVisible());
    EXPECT_TRUE(SameBits(record, form->Record()));
    EXPECT_TRUE(SameStores(trace, form->LastTraced().trace));
    EXPECT_EQ(working->Text().toStdString(), TraceText({TracedCommand{NetworkCommand::Cycle, 0, &trace}}));
}

TEST_F(ExerciseWindow, ANewCommandMakesANewFormAndShowingItAgainKeepsTheAnswers) {
    const std::size_t output3 = IndexOf("Output3", "Node 3");
    Answer(output3, QStringLiteral("0.1"));
    working->close();
    form->Working1->trigger();
    EXPECT_EQ(working->Panel->BlankOf(output3)->text(), QStringLiteral("0.1"));
    EXPECT_EQ(MarkOf(output3).substr(0, 3), "✗");

    Click(form->Forward);
    EXPECT_TRUE(working->InExercise());
    EXPECT_EQ(working->Panel->BlankOf(output3)->text(), QString());
    const Exercise expected(form->LastTraced().trace, {AllGroups().begin(), AllGroups().end()},
                            Tolerance::TenthPercent);
    EXPECT_EQ(Counts(), expected.CountLine());
}

TEST_F(ExerciseWindow, SaveWorksheetWritesTheShownCommandsSheetWithTheChosenBlanks) {
    for (QCheckBox* box : working->Panel->GroupBoxes) {
        if (box->objectName() != QStringLiteral("Blank-outputs") && box->isChecked()) Click(box);
    }
    const QString file = settingsDir_.filePath(QStringLiteral("sheet.md"));
    working->SetWorksheetChooser([file](QWidget*) { return file; });
    working->SetKeyChooser([](QWidget*) { return QString(); });  // no key: Cancel
    // The page it must be: the cycle worked from the record before it.
    NetworkState before = form->Record();
    const WorksheetPage expected = PageOfTrace(NetworkCommand::Cycle, form->LastTraced().trace, form->Record());
    Click(working->SaveWorksheetButton);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const std::string content = saved.readAll().toStdString();
    EXPECT_EQ(content, WorksheetBytes({expected}, {{BlankGroup::Outputs}, false, TraceNotation::Listing, Rule::Korvel},
                                      WorksheetFormat::Markdown));
    EXPECT_NE(content.find("# Korvel worksheet: Cycle"), std::string::npos);
    EXPECT_TRUE(SameBits(before, form->Record()));

    // HTML for a name ending in .html, whatever its case.
    const QString html = settingsDir_.filePath(QStringLiteral("sheet.HTML"));
    working->SetWorksheetChooser([html](QWidget*) { return html; });
    Click(working->SaveWorksheetButton);
    QFile page(html);
    ASSERT_TRUE(page.open(QIODevice::ReadOnly));
    EXPECT_EQ(page.readAll().toStdString(),
              WorksheetBytes({expected}, {{BlankGroup::Outputs}, false}, WorksheetFormat::Html));

    // A PDF as well, through the same code.
    const QString pdf = settingsDir_.filePath(QStringLiteral("sheet.pdf"));
    const QString key = settingsDir_.filePath(QStringLiteral("key.pdf"));
    working->SetWorksheetChooser([pdf](QWidget*) { return pdf; });
    // The key is offered after the sheet, in a file of its own.
    int offered = 0;
    working->SetKeyChooser([key, &offered](QWidget*) {
        ++offered;
        return key;
    });
    Click(working->SaveWorksheetButton);
    EXPECT_EQ(offered, 1);
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.readAll().startsWith("%PDF-"));
    QFile keyFile(key);
    ASSERT_TRUE(keyFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(keyFile.readAll().startsWith("%PDF-"));
}

// The entry of the exercise's own chain that stores this, by name.
std::size_t LineOf(const Exercise& exercise, std::string_view name, std::string_view where = "") {
    const std::vector<TraceEntry>& e = exercise.Chain().Entries();
    for (std::size_t i = 0; i < e.size(); ++i) {
        if (e[i].step->name == name && (where.empty() || e[i].step->link == where || e[i].step->block == where)) {
            return i;
        }
    }
    ADD_FAILURE() << "no " << name;
    return 0;
}

// The teacher's path: the textbook's rule, the next Cycle on a row of the
// set worked from its givens on a copy of the record, a slip carried
// forward, a hint and an answer shown, and then the step done in the trainer.
TEST_F(ExerciseWindow, TheNextCycleIsWorkedOnACopyAndThenDoneInTheTrainerAsOneStep) {
    working->SetNotation(TraceNotation::Textbook);
    EXPECT_EQ(working->RuleBox->currentData().toInt(), static_cast<int>(Rule::Textbook));  // follows the notation
    ExercisePanel* panel = working->Panel;
    panel->TaskBox->setCurrentIndex(panel->TaskBox->findText(QStringLiteral("The next Cycle")));
    panel->RowBox->setCurrentIndex(panel->RowBox->findData(2));  // (0, 1) → 1
    const NetworkState before = form->Record();
    const Exercise* exercise = panel->Current();
    ASSERT_NE(exercise, nullptr);
    EXPECT_EQ(exercise->RuleOf(), Rule::Textbook);
    // The trainer is as it was: its fields show none of the answers.
    EXPECT_TRUE(SameBits(before, form->Record()));
    const std::string given = panel->GivenTable->text().toStdString();
    EXPECT_NE(given.find("Δw₅₃(t−1)"), std::string::npos);
    EXPECT_NE(given.find("OldDelta5"), std::string::npos);
    EXPECT_NE(given.find(FormatFieldNumber(before.Weight5)), std::string::npos);
    EXPECT_NE(panel->RuleLine->text().indexOf(QStringLiteral("textbook's rule")), -1);

    // A slip in δ₅ that the next blank carries forward.
    const std::size_t d5 = LineOf(*exercise, "OutError");
    const std::size_t dw53 = LineOf(*exercise, "delta", "Weight5");
    const std::size_t h3 = LineOf(*exercise, "Output3");
    const float rate = before.LearningRate, momentum = before.Momentum;
    const float out3 = exercise->Chain().Entries()[h3].value;
    Answer(h3, QString::fromStdString(FormatFieldNumber(out3)));
    Answer(d5, QStringLiteral("0.05"));
    EXPECT_EQ(MarkOf(d5), "✗ not yet");
    const double fromSlip = static_cast<double>(rate) * 0.05 * out3 + static_cast<double>(momentum) * before.OldDelta5;
    Answer(dw53, QString::number(fromSlip, 'g', 7));
    EXPECT_EQ(MarkOf(dw53), "✓ right, from your value of δ₅");
    // A hint, then an answer shown.
    const std::size_t w53 = LineOf(*exercise, "Weight5");
    Press(panel->HintButtonOf(w53));
    EXPECT_EQ(panel->HintOf(w53)->text().toStdString(),
              "Hint: w₅₃ = w₅₃ + Δw₅₃ = " + FormatFieldNumber(before.Weight5) + " + " +
                  FormatFieldNumber(static_cast<float>(QString::number(fromSlip, 'g', 7).toDouble())));
    const std::size_t d3 = LineOf(*exercise, "ErrorTop");
    Press(panel->ShowButtonOf(d3));
    EXPECT_EQ(MarkOf(d3), "revealed");
    EXPECT_TRUE(panel->BlankOf(d3)->isReadOnly());
    EXPECT_NE(Counts().find("1 right from an earlier value"), std::string::npos) << Counts();
    EXPECT_TRUE(SameBits(before, form->Record()));

    // Done in the trainer: one step, Korvel's values beside the student's.
    Click(panel->DoItButton);
    EXPECT_FALSE(SameBits(before, form->Record()));
    EXPECT_EQ(form->Record().Input2, 1.0f);  // the row chosen
    EXPECT_EQ(form->Undo1->text().remove(QLatin1Char('&')).toStdString().rfind("Undo Cycle", 0), 0u);
    EXPECT_FALSE(panel->DoItButton->isEnabled());
    EXPECT_EQ(panel->BlankOf(dw53)->text().toStdString(), QString::number(fromSlip, 'g', 7).toStdString());
    EXPECT_EQ(MarkOf(dw53), "✓ right, from your value of δ₅");
    QLabel* korvel = panel->KorvelValueOf(d3);
    ASSERT_TRUE(korvel->isVisibleTo(working));
    float korvelD3 = 0;
    for (const TraceEntry& e : form->LastTraced().trace.Entries()) {
        if (e.step->name == "ErrorTop") korvelD3 = e.value;
    }
    EXPECT_EQ(korvel->text().toStdString(), "Korvel's: " + FormatFieldNumber(korvelD3));
    form->Undo1->trigger();
    EXPECT_TRUE(SameBits(before, form->Record()));
}

// The rule, the tolerance and the groups change what is marked, not what
// was typed, nor where the form was scrolled to.
TEST_F(ExerciseWindow, AnotherRuleKeepsTheAnswersAndTheScrollAndMarksThemAgain) {
    ExercisePanel* panel = working->Panel;
    const std::size_t d3 = LineOf(*panel->Current(), "ErrorTop");
    const Trace& trace = form->LastTraced().trace;
    NetworkState start = PageOfTrace(NetworkCommand::Cycle, trace, form->Record()).start;
    Trace textbook;
    WorkCommand(StepRule::Textbook, NetworkCommand::Cycle, start, textbook);
    std::string textbookD3;
    for (const TraceEntry& e : textbook.Entries()) {
        if (e.step->name == "ErrorTop") textbookD3 = FormatFieldNumber(e.value);
    }
    Answer(d3, QString::fromStdString(textbookD3));
    EXPECT_EQ(MarkOf(d3), "✗ not yet");  // the textbook's δ₃ is not Korvel's
    QScrollBar* scroll = panel->FormArea->verticalScrollBar();
    const int at = scroll->value();
    ASSERT_GT(at, 0);
    working->RuleBox->setCurrentIndex(working->RuleBox->findData(static_cast<int>(Rule::Either)));
    EXPECT_EQ(scroll->value(), at);
    EXPECT_EQ(MarkOf(d3), "✓ right, by the textbook's rule");
    EXPECT_EQ(panel->BlankOf(d3)->text().toStdString(), textbookD3);
    // Chosen, the rule no longer follows the notation.
    working->SetNotation(TraceNotation::Textbook);
    EXPECT_EQ(working->RuleBox->currentData().toInt(), static_cast<int>(Rule::Either));
    const std::size_t again = LineOf(*panel->Current(), "ErrorTop");
    EXPECT_EQ(panel->BlankOf(again)->text().toStdString(), textbookD3);
    EXPECT_EQ(MarkOf(again), "✓ right, by the textbook's rule");
}

}  // namespace
}  // namespace korvel
