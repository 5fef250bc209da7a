#pragma once

#include <QColor>
#include <QImage>
#include <QWidget>

#include <array>
#include <cstdint>
#include <vector>

namespace korvel {

// A scrolling strip chart. Points are added to the current step with
// DataPoint; Update completes the step, scrolls the picture one step to the
// left and draws the completed step at the right edge. The vertical scale
// follows the largest value still in the history. Everything is drawn into an
// off-screen image; painting only copies it.
class TPerformanceGraph : public QWidget {
    Q_OBJECT

public:
    explicit TPerformanceGraph(QWidget* parent = nullptr);

    int GridSize() const { return gridSize_; }
    void SetGridSize(int value);
    int StepSize() const { return stepSize_; }
    void SetStepSize(int value);
    int Gradient() const { return gradient_; }
    void SetGradient(int value);
    int Scale() const { return scale_; }
    void SetScale(int value);

    // Adds a point to the current step; throws ERangeError when the step
    // already holds its 16 points.
    void DataPoint(QColor color, std::int32_t value);
    // Completes the current step and repaints at once, so the chart moves
    // even while a long computation holds the thread.
    void Update();

    const QImage& Image() const { return image_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    static constexpr int kMaxPointsPerStep = 16;

    struct Step {
        int count = 0;
        std::array<QRgb, kMaxPointsPerStep> colours{};
        std::array<std::int32_t, kMaxPointsPerStep> values{};
    };

    int EffectiveStep() const;
    const Step& StepAt(int age) const;
    bool FitHistoryAndImage();
    int ComputeScale() const;
    std::int64_t Row(std::int32_t value) const;
    void Rebuild();
    void ScrollOneStep();
    void DrawGrid(int firstColumn, int lastColumn);
    void DrawStep(int age);

    int gridSize_ = 15;
    int stepSize_ = 3;
    int gradient_ = 0;
    int scale_ = 1000;
    // Columns x with (x + phase_) a multiple of the grid size carry a
    // vertical grid line; the phase moves by one step at every Update, so the
    // lines travel left with the picture.
    int phase_ = 0;
    // Ring of steps: the current one at current_, older ones before it.
    std::vector<Step> steps_;
    int current_ = 0;
    QImage image_;
};

}  // namespace korvel
