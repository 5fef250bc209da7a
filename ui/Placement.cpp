/*
 * Puts a window beside the trainer, on the trainer's screen. PlaceBesideTrainer measures both
 * widgets, shrinks the window if needed and moves it; the choice of place is plain rectangle
 * arithmetic.
 */
#include "ui/Placement.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace korvel {

namespace {

// Over the trainer, a window starts this far in from its top left corner, so
// that the trainer's title still shows.
constexpr int kOverTrainer = 40;

}  // namespace

QSize FitToScreen(QSize window, QRect screen) {
    if (!screen.isValid()) return window;
    return window.boundedTo(screen.size());
}

QPoint PlaceBeside(QRect trainer, QSize window, QRect screen, int gap) {
    const QSize size = FitToScreen(window, screen);
    const QPoint right(trainer.right() + 1 + gap, trainer.top());
    const QPoint left(trainer.left() - gap - size.width(), trainer.top());
    QPoint place = trainer.topLeft() + QPoint(kOverTrainer, kOverTrainer);
    if (!screen.isValid()) return right;
    // QRect::right() is left + width - 1, hence the + 1. Trainer from 1000 to 1599, gap 8, window
    // 640 wide, screen 1920: right would end at 2248, so left, at 352, is taken.
    if (right.x() + size.width() <= screen.right() + 1) {
        place = right;
    } else if (left.x() >= screen.left()) {
        place = left;
    }
    // Still needed after the choice: the trainer itself may hang over a screen edge.
    place.setX(std::max(screen.left(), std::min(place.x(), screen.right() + 1 - size.width())));
    place.setY(std::max(screen.top(), std::min(place.y(), screen.bottom() + 1 - size.height())));
    return place;
}

void PlaceBesideTrainer(QWidget& window, const QWidget& trainer, int gap) {
    const QScreen* screen = trainer.screen();
    const QRect room = screen != nullptr ? screen->availableGeometry() : QRect();
    // resize() excludes the frame, while the fit and move() include it.
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    const QSize outer = FitToScreen(window.frameGeometry().size(), room);
    if (outer != window.frameGeometry().size()) window.resize(outer - frame);
    window.move(PlaceBeside(trainer.frameGeometry(), window.frameGeometry().size(), room, gap));
}

}  // namespace korvel
