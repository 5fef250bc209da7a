#include "widgets/PerformanceGraph.h"

#include "engine/Errors.h"
#include "widgets/RasterLine.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

namespace korvel {

namespace {

constexpr QRgb kBackground = qRgb(0, 0, 0);
constexpr QRgb kGridColour = qRgb(0, 128, 0);

// The largest multiple of 100 a 32-bit scale can hold.
constexpr std::int64_t kLargestScale = 2147483600;

}  // namespace

// Geometry of the picture, for a step width s and an image W x H:
// - The step of age k (1 = the newest completed step, 0 = the one still
//   collecting points) owns the band of columns W - s*k .. W - s*k + s - 1.
// - A value v stands at height trunc(H * (v / Scale)) above the bottom edge,
//   and height h is row H - 1 - h: height 0 is the bottom row, and a value
//   equal to the scale lies just above the top row.
// - A point's vertex is the rightmost column of its band. Its line runs from
//   its own vertex back to the vertex of the previous step (one column left of
//   the band) and covers both. The previous vertex is often that step's own
//   already, but not where the previous step had no point to draw: then the
//   line starts on the bottom row, and that pixel is this line's. A line thus
//   touches the column left of its band, which holds the previous step,
//   already drawn; it never reaches to the right, so a newly completed step
//   is finished as soon as it is drawn.
// Drawing the steps from the oldest to the newest after the grid therefore
// gives the same pixels as scrolling in one step at a time.

TPerformanceGraph::TPerformanceGraph(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    FitHistoryAndImage();
    Rebuild();
}

void TPerformanceGraph::SetGridSize(int value) {
    gridSize_ = value;
    if (gridSize_ > 0) {
        phase_ %= gridSize_;
    }
    FitHistoryAndImage();
    Rebuild();
    repaint();
}

void TPerformanceGraph::SetStepSize(int value) {
    stepSize_ = value;
    FitHistoryAndImage();
    Rebuild();
    repaint();
}

void TPerformanceGraph::SetGradient(int value) { gradient_ = value; }

void TPerformanceGraph::SetScale(int value) {
    scale_ = value;
    FitHistoryAndImage();
    Rebuild();
    repaint();
}

void TPerformanceGraph::DataPoint(QColor color, std::int32_t value) {
    Step& step = steps_[current_];
    if (step.count == kMaxPointsPerStep) {
        throw ERangeError();
    }
    step.colours[step.count] = color.rgb();
    step.values[step.count] = value;
    ++step.count;
}

void TPerformanceGraph::Update() {
    const bool refitted = FitHistoryAndImage();
    // The oldest slot becomes the new current step, so the history that sets
    // the scale is the step just completed and the older ones still kept.
    current_ = (current_ + 1) % static_cast<int>(steps_.size());
    steps_[current_].count = 0;
    if (gridSize_ > 0) {
        phase_ = (phase_ + EffectiveStep()) % gridSize_;
    }
    if (!refitted) {
        ScrollOneStep();
    }
    const int scale = ComputeScale();
    if (refitted || scale != scale_) {
        scale_ = scale;
        Rebuild();
    } else {
        DrawStep(1);
    }
    repaint();
}

void TPerformanceGraph::paintEvent(QPaintEvent*) {
    if (FitHistoryAndImage()) {
        Rebuild();
    }
    if (image_.isNull()) {
        return;
    }
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, image_);
}

int TPerformanceGraph::EffectiveStep() const { return std::max(1, stepSize_); }

const TPerformanceGraph::Step& TPerformanceGraph::StepAt(int age) const {
    const int size = static_cast<int>(steps_.size());
    return steps_[((current_ - age) % size + size) % size];
}

bool TPerformanceGraph::FitHistoryAndImage() {
    bool changed = false;
    // The history holds (width div step) + 2 steps, the current one included:
    // enough for every band that shows a column, plus the step before the
    // leftmost one, from which its line starts. One slot more is reserved for
    // the step that Update is about to begin.
    const std::size_t slotCount = static_cast<std::size_t>(std::max(0, width()) / EffectiveStep() + 3);
    if (steps_.size() != slotCount) {
        std::vector<Step> resized(slotCount);
        if (!steps_.empty()) {
            const int kept = static_cast<int>(std::min(slotCount, steps_.size()));
            for (int age = 0; age < kept; ++age) {
                resized[(slotCount - age) % slotCount] = StepAt(age);
            }
        }
        steps_ = std::move(resized);
        current_ = 0;
        changed = true;
    }
    if (image_.size() != size()) {
        image_ = width() > 0 && height() > 0 ? QImage(width(), height(), QImage::Format_RGB32) : QImage();
        changed = true;
    }
    return changed;
}

int TPerformanceGraph::ComputeScale() const {
    // Negative values never turn the chart upside down: the scale starts at 0.
    std::int64_t largest = 0;
    for (const Step& step : steps_) {
        for (int i = 0; i < step.count; ++i) {
            largest = std::max<std::int64_t>(largest, step.values[i]);
        }
    }
    const std::int64_t rounded = (largest + 99) / 100 * 100;
    return static_cast<int>(std::min(rounded, kLargestScale));
}

std::int64_t TPerformanceGraph::Row(std::int32_t value) const {
    const int h = image_.height();
    // wide quotient, truncated toward zero
    const long double height = h * (static_cast<long double>(value) / scale_);
    return h - 1 - static_cast<std::int64_t>(height);
}

void TPerformanceGraph::Rebuild() {
    if (image_.isNull()) {
        return;
    }
    DrawGrid(0, image_.width() - 1);
    const int s = EffectiveStep();
    const int lastVisible = std::min(static_cast<int>(steps_.size()) - 2, (image_.width() + s - 1) / s);
    for (int age = lastVisible; age >= 1; --age) {
        DrawStep(age);
    }
}

void TPerformanceGraph::ScrollOneStep() {
    if (image_.isNull()) {
        return;
    }
    const int w = image_.width();
    const int s = EffectiveStep();
    if (s < w) {
        for (int y = 0; y < image_.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y));
            std::memmove(row, row + s, static_cast<std::size_t>(w - s) * sizeof(QRgb));
        }
    }
    DrawGrid(std::max(0, w - s), w - 1);
}

void TPerformanceGraph::DrawGrid(int firstColumn, int lastColumn) {
    const int count = lastColumn - firstColumn + 1;
    if (count <= 0) {
        return;
    }
    // One row pattern for the rows between the horizontal lines: black with
    // the vertical lines that fall into these columns.
    std::vector<QRgb> pattern(static_cast<std::size_t>(count), kBackground);
    if (gridSize_ > 0) {
        for (int x = firstColumn; x <= lastColumn; ++x) {
            if ((x + phase_) % gridSize_ == 0) {
                pattern[static_cast<std::size_t>(x - firstColumn)] = kGridColour;
            }
        }
    }
    for (int y = 0; y < image_.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(image_.scanLine(y)) + firstColumn;
        if (gridSize_ > 0 && y % gridSize_ == 0) {
            std::fill(row, row + count, kGridColour);
        } else {
            std::copy(pattern.begin(), pattern.end(), row);
        }
    }
}

void TPerformanceGraph::DrawStep(int age) {
    if (scale_ == 0 || image_.isNull()) {
        return;
    }
    const Step& step = StepAt(age);
    const Step& before = StepAt(age + 1);
    const int s = EffectiveStep();
    const std::int64_t own = image_.width() - std::int64_t(s) * age + s - 1;
    const std::int64_t previous = own - s;
    for (int i = 0; i < step.count; ++i) {
        if (step.values[i] == 0) {
            continue;
        }
        std::int32_t startValue = 0;
        for (int j = 0; j < before.count; ++j) {
            if (before.colours[j] == step.colours[i]) {
                startValue = before.values[j];
                break;
            }
        }
        RasterLine(image_, step.colours[i], own, Row(step.values[i]), previous, Row(startValue), LineEnd::Closed);
    }
}

}  // namespace korvel
