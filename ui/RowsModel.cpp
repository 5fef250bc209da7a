/*
 * Serves a table view with one line for each checked row and a closing sum line after them. Show
 * takes in a new set of rows, works out the error sum once and tells the view what changed; data
 * and headerData then answer from that stored state. The sum line has no entry in rows_: it is the
 * index equal to rows_.size(), which rowCount, headerData and data must agree on.
 */
#include "ui/RowsModel.h"

#include <cmath>

#include <QColor>
#include <QFont>

#include "text/Verdict.h"
#include "ui/DisplayText.h"

namespace korvel {

namespace {

// The wrong row's colour: the light orange of the negative links, which a
// reader with red-green colour blindness still tells from white; the text
// says it as well.
const QColor kWrongRow(0xFB, 0xE3, 0xB0);

// The order is the order on screen and must match the names below; kColumns, being last, is the
// number of columns.
enum Column { kInput1, kInput2, kExpected, kOutput, kThresholded, kSquaredError, kColumns };
const char* const kColumnNames[kColumns] = {"Input 1", "Input 2", "Expected", "Output", "Thresholded", "Squared error"};

}  // namespace

// A changed number of rows needs a full reset, announced before rows_ is replaced. With the same
// number, the view is only told to read the cells again, so it keeps its selection and scroll
// position during frequent updates.
void RowsModel::Show(std::vector<RowCheck> rows) {
    const bool reset = rows.size() != rows_.size();
    if (reset) beginResetModel();
    rows_ = std::move(rows);
    Wide sum = 0;  // wide; stored as a single below
    errorSumShown_ = true;
    for (const RowCheck& row : rows_) {
        // One row with an error hides the sum, since a total that lacks a term would mislead.
        if (!row.error.empty()) errorSumShown_ = false;
        sum += row.squaredError;
    }
    errorSum_ = ToSingle(sum);
    // Tested after the narrowing, because a sum that is finite when wide can be too large for a
    // single.
    if (!std::isfinite(errorSum_)) errorSumShown_ = false;
    if (reset) {
        endResetModel();
        return;
    }
    // The range takes in the sum line, so its last index is valid even with no rows.
    emit dataChanged(index(0, 0), index(rowCount() - 1, kColumns - 1));
}

// Counted afresh from rows_ at each call, so the sum line and outside callers can't disagree.
RowsVerdict RowsModel::Verdict() const {
    RowsVerdict verdict;
    verdict.Rows = rows_.size();
    for (const RowCheck& row : rows_) {
        if (!row.Right()) ++verdict.Wrong;
    }
    return verdict;
}

// Four rows give 5 lines: indices 0 to 3 are the rows and 4 is the sum. A valid parent gets 0
// because cells of a table have no children.
int RowsModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size()) + 1;
}

int RowsModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

QVariant RowsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    if (orientation == Qt::Horizontal) return QString::fromLatin1(kColumnNames[section]);
    // Row headers count from 1, and the line past the last row gets the sum sign.
    return section < static_cast<int>(rows_.size()) ? QString::number(section + 1) : QStringLiteral("Σ");
}

QVariant RowsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const auto r = static_cast<std::size_t>(index.row());
    // Must come before rows_[r] below, which would read past the end for the sum line.
    if (r == rows_.size()) {
        // The closing sum.
        if (role == Qt::DisplayRole) {
            switch (index.column()) {
                case kInput1:
                    return QStringLiteral("Sum");
                case kThresholded:
                    return Verdict().Wrong == 0 ? QStringLiteral("all right")
                                                : QStringLiteral("%1 wrong").arg(Verdict().Wrong);
                case kSquaredError:
                    return errorSumShown_ ? Number(errorSum_) : QStringLiteral("--");
                default:
                    return {};
            }
        }
        if (role == Qt::ToolTipRole && index.column() == kSquaredError) {
            // Not a report's error sum, which sums 101 samples of a run.
            return QStringLiteral("(t − o)² summed over one pass of the training set, one term a row");
        }
        if (role == Qt::FontRole) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    }
    const RowCheck& row = rows_[r];
    const bool failed = !row.error.empty();
    // Answered before the column is looked at, so the colour runs across the whole row.
    if (role == Qt::BackgroundRole) return row.Right() ? QVariant() : QVariant(kWrongRow);
    if (role == Qt::TextAlignmentRole) return QVariant(Qt::AlignRight | Qt::AlignVCenter);
    // Screen readers get the same text as the screen, including the mark on a wrong row.
    if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
    switch (index.column()) {
        case kInput1:
            return Number(row.row.Input1);
        case kInput2:
            return Number(row.row.Input2);
        case kExpected:
            return Number(row.row.ExpectedOutput);
        case kOutput:
            // A failed row has no output to show, so its message takes that cell, while the
            // threshold and squared error cells show dashes.
            return failed ? QString::fromStdString(row.error) : Number(row.output);
        case kThresholded: {
            const QString shown = failed ? QStringLiteral("--") : Text(ThresholdWord(row.got));
            return row.Right() ? shown : shown + QStringLiteral("  ✗ wrong");
        }
        case kSquaredError:
            return failed || !std::isfinite(row.squaredError) ? QStringLiteral("--") : Number(row.squaredError);
        default:
            return {};
    }
}

}  // namespace korvel
