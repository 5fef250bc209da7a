#pragma once

// Drives the trainer window the way a person does: clicks go through the
// window (so modality applies), keys go to the focus widget.
#include <QApplication>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/Training.h"
#include "text/FieldNumber.h"
#include "ui/Frame.h"
#include "ui/Placement.h"
#include "ui/StartKorvel.h"
#include "ui/TrainerRecord.h"
#include "ui/Unit1.h"

namespace korvel::testing {

struct ShownError {
    QString caption;
    QString text;
};

// Collects what the error box would show, instead of blocking on it.
class ErrorCapture {
public:
    ErrorCapture() {
        SetErrorDisplay([this](const QString& caption, const QString& text) { errors.push_back({caption, text}); });
    }
    ~ErrorCapture() { SetErrorDisplay({}); }
    ErrorCapture(const ErrorCapture&) = delete;
    ErrorCapture& operator=(const ErrorCapture&) = delete;

    std::vector<QString> Texts() const {
        std::vector<QString> texts;
        for (const ShownError& e : errors) {
            texts.push_back(e.text);
        }
        return texts;
    }

    std::vector<ShownError> errors;
};

inline void ShowAndActivate(QWidget* window) {
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
}

inline void Click(QWidget* widget) {
    QWidget* window = widget->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(window, widget->rect().center()));
}

inline void PressKey(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QTest::keyClick(window->windowHandle(), key, modifiers);
}

// Clicks into the field, selects its text and types over it; the focus stays
// in the field, so nothing is committed yet.
inline void TypeInto(QLineEdit* field, const QString& text) {
    Click(field);
    ASSERT_EQ(QApplication::focusWidget(), field);
    field->selectAll();
    QTest::keyClicks(field, text);
}

inline std::string Text(const QLineEdit* field) { return field->text().toStdString(); }

// A training run's listener that only listens, for the run a test makes itself.
class SilentListener final : public TrainingListener {
public:
    void Report(const TrainingReport&) override {}
    void Finished() override {}
};

// A fresh trainer window, shown and active, with "." as the separator, and
// the keeper of its tool windows, as the program makes them.
class ShownTrainer : public ::testing::Test {
protected:
    void SetUp() override {
        SetDecimalSeparator(U'.');
        SetApplicationTitle(QStringLiteral("korvel"));
        form = std::make_unique<TForm1>();
        tools = std::make_unique<ToolWindows>(*form);
        ShowAndActivate(form.get());
    }
    void TearDown() override {
        tools.reset();
        form.reset();
    }

    std::unique_ptr<TForm1> form;
    std::unique_ptr<ToolWindows> tools;
};

// Where the trainer first opens on a real screen.
inline constexpr QRect kFirstTrainerPlace(218, 120, 733, 514);

// The room beside the trainer as it first opens on a screen of `screen` at
// `zoom`, rather than on the test platform's: the trainer at its first place
// and its size at the zoom, moved and cut to the screen as a window system
// does, and its buttons and fields where they stand in it.
inline PlacementRoom FirstRoomOn(const QWidget& trainer, const QWidget& window, const QRect& screen, double zoom) {
    const QSize size = (kFirstTrainerPlace.size() * zoom).boundedTo(screen.size());
    const QRect placed(QPoint(std::min(kFirstTrainerPlace.left(), screen.right() + 1 - size.width()),
                              std::min(kFirstTrainerPlace.top(), screen.bottom() + 1 - size.height())),
                       size);
    const PlacementRoom real = RoomBeside(trainer, window);
    const QPoint offset = placed.topLeft() - real.trainer.topLeft();
    PlacementRoom room{screen, placed, real.controls.translated(offset) & placed, real.buttons.translated(offset),
                       {},     {}};
    for (const QRect& f : real.fields) {
        if (placed.intersects(f.translated(offset))) room.fields.push_back(f.translated(offset));
    }
    return room;
}

}  // namespace korvel::testing
