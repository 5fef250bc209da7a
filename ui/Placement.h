#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace korvel {

// Where a tool window first opens, given its outer size and the trainer's
// outer rectangle on a screen's free area: beside the trainer at its right,
// else at its left, where the screen has room for it; else over the
// trainer, a little in from its corner. Whichever, the whole window is on
// the screen (a window larger than the screen keeps its top left corner
// there). The window's outer size is cut to the screen first: see FitToScreen.
QPoint PlaceBeside(QRect trainer, QSize window, QRect screen, int gap);

// The outer size cut to the screen's free area.
QSize FitToScreen(QSize window, QRect screen);

// Both for a real window beside the trainer on the trainer's screen: resizes
// it to fit, then moves it. Call once it has its frame (in showEvent), so the
// frame is counted.
void PlaceBesideTrainer(QWidget& window, const QWidget& trainer, int gap);

}  // namespace korvel
