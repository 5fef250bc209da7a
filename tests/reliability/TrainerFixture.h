// The real trainer window, shown and active, its error boxes caught and its
// file dialog answered with chosen_, driven the way a person does it. Shared
// by the fault-path and the random-use tests; Base is the gtest fixture
// (::testing::Test, or TestWithParam for a table of cases).
#pragma once

#include <QApplication>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <cstddef>

#include "text/FieldNumber.h"
#include "ui/FieldEdit.h"
#include "ui/Frame.h"
#include "ui/TrainerRecord.h"
#include "ui/Unit1.h"

namespace korvel {

template <class Base = ::testing::Test>
class TrainerFixture : public Base {
protected:
    void SetUp() override {
        SetDecimalSeparator(U'.');
        SetErrorDisplay([this](const QString& caption, const QString& text) {
            captions_.push_back(caption);
            errors_.push_back(text);
        });
        window_ = new TForm1();
        window_->SetFileChooser([this](QWidget*, FileDialogKind) { return chosen_; });
        window_->show();
        QApplication::setActiveWindow(window_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window_));
    }

    void TearDown() override {
        delete window_;
        window_ = nullptr;
        SetErrorDisplay({});
    }

    // Through the window, as the pointer would: the press moves the focus
    // first, so a field being edited is left before a button's command runs.
    void Click(QWidget* widget) {
        QTest::mouseClick(window_->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          widget->mapTo(window_, widget->rect().center()));
    }

    // Clicks into a field, replaces its text by typing, and leaves it with
    // the key given (Tab, or Backtab).
    void Enter(FieldEdit* field, const QString& text, Qt::Key leave = Qt::Key_Tab) {
        Click(field);
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
        QTest::keyClick(field, leave);
    }

    // The window still takes input: a typed input is committed on leaving,
    // and raises no error.
    void ExpectTakesInput() {
        const std::size_t errorsBefore = errors_.size();
        Enter(window_->IN2, QStringLiteral("0.75"));
        EXPECT_EQ(Network.Input2, 0.75f);
        EXPECT_EQ(errors_.size(), errorsBefore) << errors_.join(" | ").toStdString();
    }

    TForm1* window_ = nullptr;
    QString chosen_;
    QStringList errors_;
    QStringList captions_;
};

}  // namespace korvel
