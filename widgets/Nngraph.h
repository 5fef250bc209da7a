#pragma once

#include <QFont>
#include <QImage>
#include <QString>
#include <QWidget>

namespace korvel {

// Plots the decision lines A*x + B*y + C = 0 of the two hidden nodes over the
// unit square of inputs: line 1 red, line 2 yellow, over green axes and labels
// on black. Everything is drawn into an off-screen image when a property is
// set; painting only copies that image, so uncovering the control is free.
class TNNGraph : public QWidget {
    Q_OBJECT

public:
    explicit TNNGraph(QWidget* parent = nullptr);

    QString YAxisLabel() const { return yAxisLabel_; }
    void SetYAxisLabel(const QString& label);
    QString XAxisLabel() const { return xAxisLabel_; }
    void SetXAxisLabel(const QString& label);

    float Line1A() const { return line1A_; }
    void SetLine1A(float value);
    float Line1B() const { return line1B_; }
    void SetLine1B(float value);
    float Line1C() const { return line1C_; }
    void SetLine1C(float value);
    float Line2A() const { return line2A_; }
    void SetLine2A(float value);
    float Line2B() const { return line2B_; }
    void SetLine2B(float value);
    float Line2C() const { return line2C_; }
    void SetLine2C(float value);

    const QImage& Image() const { return image_; }

    // Renders into the image at the control's current size, then repaints at
    // once: during a training run the event loop is not running, so a queued
    // update would never show.
    void Initialize();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // A label's text cell as drawn: black, with the glyphs in green. The cell
    // does not depend on what lies beneath it, so it is drawn once per text,
    // font and resolution and then copied at every render.
    struct LabelCell {
        QString text;
        QFont font;
        int dpiX = 0;
        int dpiY = 0;
        QImage pixels;
    };

    void Render();
    const QImage& Cell(LabelCell& cell, const QString& text, const QFont& font);
    void CopyCell(const QImage& cell, int x, int y);
    void DrawDecisionLine(QRgb colour, float a, float b, float c);

    QString yAxisLabel_;
    QString xAxisLabel_;
    float line1A_ = 0;
    float line1B_ = 0;
    float line1C_ = 0;
    float line2A_ = 0;
    float line2B_ = 0;
    float line2C_ = 0;
    QImage image_;
    LabelCell yCell_;
    LabelCell xCell_;
};

}  // namespace korvel
