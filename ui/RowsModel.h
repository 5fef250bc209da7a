#pragma once

#include <vector>

#include <QAbstractTableModel>

#include "engine/RowCheck.h"

namespace korvel {

// The rows of the current training set as the network now outputs them, and
// the closing sum.
class RowsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;
    void Show(std::vector<RowCheck> rows);
    const std::vector<RowCheck>& Rows() const { return rows_; }
    RowsVerdict Verdict() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    std::vector<RowCheck> rows_;
    float errorSum_ = 0.0f;       // the squared errors added up wide, stored as a single
    bool errorSumShown_ = false;  // false when a row raised or the sum is beyond a single
};

}  // namespace korvel
