#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include <QImage>
#include <QWidget>

#include "survey/CellSummary.h"
#include "survey/SurveyMapData.h"
#include "surveymap/SurveyMapLayout.h"

namespace korvel {

// The map of a survey as a control: the picture the survey library draws,
// shrunk to the room it has (down to a least scale, below which the window
// scrolls), a frame around the chosen cell, the trainer's setting ringed,
// the pointer's cell reported as it moves, and the arrow keys moving the
// choice. While the runs come in, only the cells that changed are drawn
// again.
class SurveyMapView : public QWidget {
    Q_OBJECT

public:
    using Cell = std::pair<std::size_t, std::size_t>;  // (up, across): (rate, momentum) on the default axes

    // The least scale the map is drawn at before the window scrolls instead.
    static constexpr double kLeastScale = 0.6;

    explicit SurveyMapView(QWidget* parent = nullptr);

    // A new map: laid out and drawn whole. Clear() shows none.
    void Show(SurveyMapData data);
    void Clear();
    bool HasMap() const { return !image_.isNull(); }
    const SurveyMapData& Data() const { return data_; }
    // New summaries for some cells: only those are drawn again, unless the
    // legend changes with them (the first raised run, the last cell run).
    void UpdateCells(std::span<const std::pair<Cell, CellSummary>> changed);
    void SetKind(MapKind kind, std::string title);
    // The point to ring, (across, up); drawn where it falls inside the grid.
    void SetMark(std::optional<std::pair<double, double>> mark);

    std::optional<Cell> Selected() const { return selected_; }
    void Select(std::optional<Cell> cell);
    std::optional<Cell> Hovered() const { return hovered_; }
    // Where a cell, the legend, the ring stand on the control.
    QRect CellRect(Cell cell) const;
    QRect LegendRect() const;
    std::optional<QPoint> MarkCentre() const;
    double Scale() const;
    // The picture as drawn, without the ring and the choice's frame.
    const QImage& Picture() const { return image_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void SelectionChanged();
    void HoverChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // What the legend shows beyond its scale; when it changes the map is laid out anew.
    struct LegendMarks {
        bool raised = false;
        bool notRun = false;
        bool ring = false;
        bool operator==(const LegendMarks&) const = default;
    };
    LegendMarks Marks() const;
    void LayOut();  // a new layout and the whole picture
    QPointF Offset() const;
    QRect ToControl(const QRect& inImage) const;
    std::optional<Cell> CellAt(QPoint point) const;

    SurveyMapData data_;
    std::unique_ptr<SurveyMapLayout> layout_;
    QImage image_;
    LegendMarks marks_;
    std::size_t raisedCells_ = 0;  // cells with a raised run
    std::size_t notRunCells_ = 0;  // cells with no finished run
    std::optional<Cell> selected_;
    std::optional<Cell> hovered_;
};

}  // namespace korvel
