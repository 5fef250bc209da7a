// View > Zoom: the trainer and its tool windows grow from 100 % to 200 % by
// the keys, the trainer keeping its proportions and its controls' places
// relative to each other, and Actual Size puts back the designed layout.
#include <QAction>
#include <QApplication>
#include <QFont>
#include <QMenuBar>
#include <QComboBox>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <array>
#include <map>
#include <string>
#include <vector>

#include "tests/ui/WindowDriver.h"
#include "ui/FieldEdit.h"
#include "ui/ErrorHistoryView.h"
#include "ui/InputSquareView.h"
#include "ui/NetworkView.h"
#include "ui/NetworkWindow.h"
#include "ui/Placement.h"
#include "ui/RowsModel.h"
#include "ui/StartKorvel.h"
#include "ui/SurveyWindow.h"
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

double SizeOf(const QFont& font) { return font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF(); }
double FontSize(const QWidget& w) { return SizeOf(w.font()); }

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

class ToolWindowsUnderZoom : public ZoomTest {
protected:
    void SetUp() override {
        ZoomTest::SetUp();
        for (QAction* item : {form->Working1, form->Network1, form->Survey1}) item->trigger();
        windows = {tools->Working(), tools->Network(), tools->Survey()};
        for (ToolWindowBase* w : windows) ASSERT_NE(w, nullptr);
        for (std::size_t i = 0; i < windows.size(); ++i) starts[i] = windows[i]->StartSize();
    }
    std::array<ToolWindowBase*, 3> windows{};
    // What each asks for at 100 %: at a zoom, as much more on a screen that
    // has the room, which the test platform's small screen does not.
    std::array<QSize, 3> starts{};
};

void Settle() {
    for (int i = 0; i < 8; ++i) QApplication::processEvents();
}

// What the widget shows is whole: within the visible part of the window's
// scrolled content.
bool InView(const QWidget& widget, const QAbstractScrollArea& scroller) {
    const QWidget* window = widget.window();
    const QRect seen(scroller.viewport()->mapTo(window, QPoint(0, 0)), scroller.viewport()->size());
    return seen.contains(QRect(widget.mapTo(window, QPoint(0, 0)), widget.size())) && window->rect().contains(seen);
}

// Each tool window at its first place beside the trainer, on each screen and
// at each zoom: the Network window's drawing no smaller than its text reads
// at for the zoom, its table showing every row and every text of every
// column whole, scrolling the columns where they do not fit; the Survey
// window's buttons in view whatever its settings scroll; each window whole on
// the screen.
TEST_F(ToolWindowsUnderZoom, EachReadsAtItsFirstPlaceOnEveryScreenAtEveryZoom) {
    const QRect screens[] = {{0, 0, 1024, 768}, {0, 0, 1280, 800}, {0, 0, 1920, 1080}};
    NetworkWindow& network = *tools->Network();
    SurveyWindow& survey = *tools->Survey();
    for (const QRect& screen : screens) {
        for (const int zoom : {100, 150, 200}) {
            SCOPED_TRACE(std::to_string(screen.width()) + " x " + std::to_string(screen.height()) + " at " +
                         std::to_string(zoom) + " %");
            Zoom::Program().SetPercent(zoom);
            const double factor = zoom / 100.0;
            Settle();
            std::vector<QRect> places;
            for (std::size_t i = 0; i < windows.size(); ++i) {
                ToolWindowBase* w = windows[i];
                SCOPED_TRACE(w->objectName().toStdString());
                places.push_back(
                    FirstPlace(*w, ZoomedSize(starts[i], factor), testing::FirstRoomOn(*form, *w, screen, factor), 8));
                EXPECT_TRUE(screen.contains(places.back()));
                w->resize(places.back().size() - (w->frameGeometry().size() - w->size()));
            }
            Settle();

            // The drawing whole across the window; no smaller than its text
            // reads at for the zoom where the window covers the trainer's
            // fields.
            const auto* scrolled = network.findChild<QScrollArea*>(QStringLiteral("WindowScroller"));
            ASSERT_NE(scrolled, nullptr);
            EXPECT_LE(network.View->width(), scrolled->viewport()->width());
            EXPECT_EQ(scrolled->horizontalScrollBar()->maximum(), 0);
            const QSize least = network.View->ReadableSize();
            EXPECT_NEAR(least.width(), NetworkPicture::kDesignWidth * NetworkView::kLeastScale * factor, 1.0);
            const std::vector<QRect> fields = testing::FirstRoomOn(*form, network, screen, factor).fields;
            if (std::any_of(fields.begin(), fields.end(), [&](const QRect& f) { return places[1].intersects(f); })) {
                EXPECT_GE(network.View->width(), least.width());
                EXPECT_GE(network.View->height(), least.height());
            } else {
                // Clear of the fields, it may be cut to three quarters of that.
                EXPECT_GE(network.width(), least.width() * 3 / 4);
            }

            const QTableView& rows = *network.Rows;
            const QAbstractItemModel& model = *rows.model();
            EXPECT_GE(rows.viewport()->height(), model.rowCount() * rows.rowHeight(0)) << "every row shown";
            QFont bold = rows.font();
            bold.setBold(true);
            const QFontMetrics cells(bold);
            const QFontMetrics captions(rows.horizontalHeader()->font());
            for (int column = 0; column < model.columnCount(); ++column) {
                int needed = captions.horizontalAdvance(model.headerData(column, Qt::Horizontal).toString());
                for (int row = 0; row < model.rowCount(); ++row) {
                    needed = std::max(needed, cells.horizontalAdvance(model.index(row, column).data().toString()));
                }
                EXPECT_GE(rows.columnWidth(column), needed + 8) << "column " << column;
            }
            if (rows.horizontalHeader()->length() > rows.viewport()->width()) {
                EXPECT_TRUE(rows.horizontalScrollBar()->isVisible()) << "columns cut without a scroll bar";
            }

            const auto* outer = survey.findChild<QScrollArea*>(QStringLiteral("WindowScroller"));
            auto* settings = survey.findChild<QScrollArea*>(QStringLiteral("SettingsScroller"));
            ASSERT_NE(outer, nullptr);
            ASSERT_NE(settings, nullptr);
            for (const QWidget* control : std::initializer_list<const QWidget*>{
                     survey.Run, survey.Cancel, survey.Progress, survey.TryInTrainer, survey.Export}) {
                EXPECT_TRUE(InView(*control, *outer)) << control->objectName().toStdString();
            }
            // The settings scroll, under the buttons' row, to the last of them.
            settings->ensureWidgetVisible(survey.MapKindChoice);
            EXPECT_TRUE(InView(*survey.MapKindChoice, *settings));
            EXPECT_TRUE(InView(*survey.Run, *outer));
            EXPECT_TRUE(InView(*settings, *outer));
        }
    }
}

// A zoom reaches an open tool window at once: every text in it, each set on
// one part (the verdict's bold) as much as the rest, the drawings' room, the
// table's rows and columns and the fields made as wide as a number; and
// Actual Size puts each back.
TEST_F(ToolWindowsUnderZoom, AZoomChangeReachesEveryTextDrawingAndFieldOfAnOpenWindow) {
    NetworkWindow& network = *tools->Network();
    SurveyWindow& survey = *tools->Survey();
    std::map<const QWidget*, double> fonts;
    for (ToolWindowBase* w : windows) {
        fonts[w] = FontSize(*w);
        for (const QWidget* part : w->findChildren<QWidget*>()) {
            if (!part->isWindow()) fonts[part] = FontSize(*part);
        }
    }
    const QWidget* const drawings[] = {network.View, network.Map, network.History};
    std::vector<QSize> least;
    for (const QWidget* d : drawings) least.push_back(d->minimumSizeHint());
    const QSize readable = network.View->ReadableSize();
    const int section = network.Rows->horizontalHeader()->minimumSectionSize();
    const int rowHeight = network.Rows->verticalHeader()->defaultSectionSize();
    const int field = survey.YFrom->width();

    form->ZoomIn1->trigger();
    form->ZoomIn1->trigger();
    Settle();
    for (const auto& [part, size] : fonts) {
        EXPECT_NEAR(FontSize(*part), 1.5 * size, 1.0)
            << part->window()->objectName().toStdString() << " " << part->metaObject()->className() << " "
            << part->objectName().toStdString();
    }
    // The height each drawing keeps, and the size the network's text reads at.
    for (std::size_t i = 0; i < std::size(drawings); ++i) {
        SCOPED_TRACE(drawings[i]->objectName().toStdString());
        EXPECT_NEAR(drawings[i]->minimumSizeHint().height(), 1.5 * least[i].height(), 1.0);
    }
    EXPECT_NEAR(network.View->ReadableSize().width(), 1.5 * readable.width(), 1.0);
    EXPECT_NEAR(network.View->ReadableSize().height(), 1.5 * readable.height(), 1.0);
    EXPECT_GE(network.Rows->horizontalHeader()->minimumSectionSize(), 1.4 * section);
    EXPECT_GE(network.Rows->verticalHeader()->defaultSectionSize(), 1.3 * rowHeight);
    EXPECT_NEAR(survey.YFrom->width(), 1.5 * field, 1.0);
    for (ToolWindowBase* w : windows) {
        EXPECT_TRUE(w->screen()->availableGeometry().contains(w->frameGeometry())) << w->objectName().toStdString();
    }

    form->ActualSize1->trigger();
    Settle();
    for (const auto& [part, size] : fonts) EXPECT_EQ(FontSize(*part), size) << part->objectName().toStdString();
    EXPECT_EQ(network.View->ReadableSize(), readable);
    EXPECT_EQ(network.Rows->horizontalHeader()->minimumSectionSize(), section);
    EXPECT_EQ(survey.YFrom->width(), field);
}

// Each window first opened at 150 % has every text in it at 150 %: the
// table's captions as much as its cells.
TEST_F(ZoomTest, AToolWindowOpenedAfterAZoomHasEveryTextAtIt) {
    form->ZoomIn1->trigger();
    form->ZoomIn1->trigger();
    for (QAction* item : {form->Working1, form->Network1, form->Survey1}) item->trigger();
    for (const QWidget* window :
         std::initializer_list<const QWidget*>{tools->Working(), tools->Network(), tools->Survey()}) {
        ASSERT_NE(window, nullptr);
        for (const QWidget* part : window->findChildren<QWidget*>()) {
            if (part->isWindow()) continue;
            EXPECT_GE(FontSize(*part), 1.5 * SizeOf(QApplication::font(part)) - 1.0)
                << window->objectName().toStdString() << " " << part->metaObject()->className() << " "
                << part->objectName().toStdString();
        }
    }
}

}  // namespace
}  // namespace korvel
