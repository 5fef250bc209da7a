#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QWidget>

#include "engine/RowCheck.h"
#include "picture/NetworkParts.h"
#include "picture/NetworkPicture.h"

class QLabel;
class QTableView;

namespace korvel {

class TrainerFace;

// One link or node of the drawing as a control of its own: it stands over
// its label or node, takes the keyboard focus in the Tab order, and tells
// assistive tools its name ("Weight1") and value ("0.6038"). The drawing
// paints it; the pointer goes through it to the drawing.
class NetworkItem : public QWidget {
    Q_OBJECT

public:
    NetworkItem(PictureItem item, QWidget* parent);
    PictureItem Item() const { return item_; }
    // The accessible value: the field text of the weight, or of the node's output.
    QString Value() const { return value_; }
    void SetValue(const QString& value);

signals:
    void Activated(PictureItem item);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    PictureItem item_;
    QString value_;
};

// The drawing: the trainer's record as the picture library draws it, scaled
// into the control, with one NetworkItem over each link label and node.
class NetworkView : public QWidget {
    Q_OBJECT

public:
    explicit NetworkView(QWidget* parent = nullptr);

    void Show(const NetworkState& net, const TraceFacts* facts, const std::array<std::optional<float>, 3>& errors);
    const std::array<NetworkItem*, kLinkCount>& Links() const { return links_; }
    const std::array<NetworkItem*, kNodeCount>& Nodes() const { return nodes_; }
    // The hover text of a link or node: its full name and, for a link, its last change.
    QString HoverText(PictureItem item) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void Activated(PictureItem item);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void PlaceItems();
    NetworkPicture Picture() const;

    NetworkState net_;
    TraceFacts facts_;
    bool hasFacts_ = false;
    PictureExtras extras_;
    std::array<NetworkItem*, kLinkCount> links_{};
    std::array<NetworkItem*, kNodeCount> nodes_{};
};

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
    float errorSum_ = 0.0f;  // the squared errors added up wide, stored as a single
    bool errorSumShown_ = false;  // false when a row raised or the sum is beyond a single
};

// View > Network: the network drawn, the verdict on what it has learned, and
// the rows of the training set with what the network outputs for each. A
// tool window like the Working window: it follows every change of the
// record, also during a training run (when no event loop runs, so it paints
// itself at once); closing it only hides it, and it comes back where it was.
// It only reads the trainer, through the trainer's public face.
class NetworkWindow : public QWidget {
    Q_OBJECT

public:
    explicit NetworkWindow(TrainerFace& trainer);

    // Shows the window and gives it the focus; the first time beside the
    // trainer, afterwards where it was left.
    void Open();

    // What the verdict line says.
    QString VerdictText() const;

    // The shortest time between two pictures painted at once during a
    // training run, a 60 Hz screen's frame; tests set 0 to see every one
    // (and then every report is painted, however long a picture takes).
    void SetFrameInterval(qint64 milliseconds) { frameMs_ = milliseconds; }

    NetworkView* View = nullptr;
    QLabel* Verdict = nullptr;
    QTableView* Rows = nullptr;
    RowsModel* RowsData = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Refresh();
    void TraceChanged();
    void FitRows();
    void PlaceBesideTrainer();

    TrainerFace& trainer_;
    // The last BackProp's error terms and each link's last change, read when
    // a command was traced; error terms go at the next change of the record
    // that no trace explains.
    TraceFacts facts_;
    bool errorsCurrent_ = false;
    bool placed_ = false;
    QElapsedTimer painted_;  // since the last picture was painted at once
    qint64 frameMs_ = 16;
    qint64 paintNs_ = 0;  // how long the last picture painted at once took
};

}  // namespace korvel
