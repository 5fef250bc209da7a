#pragma once

#include <vector>

#include <QPointF>
#include <QString>
#include <QWidget>

#include "engine/Network.h"
#include "engine/Training.h"
#include "picture/InputSquare.h"

namespace korvel {

// What the network says at an input pair: "Input 1 = 0.25, Input 2 = 0.75:
// Output 5 = 0.9301 ("1"), Output3 = …, Output4 = …", or that the pass raises.
QString InputSquareReading(const NetworkState& net, QPointF input);

// The Network window's map of the input square: the output node and the two
// hidden nodes at every input pair, as the picture library draws them. The
// cells are worked out when the map is next painted, so a training run's
// reports cost them no more often than the window paints. The pointer reads
// the input pair and the outputs there; with the keyboard focus, the arrow
// keys move a point over the square (Shift for small steps), whose reading
// is the map's accessible value.
class InputSquareView : public QWidget {
    Q_OBJECT

public:
    explicit InputSquareView(QWidget* parent = nullptr);

    void Show(const NetworkState& net, std::vector<XorPattern> rows);
    QString ReadingAt(QPointF input) const { return InputSquareReading(net_, input); }
    // The point the keyboard moves, and its reading.
    QPointF KeyboardPoint() const { return point_; }
    QString KeyboardReading() const { return ReadingAt(point_); }
    // The cells last worked out, for a reader of the picture; empty until painted.
    const InputSquare& Square() const { return square_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void ReadingChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    InputSquarePicture Picture() const;
    void MovePoint(QPointF to);

    NetworkState net_;
    std::vector<XorPattern> rows_;
    InputSquare square_;
    bool stale_ = true;
    QPointF point_{0.5, 0.5};
};

}  // namespace korvel
