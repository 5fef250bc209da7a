// View > Zoom: the trainer and its tool windows grow from 100 % to 200 % by
// the keys, the trainer keeping its proportions and its controls' places
// relative to each other, and Actual Size puts back the designed layout.
#include <QAction>
#include <QApplication>
#include <QFont>
#include <QMenuBar>
#include <QPushButton>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

#include "tests/ui/WindowDriver.h"
#include "ui/FieldEdit.h"
#include "ui/NetworkWindow.h"
#include "ui/StartKorvel.h"
#include "ui/Working.h"
#include "ui/Unit1.h"
#include "ui/Zoom.h"
#include "widgets/Nngraph.h"

namespace korvel {
namespace {

using testing::PressKey;

class ZoomTest : public testing::ShownTrainer {
protected:
    void TearDown() override {
        Zoom::Program().ActualSize();
        ShownTrainer::TearDown();
    }
    // Every control of the client area where it stands now.
    std::map<std::string, QRect> Places() const {
        std::map<std::string, QRect> places;
        for (const QWidget* w : form->ClientArea->findChildren<QWidget*>()) {
            if (!w->objectName().isEmpty()) places[w->objectName().toStdString()] = w->geometry();
        }
        return places;
    }
};

double FontSize(const QWidget& w) { return w.font().pixelSize() > 0 ? w.font().pixelSize() : w.font().pointSizeF(); }

TEST_F(ZoomTest, TheTrainerGrowsInProportionAndComesBackExactly) {
    const std::map<std::string, QRect> designed = Places();
    ASSERT_GT(designed.size(), 40u);
    const double fieldFont = FontSize(*form->W13);
    PressKey(form.get(), Qt::Key_Equal, Qt::ControlModifier);
    PressKey(form.get(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_EQ(Zoom::Program().Percent(), 150);
    for (const auto& [name, now] : Places()) {
        const QRect& was = designed.at(name);
        EXPECT_LE(std::abs(now.left() - 1.5 * was.left()), 1.0) << name;
        EXPECT_LE(std::abs(now.top() - 1.5 * was.top()), 1.0) << name;
        EXPECT_LE(std::abs(now.width() - 1.5 * was.width()), 1.0) << name;
        EXPECT_LE(std::abs(now.height() - 1.5 * was.height()), 1.0) << name;
    }
    EXPECT_NEAR(FontSize(*form->W13), 1.5 * fieldFont, 1.0);
    EXPECT_GE(form->ClientArea->minimumWidth(), 1.5 * 700);

    PressKey(form.get(), Qt::Key_0, Qt::ControlModifier);
    EXPECT_EQ(Zoom::Program().Percent(), 100);
    EXPECT_EQ(Places(), designed) << "Actual Size is the designed layout, to the pixel";
    EXPECT_EQ(FontSize(*form->W13), fieldFont);
}

TEST_F(ZoomTest, ItStaysBetweenOneAndTwoHundredPerCent) {
    PressKey(form.get(), Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_EQ(Zoom::Program().Percent(), 100);
    for (int i = 0; i < 6; ++i) form->ZoomIn1->trigger();
    EXPECT_EQ(Zoom::Program().Percent(), 200);
    form->ZoomOut1->trigger();
    EXPECT_EQ(Zoom::Program().Percent(), 175);
}

TEST_F(ZoomTest, ToolWindowsFollowAndOneOpenedLaterOpensZoomed) {
    form->Network1->trigger();
    NetworkWindow* network = tools->Network();
    ASSERT_NE(network, nullptr);
    const double font = FontSize(*network);
    const QSize size = network->size();
    form->ZoomIn1->trigger();
    EXPECT_NEAR(FontSize(*network), 1.25 * font, 0.6);
    EXPECT_GT(network->width(), size.width());
    form->ActualSize1->trigger();
    EXPECT_NEAR(FontSize(*network), font, 0.01);

    // Working, first opened at 150 %, opens with its text at 150 %.
    form->ZoomIn1->trigger();
    form->ZoomIn1->trigger();
    form->Working1->trigger();
    ASSERT_NE(tools->Working(), nullptr);
    const QFont plain = QApplication::font(tools->Working());
    const double plainSize = plain.pixelSize() > 0 ? plain.pixelSize() : plain.pointSizeF();
    EXPECT_NEAR(FontSize(*tools->Working()), 1.5 * plainSize, 0.6);
}

}  // namespace
}  // namespace korvel
