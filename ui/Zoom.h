#pragma once

#include <QObject>
#include <QSize>

class QWidget;

namespace korvel {

// View > Zoom In, Zoom Out and Actual Size: one zoom for the program, from
// 100 % to 200 % in steps of 25, kept while it runs and never saved. The
// trainer and every tool window follow it.
class Zoom : public QObject {
    Q_OBJECT

public:
    static constexpr int kSmallest = 100;
    static constexpr int kLargest = 200;
    static constexpr int kStep = 25;

    static Zoom& Program();

    int Percent() const { return percent_; }
    double Factor() const { return percent_ / 100.0; }
    void SetPercent(int percent);
    void In() { SetPercent(percent_ + kStep); }
    void Out() { SetPercent(percent_ - kStep); }
    void ActualSize() { SetPercent(kSmallest); }

signals:
    void Changed();

private:
    int percent_ = kSmallest;
};

// A window laid out by hand, as the trainer's client area is: every control
// below `root` (inside group boxes too) takes its designed place and size
// times the factor, so the layout keeps its proportions and the controls
// their places relative to each other, and every font set on it or on the
// window grows alike. The designed values are taken the first time.
void ZoomPlacedControls(QWidget& window, QWidget& root, double factor);

// A window laid out by layouts, as the tool windows are: its fonts (its own
// and every one set below it) and its fields of a fixed width times the
// factor, and its size grown or shrunk from what it has by the change of the
// factor, within its screen and wholly on it. Its drawings ask for room by
// WindowZoom.
void ZoomLaidOutWindow(QWidget& window, double factor);

// The zoom the widget's window was last set to by ZoomLaidOutWindow; 1 for
// any other. A drawing asks for its designed size times this, so that its
// text grows as the window's does.
double WindowZoom(const QWidget& widget);

// Resizes a window to `size` within its screen's room and moves it wholly
// onto the screen: a window that grows with the zoom never runs off it.
void FitToScreen(QWidget& window, QSize size);

// A size times a zoom, to the nearest pixel.
QSize ZoomedSize(QSize size, double factor);

}  // namespace korvel
