#pragma once

#include <QElapsedTimer>
#include <QWidget>

#include "ui/ToolWindowBase.h"

#include "picture/NetworkParts.h"

class QHBoxLayout;
class QLabel;
class QScrollArea;
class QTableView;

namespace korvel {

class ErrorHistoryView;
class InputSquareView;
class NetworkView;
class RowsModel;
class TrainerFace;

// View > Network: the network drawn, the verdict on what it has learned, and
// the rows of the training set with what the network outputs for each. A
// tool window like the Working window: it follows every change of the
// record, also during a training run (when no event loop runs, so it paints
// itself at once); closing it only hides it, and it comes back where it was.
// It only reads the trainer, through the trainer's public face.
class NetworkWindow : public ToolWindowBase {
    Q_OBJECT

public:
    explicit NetworkWindow(TrainerFace& trainer);

    // What the verdict line says.
    QString VerdictText() const;

    // The shortest time between two pictures painted at once during a
    // training run, a 60 Hz screen's frame; tests set 0 to see every one
    // (and then every report is painted, however long a picture takes).
    void SetFrameInterval(qint64 milliseconds) { frameMs_ = milliseconds; }

    // The drawing at its least size for the zoom, the verdict and the rows.
    QSize ReadableSize() override;
    // Never so narrow that the drawing is drawn at less than three quarters
    // of its least readable size: the size a first place cuts it to.
    QSize minimumSizeHint() const override;

    NetworkView* View = nullptr;
    InputSquareView* Map = nullptr;
    ErrorHistoryView* History = nullptr;
    QLabel* Verdict = nullptr;
    QTableView* Rows = nullptr;
    RowsModel* RowsData = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Refresh();
    void TraceChanged();
    // The table's rows and columns sized for its font, and the table as
    // tall as its rows.
    void FitRows();

    QScrollArea* scroller_ = nullptr;  // the whole content, below its least size
    QWidget* content_ = nullptr;
    QHBoxLayout* under_ = nullptr;  // the maps under the rows

    // The last BackProp's error terms and each link's last change, read when
    // a command was traced; error terms go at the next change of the record
    // that no trace explains.
    TraceFacts facts_;
    bool errorsCurrent_ = false;
    QElapsedTimer painted_;  // since the last picture was painted at once
    qint64 frameMs_ = 16;
    qint64 paintNs_ = 0;  // how long the last picture painted at once took
};

}  // namespace korvel
