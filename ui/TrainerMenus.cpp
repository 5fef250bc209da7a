/*
 * Builds the menu bar with its shortcuts, and keeps the chosen training set in step with the
 * menu's check mark and the training button's caption and hint. BuildTrainerMenus fills TrainerUi
 * with the actions; it connects only Undo and Redo, through the undo stack. TrainingSetChoice then
 * works on those actions and on the DoIt button, so both menus and layout must be built before it
 * is used. It finds a set's menu item by position: TrainingSetItems runs parallel to
 * TruthTables().
 */
#include "ui/TrainerMenus.h"

#include <span>
#include <string>
#include <utility>

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QUndoStack>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace korvel {

namespace {

QAction* Item(QMenu* menu, const char* name, const char* caption) {
    QAction* item = menu->addAction(QString::fromUtf8(caption));
    item->setObjectName(QString::fromLatin1(name));
    return item;
}

void BuildFileMenu(QMainWindow& window, TrainerUi& ui) {
    ui.File1 = window.menuBar()->addMenu(QStringLiteral("&File"));
    ui.File1->setObjectName(QStringLiteral("File1"));
    ui.LoadWeights1 = Item(ui.File1, "LoadWeights1", "&Load Configuration");
    ui.LoadWeights1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    ui.SaveWeights1 = Item(ui.File1, "SaveWeights1", "&Save Configuration");
    ui.SaveWeights1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    ui.RandomizeWeights1 = Item(ui.File1, "RandomizeWeights1", "&Randomize Weights");
    ui.RandomizeWeights1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    ui.Exit1 = Item(ui.File1, "Exit1", "E&xit");
}

void BuildEditMenu(QMainWindow& window, TrainerUi& ui, QUndoStack& undoStack) {
    ui.Edit1 = window.menuBar()->addMenu(QStringLiteral("&Edit"));
    ui.Edit1->setObjectName(QStringLiteral("Edit1"));
    // Both name the step they would undo or do again, and are disabled when
    // there is none.
    ui.Undo1 = undoStack.createUndoAction(&window, QStringLiteral("&Undo"));
    ui.Undo1->setObjectName(QStringLiteral("Undo1"));
    ui.Undo1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    // createUndoAction only gives the action a parent; until it is added to a menu it is neither
    // visible nor reachable by its shortcut.
    ui.Edit1->addAction(ui.Undo1);
    ui.Redo1 = undoStack.createRedoAction(&window, QStringLiteral("&Redo"));
    ui.Redo1->setObjectName(QStringLiteral("Redo1"));
    ui.Redo1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    ui.Edit1->addAction(ui.Redo1);
    ui.Edit1->addSeparator();
    ui.StartValues1 = Item(ui.Edit1, "StartValues1", "Start &Values");
}

void BuildTrainingSetMenu(QMainWindow& window, TrainerUi& ui) {
    ui.TrainingSet1 = ui.View1->addMenu(QStringLiteral("&Training Set"));
    ui.TrainingSet1->setObjectName(QStringLiteral("TrainingSet1"));
    auto* group = new QActionGroup(&window);
    group->setExclusive(true);
    for (const TruthTable& table : TruthTables()) {
        QAction* item = ui.TrainingSet1->addAction(QString::fromUtf8(table.caption.data(), table.caption.size()));
        item->setObjectName(QStringLiteral("TrainingSet") + item->text());
        item->setCheckable(true);
        group->addAction(item);
        // The position in this list is the table's index in TruthTables(), which ItemOf relies on.
        // Custom below joins the exclusive group but not the list, since it has no table.
        ui.TrainingSetItems.push_back(item);
    }
    ui.TrainingSet1->addSeparator();
    ui.CustomSet1 = Item(ui.TrainingSet1, "CustomSet1", "&Custom...");
    ui.CustomSet1->setCheckable(true);
    group->addAction(ui.CustomSet1);
}

QAction* ViewItem(QMainWindow& window, const char* name, const char* caption, QAction* before, QMenu* menu) {
    auto* item = new QAction(QString::fromUtf8(caption), &window);
    item->setObjectName(QString::fromLatin1(name));
    menu->insertAction(before, item);
    return item;
}

// Everything beyond the trainer's own commands lives here, so that the rest
// of the window stays as it always was.
void BuildViewMenu(QMainWindow& window, TrainerUi& ui) {
    ui.View1 = window.menuBar()->addMenu(QStringLiteral("&View"));
    ui.View1->setObjectName(QStringLiteral("View1"));
    BuildTrainingSetMenu(window, ui);
    // The submenu is built first and serves as the anchor the others are inserted before. Working,
    // Slow Training and Survey go in ahead of it in that order, and Network ahead of Working, so
    // the menu reads Network, Working, Slow Training, Survey, separator, Training Set, and then
    // the zoom commands after another separator.
    QAction* const sets = ui.TrainingSet1->menuAction();
    ui.Working1 = ViewItem(window, "Working1", "&Working", sets, ui.View1);
    // Clashes with neither the File menu's keys nor any standard key.
    ui.Working1->setShortcut(QKeySequence(Qt::Key_F9));
    // Off at every start; it is not part of the configuration.
    ui.SlowTraining1 = ViewItem(window, "SlowTraining1", "S&low Training", sets, ui.View1);
    ui.SlowTraining1->setCheckable(true);
    ui.SlowTraining1->setChecked(false);
    ui.Network1 = ViewItem(window, "Network1", "&Network", ui.Working1, ui.View1);
    ui.Survey1 = ViewItem(window, "Survey1", "Su&rvey...", sets, ui.View1);
    ui.View1->insertSeparator(sets);
    ui.View1->addSeparator();
    ui.ZoomIn1 = Item(ui.View1, "ZoomIn1", "Zoom &In");
    // Ctrl++ is Shift and = on many keyboards: Ctrl+= does the same.
    ui.ZoomIn1->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)});
    ui.ZoomOut1 = Item(ui.View1, "ZoomOut1", "Zoom &Out");
    ui.ZoomOut1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Minus));
    ui.ActualSize1 = Item(ui.View1, "ActualSize1", "&Actual Size");
    ui.ActualSize1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_0));
}

// Walking the training set, and a training run a person can follow. Space
// presses a focused button and Enter commits a field, so Run / Pause has F5,
// a key of neither, nor of the other menus (F9 is Working's).
void BuildStepMenu(QMainWindow& window, TrainerUi& ui) {
    ui.Step1 = window.menuBar()->addMenu(QStringLiteral("&Step"));
    ui.Step1->setObjectName(QStringLiteral("Step1"));
    ui.NextRow1 = Item(ui.Step1, "NextRow1", "&Next Row");
    ui.NextRow1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_N));
    ui.OneEpoch1 = Item(ui.Step1, "OneEpoch1", "One &Epoch");
    ui.OneEpoch1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    ui.RunPause1 = Item(ui.Step1, "RunPause1", "&Run");
    ui.RunPause1->setShortcut(QKeySequence(Qt::Key_F5));
    ui.Step1->addSeparator();
    auto* speed = new QWidget(ui.Step1);
    auto* layout = new QVBoxLayout(speed);
    layout->setContentsMargins(24, 4, 12, 4);
    ui.RunSpeedLabel = new QLabel(speed);
    ui.RunSpeedLabel->setObjectName(QStringLiteral("RunSpeedLabel"));
    ui.RunSpeed1 = new QSlider(Qt::Horizontal, speed);
    ui.RunSpeed1->setObjectName(QStringLiteral("RunSpeed1"));
    ui.RunSpeed1->setAccessibleName(QStringLiteral("Run speed"));
    ui.RunSpeed1->setMinimumWidth(180);
    ui.RunSpeedLabel->setBuddy(ui.RunSpeed1);
    layout->addWidget(ui.RunSpeedLabel);
    layout->addWidget(ui.RunSpeed1);
    // A menu shows actions, not plain widgets; the QWidgetAction gives the label and slider an
    // entry of their own and takes ownership of them.
    auto* item = new QWidgetAction(ui.Step1);
    item->setDefaultWidget(speed);
    ui.Step1->addAction(item);
}

}  // namespace

void BuildTrainerMenus(QMainWindow& window, TrainerUi& ui, QUndoStack& undoStack) {
    BuildFileMenu(window, ui);
    BuildEditMenu(window, ui, undoStack);
    BuildViewMenu(window, ui);
    BuildStepMenu(window, ui);
    // Help is a command of its own on the bar, with no submenu.
    ui.Help1 = window.menuBar()->addAction(QStringLiteral("&Help"));
    ui.Help1->setObjectName(QStringLiteral("Help1"));
}

// customRows_ starts with the rows of the default set_, so set_ has to be declared before it in
// the class. The menus must exist already, as front() needs at least one item; the mark goes on
// the first table's item without triggered() being sent.
TrainingSetChoice::TrainingSetChoice(TrainerUi& ui) : ui_(ui), customRows_(set_.rows) {
    ui_.TrainingSetItems.front()->setChecked(true);
}

TrainingSet TrainingSetChoice::Table(std::size_t table) { return SetOf(TruthTables()[table]); }

TrainingSet TrainingSetChoice::Custom(std::vector<XorPattern> rows) {
    // Copied before the move below takes the rows away. They are only remembered here; the current
    // set changes in Choose.
    customRows_ = rows;
    return CustomSet(std::move(rows));
}

// Matches by name alone: a known name yields the table's own set, and the rows passed in are
// ignored. With an unknown name the rows become the custom set and also replace customRows_.
TrainingSet TrainingSetChoice::Recognised(const TrainingSet& set) {
    const std::span<const TruthTable> tables = TruthTables();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].name == set.name) return Table(i);
    }
    return Custom(set.rows);
}

QAction* TrainingSetChoice::ItemOf(const TrainingSet& set) const {
    const std::span<const TruthTable> tables = TruthTables();
    for (std::size_t i = 0; i < tables.size(); ++i) {
        if (tables[i].name == set.name) return ui_.TrainingSetItems[i];
    }
    return ui_.CustomSet1;
}

void TrainingSetChoice::Choose(TrainingSet set) {
    set_ = std::move(set);
    // From here on set_ is read, since the parameter has been moved from.
    QAction* const item = ItemOf(set_);
    item->setChecked(true);
    const QString caption = QString::fromStdString(set_.caption);
    // The trailing space is the button's own, kept for every set.
    ui_.DoIt->setText(QStringLiteral("Train %1 - 25K ").arg(caption));
    // Must come before setToolTip: the first call saves the hint the layout gave the button.
    // Choosing the second table then shows the general text, and going back to the first restores
    // the saved one.
    if (standardHint_.isEmpty()) standardHint_ = ui_.DoIt->toolTip();
    ui_.DoIt->setToolTip(
        item == ui_.TrainingSetItems.front()
            ? standardHint_
            : QStringLiteral("Trains the ANN with the %1 rows of View > Training Set, using 25,000 cycles.")
                  .arg(caption));
}

// A click checks a menu item before its handler runs. If the choice is then given up, set_ is
// unchanged and this moves the mark back to its item.
void TrainingSetChoice::CheckCurrent() { ItemOf(set_)->setChecked(true); }

}  // namespace korvel
