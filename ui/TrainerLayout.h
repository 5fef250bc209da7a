#pragma once

#include <span>

#include <QColor>
#include <QFont>
#include <QString>

#include "engine/Network.h"
#include "ui/TrainerUi.h"

class QMainWindow;

namespace korvel {

// The trainer's designed outer size, frame included.
constexpr int kTrainerOuterWidth = 733;
constexpr int kTrainerOuterHeight = 514;

// The error graph's points, of Cycle and of a training run alike.
inline const QColor kErrorGraphColour(0, 255, 255);

// One field of the trainer: its control, where it stands and what it says,
// and the value of the network it shows. The layout, the display and the
// commit of a field all work from the one table of these.
struct TrainerField {
    FieldEdit* TrainerUi::*control;
    const char* name;
    // The value shown; the thresholded output shows ThresholdText of it.
    float NetworkState::*value;
    bool thresholded;
    // Typed into and committed on leaving; the others are written only.
    bool editable;
    int left, top, width;
    const char* text;            // before the first display
    const char* hint;            // nullptr: shows no hint
    const char* accessibleName;  // nullptr: a weight's or a node's, named from the network's table
    // The display repaints the fields written so far at once after this one,
    // since it also runs inside a training run, when no event loop does.
    bool repaintAfter;

    bool ReadOnly() const { return !editable; }
};

// Every field, in the order the display writes them.
std::span<const TrainerField> TrainerFields();

// What a screen reader calls the field: a weight and a node by the link or
// node it shows ("Weight W5 (hidden node 3 to output node 5)").
QString FieldAccessibleName(const TrainerField& field);

// The face the layout was drawn for, at its size.
QFont TrainerFont();

// A hint as every control of the trainer shows it, for 2500 ms.
void SetHint(QWidget* widget, const char* hint);

// Makes the trainer's controls at their designed places on a scrolling
// client area, in their keyboard order, and gives the window its name,
// title, font, place and size. The menus are TrainerMenus' part.
void BuildTrainerLayout(QMainWindow& window, TrainerUi& ui);

}  // namespace korvel
