/*
 * Keeps the rows in two forms: text in an editable table, and the last accepted numbers in rows_.
 * The constructor fills the table from rows_, and the two row buttons then change the table alone.
 * OK leads to accept(), which has CheckRows parse the text back, and the dialog closes only if no
 * row or cell is at fault. A failed check leaves rows_ as it was. UpdateButtons has to follow a
 * change in the number of rows, because AppendRow does not call it.
 */
#include "ui/TrainingSetDialog.h"

#include <cmath>

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "engine/Errors.h"
#include "engine/TruthTables.h"
#include "text/FieldNumber.h"

namespace korvel {

namespace {

// The order is shared: AppendRow writes and CheckRows reads the three values by the same column
// index, and faults name the column from here.
const char* const kColumnNames[] = {"Input 1", "Input 2", "Expected Output"};

QString CellText(float value) { return QString::fromStdString(FormatFieldNumber(value)); }

}  // namespace

TrainingSetDialog::TrainingSetDialog(const std::vector<XorPattern>& rows, QWidget* parent)
    : QDialog(parent), rows_(rows) {
    setObjectName(QStringLiteral("TrainingSetDialog"));
    setWindowTitle(QStringLiteral("Custom Training Set"));

    auto* intro = new QLabel(QStringLiteral("The rows the training run draws from, 1 to %1 of them:")
                                 .arg(static_cast<int>(kMaxTrainingRows)),
                             this);

    Table = new QTableWidget(0, 3, this);
    Table->setObjectName(QStringLiteral("Table"));
    Table->setAccessibleName(QStringLiteral("Training rows"));
    QStringList headers;
    for (const char* name : kColumnNames) headers << QString::fromLatin1(name);
    Table->setHorizontalHeaderLabels(headers);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    Table->setTabKeyNavigation(true);
    intro->setBuddy(Table);
    // The buttons do not exist yet, so this relies on AppendRow touching only the table. A list
    // over the limit is loaded whole and refused later by CheckRows.
    for (const XorPattern& row : rows_) AppendRow(row);

    AddRow = new QPushButton(QStringLiteral("&Add Row"), this);
    AddRow->setObjectName(QStringLiteral("AddRow"));
    RemoveRow = new QPushButton(QStringLiteral("&Remove Row"), this);
    RemoveRow->setObjectName(QStringLiteral("RemoveRow"));
    connect(AddRow, &QPushButton::clicked, this, [this] {
        AppendRow(XorPattern{0.0f, 0.0f, 0.0f});
        Table->setCurrentCell(Table->rowCount() - 1, 0);
        UpdateButtons();
    });
    connect(RemoveRow, &QPushButton::clicked, this, [this] {
        const int current = Table->currentRow();
        // With no current cell currentRow() is -1 and the last row goes: of 4 rows, index 3. The
        // button is disabled on an empty table, so there is a row to remove.
        Table->removeRow(current >= 0 ? current : Table->rowCount() - 1);
        UpdateButtons();
    });

    Problem = new QLabel(this);
    Problem->setObjectName(QStringLiteral("Problem"));
    Problem->setWordWrap(true);
    Problem->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    Problem->setAccessibleName(QStringLiteral("Problem with the rows"));
    Problem->hide();

    Buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(Buttons, &QDialogButtonBox::accepted, this, &TrainingSetDialog::accept);
    connect(Buttons, &QDialogButtonBox::rejected, this, &TrainingSetDialog::reject);

    auto* rowButtons = new QHBoxLayout;
    rowButtons->addWidget(AddRow);
    rowButtons->addWidget(RemoveRow);
    rowButtons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(Table);
    layout->addLayout(rowButtons);
    layout->addWidget(Problem);
    layout->addWidget(Buttons);
    resize(420, 360);
    // Comes last because it needs both buttons and the loaded rows.
    UpdateButtons();
}

void TrainingSetDialog::AppendRow(const XorPattern& row) {
    const int r = Table->rowCount();
    Table->insertRow(r);
    const float values[] = {row.Input1, row.Input2, row.ExpectedOutput};
    // The table takes ownership of the items.
    for (int c = 0; c < 3; ++c) Table->setItem(r, c, new QTableWidgetItem(CellText(values[c])));
}

void TrainingSetDialog::UpdateButtons() {
    AddRow->setEnabled(static_cast<std::size_t>(Table->rowCount()) < kMaxTrainingRows);
    RemoveRow->setEnabled(Table->rowCount() > 0);
}

QString TrainingSetDialog::CheckRows() {
    const int count = Table->rowCount();
    if (count == 0) return QStringLiteral("A training set needs at least one row.");
    if (static_cast<std::size_t>(count) > kMaxTrainingRows)
        return QStringLiteral("A training set has at most %1 rows.").arg(static_cast<int>(kMaxTrainingRows));
    // Collected apart from rows_, so a fault in row 3 does not leave rows 1 and 2 half stored.
    std::vector<XorPattern> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int r = 0; r < count; ++r) {
        float values[3] = {};
        for (int c = 0; c < 3; ++c) {
            const QTableWidgetItem* item = Table->item(r, c);
            // A cell can lack an item; it is then read as empty text.
            const QString text = item != nullptr ? item->text() : QString();
            // Makes the faulty cell current and counts rows from 1: r = 1, c = 2 gives "Row 2,
            // Expected Output: ...". Name and reason go into one arg call, so a "%1" typed by the
            // user is not taken for a placeholder.
            const auto fault = [&](const QString& why) {
                Table->setCurrentCell(r, c);
                return QStringLiteral("Row %1, %2: %3.").arg(r + 1).arg(QString::fromLatin1(kColumnNames[c]), why);
            };
            double value = 0.0;
            try {
                value = ParseFieldNumber(text.toStdString());
            } catch (const Error& error) {
                return fault(QString::fromUtf8(error.what()));
            }
            // A double beyond the single range is no more a value of the
            // network than a word is: the fields refuse it the same way.
            const float single = static_cast<float>(value);
            // For example, 1e39 fits a double but turns infinite as a single, whose largest value
            // is about 3.4e38.
            if (!std::isfinite(single)) return fault(QStringLiteral("'%1' is beyond the range of a single").arg(text));
            values[c] = single;
        }
        rows.push_back(XorPattern{values[0], values[1], values[2]});
    }
    rows_ = std::move(rows);
    return QString();
}

void TrainingSetDialog::accept() {
    const QString problem = CheckRows();
    if (!problem.isEmpty()) {
        Problem->setText(problem);
        Problem->show();
        // After a cell fault, CheckRows has already made that cell current, so the keyboard lands
        // on it.
        Table->setFocus();
        return;
    }
    QDialog::accept();
}

}  // namespace korvel
