#include "ui/Placement.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <optional>
#include <tuple>

#include "ui/ToolWindowBase.h"

namespace korvel {

namespace {

// Over the trainer, a window starts this far in from its top left corner, so
// that the trainer's title still shows.
constexpr int kOverTrainer = 40;

// A window of this outer size in the room beside a rectangle, on one side.
struct Candidate {
    QRect place;
    bool shrunk = false;
    bool overOthers = false;
};

int Clamp(int value, int low, int high) { return std::max(low, std::min(value, high)); }

// The window beside `clear` on one side of it (0 right, 1 below, 2 left,
// 3 above), within the screen, or nothing where the room is less than the
// least size.
std::optional<Candidate> Beside(const QRect& clear, int side, QSize wanted, QSize least, const PlacementRoom& room,
                                int gap) {
    const QRect& s = room.screen;
    QRect free;
    switch (side) {
        case 0:
            free = QRect(QPoint(clear.right() + 1 + gap, s.top()), s.bottomRight());
            break;
        case 1:
            free = QRect(QPoint(s.left(), clear.bottom() + 1 + gap), s.bottomRight());
            break;
        case 2:
            free = QRect(s.topLeft(), QPoint(clear.left() - 1 - gap, s.bottom()));
            break;
        default:
            free = QRect(s.topLeft(), QPoint(s.right(), clear.top() - 1 - gap));
            break;
    }
    free = free.intersected(s);
    if (free.width() < least.width() || free.height() < least.height()) return std::nullopt;
    const QSize size = wanted.boundedTo(free.size());
    // Level with the trainer's top or left edge, as near as the room allows.
    const int x = side == 0   ? free.left()
                  : side == 2 ? free.right() + 1 - size.width()
                              : Clamp(room.trainer.left(), free.left(), free.right() + 1 - size.width());
    const int y = side == 1   ? free.top()
                  : side == 3 ? free.bottom() + 1 - size.height()
                              : Clamp(room.trainer.top(), free.top(), free.bottom() + 1 - size.height());
    Candidate c{QRect(QPoint(x, y), size), size != wanted, false};
    for (const QRect& other : room.others) c.overOthers = c.overOthers || c.place.intersects(other);
    return c;
}

// Clear of the trainer's buttons, over the fewest of its fields: each side
// of the buttons, at sizes from the wanted down to the least, level with the
// trainer's edge or in a corner of the room on that side. Clear of the other
// tool windows first, then over the fewest fields, then the largest, then
// the first found (level with the trainer, at its right, then below ...).
std::optional<QRect> OverFewestFields(QSize wanted, QSize least, QSize floor, const PlacementRoom& room, int gap) {
    std::optional<QRect> best;
    std::tuple<bool, int, long long> bestScore;
    for (int side = 0; side < 4; ++side) {
        const std::optional<Candidate> level = Beside(room.buttons, side, wanted, least, room, gap);
        if (!level) continue;
        // The whole room on that side, which a smaller window may move about in.
        const QRect free = Beside(room.buttons, side, room.screen.size(), least, room, gap)->place;
        const QSize low = floor.boundedTo(free.size());
        for (const int step : {4, 3, 2, 1, 0}) {
            const QSize size = QSize(low.width() + (wanted.width() - low.width()) * step / 4,
                                     low.height() + (wanted.height() - low.height()) * step / 4)
                                   .boundedTo(free.size());
            const QPoint levelAt(Clamp(level->place.left(), free.left(), free.right() + 1 - size.width()),
                                 Clamp(level->place.top(), free.top(), free.bottom() + 1 - size.height()));
            const QPoint corners[] = {levelAt, free.topLeft(), QPoint(free.right() + 1 - size.width(), free.top()),
                                      QPoint(free.left(), free.bottom() + 1 - size.height()),
                                      free.bottomRight() + QPoint(1, 1) - QPoint(size.width(), size.height())};
            for (const QPoint& at : corners) {
                const QRect place(at, size);
                bool overOthers = false;
                for (const QRect& other : room.others) overOthers = overOthers || place.intersects(other);
                int covered = 0;
                for (const QRect& field : room.fields) covered += place.intersects(field) ? 1 : 0;
                const std::tuple<bool, int, long long> score(overOthers, covered,
                                                             -static_cast<long long>(size.width()) * size.height());
                if (!best || score < bestScore) {
                    best = place;
                    bestScore = score;
                }
            }
        }
    }
    return best;
}

}  // namespace

QRect PlaceToolWindow(QSize wanted, QSize least, const PlacementRoom& room, int gap, std::optional<QSize> readable) {
    if (!room.screen.isValid()) return QRect(QPoint(room.trainer.right() + 1 + gap, room.trainer.top()), wanted);
    wanted = wanted.boundedTo(room.screen.size());
    least = least.boundedTo(wanted);
    for (const QRect& clear : {room.trainer, room.controls}) {
        if (!clear.isValid()) continue;
        std::optional<Candidate> best;
        for (int side = 0; side < 4; ++side) {
            const std::optional<Candidate> c = Beside(clear, side, wanted, least, room, gap);
            if (!c) continue;
            // Clear of the others first, then at full size, then the first side.
            if (!best || std::pair(c->overOthers, c->shrunk) < std::pair(best->overOthers, best->shrunk)) best = c;
        }
        if (best) return best->place;
    }
    if (room.buttons.isValid()) {
        const QSize floor = readable ? readable->expandedTo(least).boundedTo(wanted) : least;
        if (const std::optional<QRect> place = OverFewestFields(wanted, least, floor, room, gap)) return *place;
    }
    const QRect& s = room.screen;
    const QPoint over = room.trainer.topLeft() + QPoint(kOverTrainer, kOverTrainer);
    return QRect(QPoint(Clamp(over.x(), s.left(), s.right() + 1 - wanted.width()),
                        Clamp(over.y(), s.top(), s.bottom() + 1 - wanted.height())),
                 wanted);
}

PlacementRoom RoomBeside(const QWidget& trainer, const QWidget& window) {
    PlacementRoom room;
    const QScreen* screen = trainer.screen();
    room.screen = screen != nullptr ? screen->availableGeometry() : QRect();
    room.trainer = trainer.frameGeometry();
    const auto globalRect = [](const QWidget* w) { return QRect(w->mapToGlobal(QPoint(0, 0)), w->size()); };
    for (const QAbstractButton* button : trainer.findChildren<QAbstractButton*>()) {
        if (!button->isVisibleTo(&trainer) || button->window() != &trainer) continue;
        room.buttons |= globalRect(button);
    }
    room.controls = room.buttons;
    for (const QLineEdit* field : trainer.findChildren<QLineEdit*>()) {
        if (!field->isVisibleTo(&trainer) || field->window() != &trainer) continue;
        room.controls |= globalRect(field);
        room.fields.push_back(globalRect(field));
    }
    for (const QWidget* other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && other->windowType() == Qt::Tool) {
            room.others.push_back(other->frameGeometry());
        }
    }
    return room;
}

QSize LeastSize(QWidget& window) {
    // A layout sets a window's minimum size only once it has been activated.
    if (QLayout* layout = window.layout()) layout->activate();
    return window.minimumSizeHint().expandedTo(window.minimumSize());
}

QRect FirstPlace(ToolWindowBase& window, QSize wanted, const PlacementRoom& room, int gap) {
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    // Cut to fit a room, but not below half its size: a window a few lines
    // tall beside the trainer serves less than one over its fields.
    const QSize least = (LeastSize(window) + frame).expandedTo(wanted / 2);
    // A window that scrolls its content has a least size far below what
    // shows it; over the trainer it keeps what it needs to be read.
    return PlaceToolWindow(wanted, least, room, gap, window.ReadableSize());
}

void PlaceBesideTrainer(ToolWindowBase& window, const QWidget& trainer, QSize wanted, int gap) {
    const QSize frame = window.frameGeometry().size() - window.geometry().size();
    const QRect place = FirstPlace(window, wanted, RoomBeside(trainer, window), gap);
    window.resize(place.size() - frame);
    window.move(place.topLeft());
}

}  // namespace korvel
