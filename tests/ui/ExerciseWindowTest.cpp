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

bool SameBits(const NetworkState& a, const NetworkState& b) {
    for (const NetworkField& f : kNetworkFields) {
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
        working = form->WorkingForm();
        ASSERT_NE(working, nullptr);
        Click(working->ExerciseToggle);
        ASSERT_TRUE(working->InExercise());
    }
    void TearDown() override {
        SetDecimalSeparator(U'.');
        ShownTrainer::TearDown();
    }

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
              "net input = " + std::string(trace.Entries()[sum3].step->formula));
    EXPECT_TRUE(working->Panel->CheckNote->isVisible());
    EXPECT_NE(working->Panel->CheckNote->text().indexOf(QStringLiteral("one slip is one mistake")), -1);

    // Only the outputs, then: three blanks, and the choice is kept.
    for (QCheckBox* box : working->Panel->GroupBoxes) {
        if (box->objectName() != QStringLiteral("Blank-outputs") && box->isChecked()) Click(box);
    }
    EXPECT_EQ(working->Panel->Groups(), std::set<BlankGroup>{BlankGroup::Outputs});
    EXPECT_EQ(Counts(), "0 right, 0 wrong, 3 open");
    EXPECT_EQ(working->Panel->BlankOf(sum3), nullptr);
    working->Panel->ToleranceBox->setCurrentIndex(
        working->Panel->ToleranceBox->findData(static_cast<int>(Tolerance::OnePercent)));
    form.reset();  // a new start of the program
    form = std::make_unique<TForm1>();
    form->Working1->trigger();
    EXPECT_EQ(form->WorkingForm()->Panel->Groups(), std::set<BlankGroup>{BlankGroup::Outputs});
    EXPECT_EQ(form->WorkingForm()->Panel->ChosenTolerance(), Tolerance::OnePercent);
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
    EXPECT_EQ(Counts().substr(0, 16), "1 right, 0 wrong");
}

TEST_F(ExerciseWindow, AWrongValueShowsTheFormulaWithItsValuesAndAWordIsNoMistake) {
    const std::size_t sum5 = IndexOf("sum", "Node 5");
    const TraceEntry& entry = form->LastTraced().trace.Entries()[sum5];
    EXPECT_FALSE(working->Panel->HintOf(sum5)->isVisibleTo(working));
    Answer(sum5, QStringLiteral("0.75"));
    EXPECT_EQ(MarkOf(sum5), "✗ 0.75 expected " + FormatFieldNumber(entry.value));
    QLabel* hint = working->Panel->HintOf(sum5);
    EXPECT_TRUE(hint->isVisibleTo(working));
    const std::string withValues = FormulaWithValues(entry, U'.');
    EXPECT_NE(hint->text().toStdString().find(withValues), std::string::npos) << hint->text().toStdString();
    EXPECT_NE(working->Panel->BlankOf(sum5)->accessibleDescription().toStdString().find(withValues), std::string::npos);

    const std::size_t output5 = IndexOf("Output5", "Node 5");
    Answer(output5, QStringLiteral("about a half"));
    EXPECT_EQ(MarkOf(output5), "not a number");
    const Exercise::Counts counts = working->Panel->Current()->Count();
    EXPECT_EQ(counts.wrong, 1u);  // the words are no second mistake
    EXPECT_EQ(counts.notANumber, 1u);

    // Put right, the hint goes.
    Answer(sum5, QString::fromStdString(FormatFieldNumber(entry.value)));
    EXPECT_EQ(MarkOf(sum5), "✓ right");
    EXPECT_FALSE(working->Panel->HintOf(sum5)->isVisibleTo(working));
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
    std::replace(typed.begin(), typed.end(), ',', '.');
    Answer(output4, QString::fromStdString(typed));
    EXPECT_EQ(MarkOf(output4), "not a number");
}

TEST_F(ExerciseWindow, RevealAndEveryAnswerLeaveTheRecordAndTheTraceAsTheyWere) {
    const NetworkState record = form->Record();
    const Trace trace = form->LastTraced().trace;
    const std::size_t output3 = IndexOf("Output3", "Node 3");
    Answer(output3, QStringLiteral("0.1"));
    Answer(IndexOf("Weight5", "Node 5"), QStringLiteral("12"));
    Click(working->Panel->RevealButton);
    EXPECT_EQ(MarkOf(output3).substr(0, 3), "✗");  // a wrong answer stays wrong
    const std::size_t sum3 = IndexOf("sum", "Node 3");
    EXPECT_EQ(MarkOf(sum3), "revealed " + FormatFieldNumber(Stored(sum3)));
    EXPECT_EQ(working->Panel->BlankOf(sum3)->text().toStdString(), FormatFieldNumber(Stored(sum3)));
    EXPECT_TRUE(working->Panel->BlankOf(sum3)->isReadOnly());
    const Exercise::Counts counts = working->Panel->Current()->Count();
    EXPECT_EQ(counts.open, 0u);
    EXPECT_EQ(counts.wrong, 2u);
    EXPECT_NE(Counts().find("revealed"), std::string::npos);

    Click(working->ExerciseToggle);  // and back to the text
    EXPECT_TRUE(working->TraceView->isVisible());
    EXPECT_TRUE(SameBits(record, form->Record()));
    EXPECT_TRUE(SameStores(trace, form->LastTraced().trace));
    EXPECT_EQ(working->Text().toStdString(), TraceText({TracedCommand{"cycle", 0, &trace}}));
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
    // The page it must be: the cycle worked from the record before it.
    NetworkState before = form->Record();
    const WorksheetPage expected = PageOfTrace("cycle", form->LastTraced().trace, form->Record());
    Click(working->SaveWorksheetButton);
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const std::string content = saved.readAll().toStdString();
    EXPECT_EQ(content, WorksheetBytes({expected}, {{BlankGroup::Outputs}, false, TraceNotation::Listing, std::nullopt}, WorksheetFormat::Markdown));
    EXPECT_NE(content.find("# Korvel worksheet: Cycle"), std::string::npos);
    EXPECT_TRUE(SameBits(before, form->Record()));

    // A PDF as well, through the same code.
    const QString pdf = settingsDir_.filePath(QStringLiteral("sheet.pdf"));
    working->SetWorksheetChooser([pdf](QWidget*) { return pdf; });
    Click(working->SaveWorksheetButton);
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.readAll().startsWith("%PDF-"));
}

}  // namespace
}  // namespace korvel
