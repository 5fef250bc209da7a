// Where a tool window first opens beside the trainer: at its right, else at
// its left, else over it, and whole on the screen whichever it is.
#include <gtest/gtest.h>

#include <QRect>

#include "ui/Placement.h"

namespace korvel {
namespace {

TEST(Placement, BesideTheTrainerWhereThereIsRoomElseOverItButNeverOffScreen) {
    const QRect trainer(218, 120, 733, 514);  // where the trainer first opens
    struct Case {
        const char* name;
        QSize window;
        QRect screen;
        QPoint expected;
    };
    const Case cases[] = {
        {"room at the right", {600, 500}, {0, 0, 1600, 1200}, {218 + 733 + 8, 120}},
        {"room at the left only", {200, 500}, {0, 0, 1024, 768}, {218 - 8 - 200, 120}},
        {"no room: over it, in from its corner", {680, 560}, {0, 0, 1024, 768}, {258, 160}},
        {"over it, pushed up to stay on screen", {700, 700}, {0, 0, 1024, 768}, {258, 68}},
        {"over it, pushed left to stay on screen", {1000, 560}, {0, 0, 1024, 768}, {24, 160}},
        {"larger than the screen: cut to it", {1300, 900}, {0, 0, 1024, 768}, {0, 0}},
        {"a screen that does not start at 0", {680, 560}, {1024, 0, 1024, 768}, {1024, 120}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QPoint place = PlaceBeside(trainer, c.window, c.screen, 8);
        EXPECT_EQ(place, c.expected);
        const QRect placed(place, FitToScreen(c.window, c.screen));
        EXPECT_TRUE(c.screen.contains(placed));
    }
    EXPECT_EQ(FitToScreen({1300, 900}, {0, 0, 1024, 768}), QSize(1024, 768));
}

}  // namespace
}  // namespace korvel
