#pragma once

#include <QWidget>

namespace korvel {

enum class ShapeKind {
    Circle,   // diameter is the smaller side, centred in the bounds
    Ellipse,  // fills the bounds
};

// A white shape with a black one-pixel outline. It reports mouse presses
// and releases of any button; Qt hands the release to the widget that took
// the press, so a release always arrives, wherever the pointer is by then.
class TShape : public QWidget {
    Q_OBJECT

public:
    explicit TShape(ShapeKind kind, QWidget* parent = nullptr);

    ShapeKind Kind() const { return kind_; }

signals:
    void MouseDown();
    void MouseUp();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    ShapeKind kind_;
};

}  // namespace korvel
