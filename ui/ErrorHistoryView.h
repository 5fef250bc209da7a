#pragma once

#include <cstdint>
#include <vector>

#include <QString>
#include <QWidget>

namespace korvel {

// Under the Network window's drawing: the error sum of each report of the
// last training run, over the run's samples, with numbered axes and a line
// at the threshold below which a run counts as converged. A screen reader
// hears the same as one sentence (Summary()).
class ErrorHistoryView : public QWidget {
    Q_OBJECT

public:
    explicit ErrorHistoryView(QWidget* parent = nullptr);

    // The reports' error sums in order, the k-th at sample (k + 1) × 101 of
    // the run; none before the first run.
    void Show(std::vector<float> errorSums);
    const std::vector<float>& ErrorSums() const { return sums_; }
    // The highest value of the vertical axis: a round number at or above
    // the largest error sum (and the threshold), so the curve fills the plot.
    double Top() const;
    // "No training run yet." or "Error sum of 247 reports, from 25.1 at
    // sample 101 to 0.21 at sample 24,947; converged below 1."
    QString Summary() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<float> sums_;
};

}  // namespace korvel
