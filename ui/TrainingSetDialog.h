#pragma once

#include <vector>

#include <QDialog>
#include <QString>

#include "engine/Training.h"

class QDialogButtonBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace korvel {

// Edits a training set of your own: 1 to 16 rows of Input 1, Input 2 and
// Expected Output, written and read as the trainer's fields write and read
// their numbers. OK accepts only rows that all hold finite singles.
class TrainingSetDialog : public QDialog {
    Q_OBJECT

public:
    explicit TrainingSetDialog(const std::vector<XorPattern>& rows, QWidget* parent = nullptr);

    // The rows as last accepted (or as given, before any OK).
    const std::vector<XorPattern>& Rows() const { return rows_; }

    // Reads every cell; on success stores the rows and returns an empty
    // text, otherwise returns what is wrong and selects the cell at fault.
    QString CheckRows();

    void accept() override;

    QTableWidget* Table = nullptr;
    QPushButton* AddRow = nullptr;
    QPushButton* RemoveRow = nullptr;
    QLabel* Problem = nullptr;
    QDialogButtonBox* Buttons = nullptr;

private:
    void AppendRow(const XorPattern& row);
    void UpdateButtons();

    std::vector<XorPattern> rows_;
};

}  // namespace korvel
