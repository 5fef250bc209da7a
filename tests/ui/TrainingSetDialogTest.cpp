// The custom training set's dialog: what it accepts, and what it refuses
// before it closes.
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/TruthTables.h"
#include "text/FieldNumber.h"
#include "ui/TrainingSetDialog.h"

namespace korvel {
namespace {

// The tests build a dialog from literal rows or the XOR table, change cells and press buttons
// through its public members, and call accept() directly, so no window is shown. Outcomes are read
// from result(), Rows() and the Problem label. Cell text and Rows() are separate: edits reach
// Rows() only when accept() succeeds, and a refusal leaves the rows given to the constructor.
std::vector<XorPattern> Xor() {
    const TruthTable* table = FindTruthTable("xor");
    return {table->rows.begin(), table->rows.end()};
}

// Row and column count from 0, and the cell must already hold an item, since QTableWidget::item()
// returns null where there is none.
void SetCell(TrainingSetDialog& dialog, int row, int column, const char* text) {
    dialog.Table->item(row, column)->setText(QString::fromUtf8(text));
}

TEST(TrainingSetDialog, ShowsTheRowsItIsGivenInTheFieldsText) {
    TrainingSetDialog dialog({{0.0f, 1.0f, 0.25f}, {1.0f, 0.5f, 1.0f}});
    ASSERT_EQ(dialog.Table->rowCount(), 2);
    EXPECT_EQ(dialog.Table->item(0, 2)->text().toStdString(), FormatFieldNumber(0.25f));
    EXPECT_EQ(dialog.Table->item(1, 1)->text().toStdString(), FormatFieldNumber(0.5f));
}

TEST(TrainingSetDialog, AcceptsGoodRowsExactly) {
    TrainingSetDialog dialog(Xor());
    SetCell(dialog, 3, 2, "0.75");
    SetCell(dialog, 0, 0, "-2.5e-3");
    dialog.AddRow->click();
    // The added row has index 4, after the four XOR rows. Its Input 1 is left untouched and must
    // read as 0, so a new row cannot start with empty text there, which accept() refuses.
    SetCell(dialog, 4, 1, "1");
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_EQ(dialog.Rows().size(), 5u);
    EXPECT_EQ(dialog.Rows()[3].ExpectedOutput, 0.75f);
    EXPECT_EQ(dialog.Rows()[0].Input1, -2.5e-3f);
    EXPECT_EQ(dialog.Rows()[4].Input2, 1.0f);
    EXPECT_EQ(dialog.Rows()[4].Input1, 0.0f);
    EXPECT_TRUE(dialog.Problem->isHidden());
}

// The position counts from 0 while the message counts rows from 1: row 1, column 0 is reported as
// "Row 2, Input 1".
struct BadCell {
    const char* name;
    int row, column;
    const char* text;
    const char* problem;
};

class RefusesABadCell : public ::testing::TestWithParam<BadCell> {};

// CTest names the cases by this, so each can be rerun by name.
void PrintTo(const BadCell& c, std::ostream* out) { *out << c.name; }

TEST_P(RefusesABadCell, StaysOpenNamesTheCellAndKeepsTheOldRows) {
    const BadCell& c = GetParam();
    TrainingSetDialog dialog(Xor());
    SetCell(dialog, c.row, c.column, c.text);
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Problem->text().toStdString(), c.problem);
    // isVisible() would be false either way, because the dialog is never shown; isHidden() reads
    // the label's own state.
    EXPECT_FALSE(dialog.Problem->isHidden());
    EXPECT_EQ(dialog.Table->currentRow(), c.row);
    EXPECT_EQ(dialog.Table->currentColumn(), c.column);
    ASSERT_EQ(dialog.Rows().size(), 4u);
    EXPECT_EQ(dialog.Rows()[1].ExpectedOutput, 1.0f);
}

// 1e39 fits a double but exceeds the largest float, about 3.4e38, so it gets the range message;
// 1e400 exceeds a double too and gets the overflow message.
INSTANTIATE_TEST_SUITE_P(
    Cells, RefusesABadCell,
    ::testing::Values(BadCell{"Word", 1, 0, "abc", "Row 2, Input 1: 'abc' is not a valid floating point value."},
                      BadCell{"Empty", 2, 1, "", "Row 3, Input 2: '' is not a valid floating point value."},
                      BadCell{"BeyondTheSingleRange", 3, 2, "1e39",
                              "Row 4, Expected Output: '1e39' is beyond the range of a single."},
                      BadCell{"BeyondTheDoubleRange", 0, 2, "1e400",
                              "Row 1, Expected Output: Floating point overflow."},
                      BadCell{"CommaWhereThePointIsTheSeparator", 0, 0, "0,5",
                              "Row 1, Input 1: '0,5' is not a valid floating point value."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TrainingSetDialog, RefusesAnEmptySet) {
    TrainingSetDialog dialog({{1.0f, 1.0f, 1.0f}});
    dialog.RemoveRow->click();
    EXPECT_EQ(dialog.Table->rowCount(), 0);
    EXPECT_FALSE(dialog.RemoveRow->isEnabled());
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Problem->text().toStdString(), "A training set needs at least one row.");
    EXPECT_EQ(dialog.Rows().size(), 1u);
}

TEST(TrainingSetDialog, StopsAddingAtSixteenRows) {
    // The loop below ends only when AddRow disables itself at the limit. The added rows are
    // accepted with their initial text.
    TrainingSetDialog dialog(Xor());
    while (dialog.AddRow->isEnabled()) dialog.AddRow->click();
    EXPECT_EQ(dialog.Table->rowCount(), static_cast<int>(kMaxTrainingRows));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.Rows().size(), kMaxTrainingRows);
}

}  // namespace
}  // namespace korvel
