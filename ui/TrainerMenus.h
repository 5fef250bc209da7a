#pragma once

#include <cstddef>
#include <vector>

#include <QString>

#include "engine/Training.h"
#include "engine/TruthTables.h"
#include "ui/TrainerUi.h"

class QAction;
class QMainWindow;
class QUndoStack;

namespace korvel {

// Makes the trainer's menus into the window's menu bar: File, Edit (Undo and
// Redo from the stack), View with its Training Set submenu, Step with its
// speed slider, and Help, each with its mnemonic. The window connects their
// commands.
void BuildTrainerMenus(QMainWindow& window, TrainerUi& ui, QUndoStack& undoStack);

// What the training button trains on: one of the named tables of View >
// Training Set, or rows of one's own (Custom...), kept while another set is
// chosen. Its item is the one checked, and the button names the set.
class TrainingSetChoice {
public:
    // XOR, as the training button says from the start.
    explicit TrainingSetChoice(TrainerUi& ui);

    const TrainingSet& Current() const { return set_; }
    const std::vector<XorPattern>& CustomRows() const { return customRows_; }

    // The set of a named table, by its index in TruthTables().
    static TrainingSet Table(std::size_t table);
    // The rows of one's own as a set, kept for the next Custom....
    TrainingSet Custom(std::vector<XorPattern> rows);
    // The set chosen again, a named one by its table, any other as the rows
    // of one's own.
    TrainingSet Recognised(const TrainingSet& set);

    // Makes it the set trained on: its item checked, the button's caption
    // and hint naming it.
    void Choose(TrainingSet set);
    // A choice that was cancelled leaves the item of the set before checked.
    void CheckCurrent();

private:
    QAction* ItemOf(const TrainingSet& set) const;

    TrainerUi& ui_;
    TrainingSet set_ = XorSet();
    std::vector<XorPattern> customRows_;
    QString standardHint_;
};

}  // namespace korvel
