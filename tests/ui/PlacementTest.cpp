// Where a tool window first opens: beside the trainer where the screen has
// room, else clear of the trainer's buttons and fields, else of its buttons,
// and whole on the screen whichever it is; and what every tool window shares.
#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/WindowDriver.h"
#include "ui/NetworkWindow.h"
#include "ui/Placement.h"
#include "ui/SurveyWindow.h"
#include "ui/ToolWindowBase.h"
#include "ui/Working.h"
#include "ui/Zoom.h"

namespace korvel {
namespace {

const QRect kTrainer = testing::kFirstTrainerPlace;
// Its controls as they stand in it: the button row, and the fields below it.
const QRect kButtons(226, 146, 673, 33);
const QRect kControls(226, 146, 673, 400);

TEST(PlaceToolWindow, BesideTheTrainerElseClearOfItsControlsElseOfItsButtonsButNeverOffScreen) {
    struct Case {
        const char* name;
        QSize wanted, least;
        QRect screen;
        std::vector<QRect> others;
        QRect expected;
    };
    const Case cases[] = {
        {"room at the right", {600, 500}, {300, 200}, {0, 0, 1600, 1200}, {}, {959, 120, 600, 500}},
        {"below at full size rather than at the right cut down",
         {680, 514},
         {300, 200},
         {0, 0, 1600, 1200},
         {},
         {218, 642, 680, 514}},
        {"at the right cut down where below is taken",
         {680, 514},
         {300, 200},
         {0, 0, 1600, 1200},
         {{218, 642, 680, 514}},
         {959, 120, 641, 514}},
        {"room at the left only", {200, 500}, {150, 200}, {0, 0, 1024, 768}, {}, {10, 120, 200, 500}},
        {"no room beside it: below its buttons, over its fields",
         {680, 560},
         {300, 300},
         {0, 0, 1024, 768},
         {},
         {218, 187, 680, 560}},
        {"taller than the room below the buttons: cut to it",
         {640, 640},
         {300, 300},
         {0, 0, 1024, 768},
         {},
         {218, 187, 640, 581}},
        {"no room even below the buttons: over it, in from its corner",
         {680, 700},
         {680, 700},
         {0, 0, 1024, 768},
         {},
         {258, 68, 680, 700}},
        {"larger than the screen: cut to it", {1300, 900}, {1300, 900}, {0, 0, 1024, 768}, {}, {0, 0, 1024, 768}},
        {"a screen that does not start at 0", {680, 560}, {300, 300}, {1024, 0, 1024, 768}, {}, {1024, 120, 680, 560}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlacementRoom room{c.screen, kTrainer, kControls, kButtons, c.others, {}};
        const QRect place = PlaceToolWindow(c.wanted, c.least, room, 8);
        EXPECT_EQ(place, c.expected);
        EXPECT_TRUE(c.screen.contains(place));
    }
}

// With no room clear of the fields, a window covers as few of them as it can
// at no less than its least size: what it covers first is what holds none.
TEST(PlaceToolWindow, WithNoRoomClearOfTheFieldsOverTheFewest) {
    // A trainer that fills the screen: a button row on top, fields down the
    // left and the right, a plot in the bottom middle.
    const QRect screen(0, 0, 1024, 768);
    const QRect buttons(10, 30, 1000, 50);
    const std::vector<QRect> fields = {{140, 160, 100, 30}, {140, 540, 100, 30}, {880, 160, 120, 30},
                                       {880, 330, 120, 30}, {500, 540, 100, 30}, {300, 700, 100, 30}};
    QRect controls = buttons;
    for (const QRect& f : fields) controls |= f;
    struct Case {
        const char* name;
        QSize wanted, least;
        std::vector<QRect> others;
        QRect expected;
    };
    const Case cases[] = {
        {"a corner with no field, at full size", {380, 300}, {190, 150}, {}, {644, 468, 380, 300}},
        {"cut down to keep clear of every field", {560, 420}, {280, 210}, {}, {604, 453, 420, 315}},
        {"no smaller than its least size: over one field, the largest such",
         {640, 480},
         {480, 360},
         {},
         {0, 88, 600, 450}},
        {"clear of another tool window before over fewer fields or larger",
         {640, 480},
         {480, 360},
         {{544, 408, 480, 360}},
         {0, 88, 520, 390}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlacementRoom room{screen, screen, controls, buttons, c.others, fields};
        const QRect place = PlaceToolWindow(c.wanted, c.least, room, 8);
        EXPECT_EQ(place, c.expected);
        EXPECT_TRUE(screen.contains(place));
        EXPECT_FALSE(place.intersects(buttons));
        EXPECT_GE(place.width(), c.least.width());
        EXPECT_GE(place.height(), c.least.height());
    }
}

// The three tool windows as the program makes them, for their sizes and for
// what they share.
class ToolWindowPlaces : public testing::ShownTrainer {
protected:
    void SetUp() override {
        testing::ShownTrainer::SetUp();
        for (const char* item : {"Working1", "Network1", "Survey1"}) {
            form->findChild<QAction*>(QString::fromLatin1(item))->trigger();
        }
        windows = {tools->Working(), tools->Network(), tools->Survey()};
        for (ToolWindowBase* w : windows) ASSERT_NE(w, nullptr);
    }
    std::array<ToolWindowBase*, 3> windows{};
};

// At 1024 x 768 and 1600 x 1200, at 100 % and 150 %, opening Working,
// Network and Survey in any order: where the screen has room (1600 x 1200 at
// 100 %) no window covers the trainer's buttons or fields; where it has none,
// none covers its buttons, and one opened alone beside the trainer covers as
// few of its fields as it can at a size its content reads at; none is ever
// off the screen.
TEST_F(ToolWindowPlaces, InAnyOrderOnBothScreensTheTrainersControlsStayClearAndEveryWindowOnScreen) {
    struct Screen {
        QRect room;
        int zoom;
        bool roomForAll;
        // The most fields Working, Network and Survey cover, each alone with the trainer.
        std::array<int, 3> mostFieldsCovered;
    };
    // The Network window keeps its drawing at a size its text reads at, with
    // the verdict and the rows under it; the Survey window keeps every
    // setting and button in view. At 1024 x 768 neither has room beside the
    // fields at that size.
    const Screen screens[] = {{{0, 0, 1024, 768}, 100, false, {0, 4, 14}},
                              {{0, 0, 1600, 1200}, 100, true, {0, 0, 0}},
                              {{0, 0, 1024, 768}, 150, false, {2, 13, 14}},
                              {{0, 0, 1600, 1200}, 150, false, {0, 0, 0}}};
    for (const Screen& screen : screens) {
        Zoom::Program().SetPercent(screen.zoom);
        QApplication::processEvents();
        const PlacementRoom first = testing::FirstRoomOn(*form, *windows[0], screen.room, screen.zoom / 100.0);
        const QRect& trainer = first.trainer;
        const QRect& controls = first.controls;
        const QRect& buttons = first.buttons;
        const std::vector<QRect>& fields = first.fields;
        ASSERT_TRUE(trainer.contains(buttons));
        ASSERT_GE(fields.size(), 10u);
        std::array<int, 3> order{0, 1, 2};
        do {
            SCOPED_TRACE(std::to_string(screen.room.width()) + " wide at " + std::to_string(screen.zoom) +
                         " %, order " + std::to_string(order[0]) + std::to_string(order[1]) + std::to_string(order[2]));
            PlacementRoom room{screen.room, trainer, controls, buttons, {}, fields};
            for (int i : order) {
                ToolWindowBase* w = windows[i];
                SCOPED_TRACE(w->objectName().toStdString());
                const QRect place = FirstPlace(*w, w->StartSize(), room, 8);
                EXPECT_TRUE(screen.room.contains(place));
                EXPECT_FALSE(place.intersects(buttons));
                if (screen.roomForAll) {
                    EXPECT_FALSE(place.intersects(controls));
                }
                if (room.others.empty()) {
                    const auto covers = [&](const QRect& r) {
                        return static_cast<int>(std::count_if(fields.begin(), fields.end(),
                                                              [&](const QRect& f) { return r.intersects(f); }));
                    };
                    const int covered = covers(place);
                    EXPECT_LE(covered, screen.mostFieldsCovered[static_cast<std::size_t>(i)]);
                    // No more than at its full size just below the buttons, level with the trainer.
                    const QRect belowButtons =
                        QRect(QPoint(trainer.left(), buttons.bottom() + 9), w->StartSize()) & screen.room;
                    EXPECT_LE(covered, covers(belowButtons));
                    // No smaller than its content reads at.
                    const QSize least = LeastSize(*w) + (w->frameGeometry().size() - w->geometry().size());
                    EXPECT_GE(place.width(), std::min(least.width(), screen.room.width()));
                    EXPECT_GE(place.height(), std::min(least.height(), screen.room.height() - buttons.bottom()));
                }
                room.others.push_back(place);
            }
        } while (std::next_permutation(order.begin(), order.end()));
    }
    Zoom::Program().ActualSize();
}

TEST_F(ToolWindowPlaces, EachIsAToolWindowThatEscapeClosesAndThatNeitherKeepsNorEndsTheProgram) {
    for (ToolWindowBase* w : windows) {
        SCOPED_TRACE(w->objectName().toStdString());
        ASSERT_TRUE(w->isVisible());
        EXPECT_EQ(w->windowType(), Qt::Tool);
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        EXPECT_FALSE(w->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        EXPECT_FALSE(w->testAttribute(Qt::WA_QuitOnClose));
        // Opened through the one placement, each is whole on its screen.
        EXPECT_TRUE(w->screen()->availableGeometry().contains(w->frameGeometry()));
        // The offscreen screen has room below the trainer's buttons.
        EXPECT_FALSE(w->frameGeometry().intersects(RoomBeside(*form, *w).buttons));
    }
    // Alone on the screen with the trainer, as a person opens one.
    const char* const items[] = {"Working1", "Network1", "Survey1"};
    for (ToolWindowBase* w : windows) w->close();
    for (std::size_t i = 0; i < windows.size(); ++i) {
        ToolWindowBase* w = windows[i];
        SCOPED_TRACE(w->objectName().toStdString());
        form->findChild<QAction*>(QString::fromLatin1(items[i]))->trigger();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
        // The offscreen platform leaves the keyboard with the trainer after
        // another tool window closed; a desktop gives it to the window opened.
        QApplication::setActiveWindow(w);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
    }
    EXPECT_TRUE(form->isVisible());
}

}  // namespace
}  // namespace korvel
