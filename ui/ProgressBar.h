#pragma once

#include <QProgressBar>

namespace korvel {

// A progress bar drawn flat: a sunken one-pixel border and a solid bar in the
// highlight colour, no text. The style's bar is drawn with antialiased
// rounded outlines and is many times dearer, and a training run repaints
// this bar at every report while it holds the thread.
class ProgressBar : public QProgressBar {
    Q_OBJECT

public:
    explicit ProgressBar(QWidget* parent = nullptr);

    // Sets the value and has it on screen before returning. QProgressBar
    // repaints by itself only for changes it deems large enough.
    void SetPosition(int value);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int paintedValue_ = -1;
};

}  // namespace korvel
