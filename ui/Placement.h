#pragma once

#include <optional>
#include <vector>

#include <QRect>
#include <QSize>

class QWidget;

namespace korvel {

class ToolWindowBase;

// What a tool window's first place must leave clear, on the trainer's screen.
struct PlacementRoom {
    QRect screen;   // the screen's free area
    QRect trainer;  // the trainer's outer rectangle
    // Where its buttons and fields stand, and its buttons alone: what the
    // window must leave uncovered, in that order, where the screen has room.
    QRect controls;
    QRect buttons;
    // The tool windows already open, which a new one avoids where it can.
    std::vector<QRect> others;
    // Each of its fields: where the window cannot leave them all clear, it
    // covers as few as it can.
    std::vector<QRect> fields;
};

// The outer rectangle a tool window first opens in, between its least and
// its wanted outer size. Beside the trainer, where the screen has room for
// it (at its right, below, at its left or above; at its full size before a
// smaller one, clear of the other tool windows before over one); else clear
// of the trainer's buttons and fields; else clear of its buttons alone, over
// as few of its fields as it can, no smaller than `least` (its drawings and
// plots, which hold no field, are what it covers first); else over the
// trainer, a little in from its corner. Whichever, the whole window is on the
// screen, cut to it if it is larger.
// `readable` is the least size over the trainer's fields: the size its
// content shows whole at (`least` when not given).
QRect PlaceToolWindow(QSize wanted, QSize least, const PlacementRoom& room, int gap,
                      std::optional<QSize> readable = std::nullopt);

// The room of a real trainer window on its screen: its controls and the
// visible tool windows but `window`.
PlacementRoom RoomBeside(const QWidget& trainer, const QWidget& window);

// The least client size a window takes: its layout's, or its own minimum.
QSize LeastSize(QWidget& window);

// A real window's first outer rectangle in the room: `wanted` is its outer
// size; it gets no less than its LeastSize, nor less than half of `wanted`,
// and over the trainer's fields no less than its ReadableSize.
QRect FirstPlace(ToolWindowBase& window, QSize wanted, const PlacementRoom& room, int gap);

// Resizes and moves a tool window to its first place beside the trainer.
void PlaceBesideTrainer(ToolWindowBase& window, const QWidget& trainer, QSize wanted, int gap);

}  // namespace korvel
