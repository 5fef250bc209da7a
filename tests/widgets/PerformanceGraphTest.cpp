#include "widgets/PerformanceGraph.h"

#include "engine/Errors.h"

#include <QApplication>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <random>
#include <ostream>
#include <string>
#include <vector>

namespace korvel {
namespace {

constexpr QRgb kBlack = 0x000000;
constexpr QRgb kGrid = 0x008000;
const QColor Aqua(0, 255, 255);
const QColor Orange(255, 128, 0);

QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

// One point per step, as the trainer window feeds the graph.
void Feed(TPerformanceGraph& graph, const std::vector<int>& values, QColor colour = Aqua) {
    for (int value : values) {
        graph.DataPoint(colour, value);
        graph.Update();
    }
}

// Rows of a colour in one column, top to bottom.
std::vector<int> RowsOf(const QImage& image, int x, QColor colour) {
    std::vector<int> rows;
    for (int y = 0; y < image.height(); ++y) {
        if (At(image, x, y) == (colour.rgb() & 0xFFFFFF)) {
            rows.push_back(y);
        }
    }
    return rows;
}

TEST(PerformanceGraph, StartsWithTheDefaultSettings) {
    TPerformanceGraph graph;
    EXPECT_EQ(graph.GridSize(), 15);
    EXPECT_EQ(graph.StepSize(), 3);
    EXPECT_EQ(graph.Scale(), 1000);
    EXPECT_TRUE(graph.testAttribute(Qt::WA_OpaquePaintEvent));
}

struct ScaleCase {
    const char* name;
    std::vector<int> values;
    int scale;
};

void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }

class ScaleSteps : public testing::TestWithParam<ScaleCase> {};

TEST_P(ScaleSteps, FollowTheLargestValueRoundedUpToHundreds) {
    TPerformanceGraph graph;
    graph.resize(346, 136);
    Feed(graph, GetParam().values);
    EXPECT_EQ(graph.Scale(), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(Values, ScaleSteps,
                         testing::Values(ScaleCase{"zero_stays_zero", {0}, 0}, ScaleCase{"one_rounds_up", {1}, 100},
                                         ScaleCase{"hundred_stays", {100}, 100},
                                         ScaleCase{"just_above_hundred", {101}, 200},
                                         ScaleCase{"largest_cycle_point", {200}, 200},
                                         ScaleCase{"largest_training_point", {404}, 500},
                                         ScaleCase{"largest_in_history_wins", {404, 4, 0, 8}, 500},
                                         ScaleCase{"rises_with_new_values", {4, 96, 204}, 300},
                                         ScaleCase{"negative_never_below_zero", {-250}, 0},
                                         ScaleCase{"top_of_32_bits_saturates", {2147483647}, 2147483600}),
                         [](const testing::TestParamInfo<ScaleCase>& info) { return std::string(info.param.name); });

TEST(PerformanceGraph, ScaleIsNotRecomputedBeforeTheFirstUpdate) {
    TPerformanceGraph graph;
    graph.resize(346, 136);
    graph.DataPoint(Aqua, 4);
    EXPECT_EQ(graph.Scale(), 1000);
    graph.Update();
    EXPECT_EQ(graph.Scale(), 100);
}

struct HistoryCase {
    int width, stepSize, steps;
};

void PrintTo(const HistoryCase& c, std::ostream* os) { *os << c.width << " wide, step " << c.stepSize; }

class History : public testing::TestWithParam<HistoryCase> {};

// A value keeps the scale up for exactly as many updates as the history
// holds steps: the update that completes it and the ones after it.
TEST_P(History, HoldsWidthDivStepPlusTwoSteps) {
    const HistoryCase& c = GetParam();
    TPerformanceGraph graph;
    graph.resize(c.width, 136);
    graph.SetStepSize(c.stepSize);
    graph.DataPoint(Aqua, 500);
    graph.Update();
    for (int n = 1; n < c.steps; ++n) {
        ASSERT_EQ(graph.Scale(), 500) << "after update " << n;
        graph.DataPoint(Aqua, 0);
        graph.Update();
    }
    ASSERT_EQ(graph.Scale(), 500);
    graph.Update();
    EXPECT_EQ(graph.Scale(), 0);
}

INSTANTIATE_TEST_SUITE_P(Widths, History,
                         testing::Values(HistoryCase{346, 3, 117}, HistoryCase{100, 3, 35}, HistoryCase{346, 5, 71}),
                         [](const testing::TestParamInfo<HistoryCase>& info) {
                             return std::to_string(info.param.width) + "_step_" + std::to_string(info.param.stepSize);
                         });

TEST(PerformanceGraph, SeventeenthPointInOneStepIsARangeError) {
    TPerformanceGraph graph;
    graph.resize(346, 136);
    for (int i = 0; i < 16; ++i) {
        graph.DataPoint(Aqua, i);
    }
    try {
        graph.DataPoint(Aqua, 16);
        FAIL() << "no error";
    } catch (const ERangeError& error) {
        EXPECT_STREQ(error.what(), "Range check error");
    }
    graph.Update();
    for (int i = 0; i < 16; ++i) {
        graph.DataPoint(Aqua, i);
    }
    EXPECT_THROW(graph.DataPoint(Aqua, 0), ERangeError);
}

struct HeightCase {
    int height, value, row;
};

void PrintTo(const HeightCase& c, std::ostream* os) { *os << c.value << " at height " << c.height; }

class Heights : public testing::TestWithParam<HeightCase> {};

// A value repeated draws a flat line ending in the last column, at height
// trunc(H * v / Scale) above the bottom row.
TEST_P(Heights, FlatLineSitsAtTheValuesHeight) {
    const HeightCase& c = GetParam();
    TPerformanceGraph graph;
    graph.resize(346, c.height);
    Feed(graph, {500, c.value, c.value});
    ASSERT_EQ(graph.Scale(), 500);
    for (int x = 343; x <= 345; ++x) {
        EXPECT_EQ(RowsOf(graph.Image(), x, Aqua), std::vector<int>{c.row}) << "column " << x;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, Heights,
                         testing::Values(HeightCase{136, 404, 135 - 109}, HeightCase{136, 250, 135 - 68},
                                         HeightCase{136, 300, 135 - 81}, HeightCase{136, 4, 135 - 1},
                                         HeightCase{136, 3, 135}, HeightCase{136, 499, 135 - 135},
                                         HeightCase{100, 404, 99 - 80}, HeightCase{100, 25, 99 - 5}),
                         [](const testing::TestParamInfo<HeightCase>& info) {
                             return "h" + std::to_string(info.param.height) + "_v" + std::to_string(info.param.value);
                         });

// After a skipped 0 nothing falls to the bottom; the next point rises from
// the bottom row instead of from the last drawn height.
TEST(PerformanceGraph, PolylineRestartsFromTheBottomAfterAZero) {
    TPerformanceGraph graph;
    graph.resize(346, 136);
    Feed(graph, {500, 300, 300, 0, 300});
    const QImage& image = graph.Image();
    const int row300 = 135 - 81;
    // The flat stretch before the 0 stays where it was (band 337..339).
    for (int x = 337; x <= 339; ++x) {
        EXPECT_EQ(RowsOf(image, x, Aqua), std::vector<int>{row300}) << "column " << x;
    }
    // The 0's own band shows no line down to the bottom...
    EXPECT_TRUE(RowsOf(image, 340, Aqua).empty());
    EXPECT_TRUE(RowsOf(image, 341, Aqua).empty());
    // ... and the new line climbs from the 0's vertex on the bottom row of
    // column 342 to the top of column 345.
    const std::vector<int> start = RowsOf(image, 342, Aqua);
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(start.back(), 135);
    EXPECT_EQ(RowsOf(image, 345, Aqua).front(), row300);
    for (int x = 342; x <= 345; ++x) {
        EXPECT_FALSE(RowsOf(image, x, Aqua).empty()) << "gap at column " << x;
    }
}

// Where a curve has no point before it, at its very first point and after a
// skipped 0, it starts on the bottom row, in the column of the step before:
// drawn step by step, rebuilt from the history, and scrolled on.
struct CurveStartCase {
    const char* name;
    bool scaleSetFirst;  // so the first point is drawn step by step, not by a rebuild
    std::vector<int> values;
    int startColumn;
};

void PrintTo(const CurveStartCase& c, std::ostream* os) { *os << c.name; }

class CurveStart : public testing::TestWithParam<CurveStartCase> {};

TEST_P(CurveStart, IsOnTheBottomRow) {
    const CurveStartCase& c = GetParam();
    TPerformanceGraph scrolled;
    TPerformanceGraph rebuilt;
    for (TPerformanceGraph* graph : {&scrolled, &rebuilt}) {
        graph->resize(346, 136);
        if (c.scaleSetFirst) {
            graph->SetScale(500);
        }
    }
    for (int value : c.values) {
        for (TPerformanceGraph* graph : {&scrolled, &rebuilt}) {
            graph->DataPoint(Aqua, value);
            graph->Update();
        }
        rebuilt.SetScale(rebuilt.Scale());
    }
    ASSERT_EQ(scrolled.Scale(), 500);
    for (const TPerformanceGraph* graph : {&scrolled, &rebuilt}) {
        SCOPED_TRACE(graph == &scrolled ? "scrolled" : "rebuilt");
        const std::vector<int> rows = RowsOf(graph->Image(), c.startColumn, Aqua);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.back(), 135);
        // Nothing of the curve lies before its start.
        EXPECT_TRUE(RowsOf(graph->Image(), c.startColumn - 1, Aqua).empty());
    }
    EXPECT_EQ(scrolled.Image(), rebuilt.Image());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurveStart,
    testing::Values(CurveStartCase{"first_point_drawn_alone", true, {500}, 342},
                    CurveStartCase{"first_point_with_a_new_scale", false, {500}, 342},
                    CurveStartCase{"first_point_scrolled_on", true, {500, 500, 500}, 336},
                    CurveStartCase{"after_a_skipped_zero", false, {500, 300, 0, 300}, 342},
                    CurveStartCase{"after_a_skipped_zero_scrolled_on", false, {500, 300, 0, 300, 300, 300}, 336}),
    [](const testing::TestParamInfo<CurveStartCase>& info) { return std::string(info.param.name); });

TEST(PerformanceGraph, ColoursFollowTheirOwnPolylines) {
    TPerformanceGraph graph;
    graph.resize(346, 136);
    Feed(graph, {500});
    for (int step = 0; step < 3; ++step) {
        graph.DataPoint(Orange, 150);
        graph.DataPoint(Aqua, 300);
        graph.Update();
    }
    ASSERT_EQ(graph.Scale(), 500);
    EXPECT_EQ(RowsOf(graph.Image(), 344, Aqua), std::vector<int>{135 - 81});
    EXPECT_EQ(RowsOf(graph.Image(), 344, Orange), std::vector<int>{135 - 40});
    // Orange had no point in the step before its first: it rose from the bottom row.
    EXPECT_EQ(RowsOf(graph.Image(), 336, Orange).back(), 135);
}

// Points are never drawn while the scale is 0, whatever their value.
TEST(PerformanceGraph, NothingIsDrawnAtScaleZero) {
    TPerformanceGraph graph;
    graph.resize(346, 136);
    graph.SetScale(0);
    Feed(graph, {-40, -40, -300});
    ASSERT_EQ(graph.Scale(), 0);
    for (int y = 0; y < 136; ++y) {
        for (int x = 0; x < 346; ++x) {
            const QRgb p = At(graph.Image(), x, y);
            ASSERT_TRUE(p == kBlack || p == kGrid) << x << "," << y;
        }
    }
}

// The horizontal grid lines stay on rows 0, 15, 30 ...; the vertical ones
// move left with the picture, one step per update.
TEST(PerformanceGraph, GridLinesScrollWithThePicture) {
    TPerformanceGraph graph;
    graph.resize(346, 136);
    graph.Update();  // 1000 -> 0: rebuilt
    for (int updates = 1; updates <= 12; ++updates) {
        SCOPED_TRACE(updates);
        const QImage& image = graph.Image();
        for (int y = 0; y < 136; ++y) {
            for (int x = 0; x < 346; ++x) {
                const bool line = y % 15 == 0 || (x + 3 * updates) % 15 == 0;
                ASSERT_EQ(At(image, x, y), line ? kGrid : kBlack) << x << "," << y;
            }
        }
        graph.Update();  // incremental: the scale stays 0
    }
}

// Whether a picture is scrolled in step by step or rebuilt from the history
// must not show: feed the same steps to two graphs, forcing a rebuild after
// every update of the second, and compare after each update.
TEST(PerformanceGraph, RebuildDrawsWhatScrollingDrew) {
    TPerformanceGraph scrolled;
    TPerformanceGraph rebuilt;
    scrolled.resize(346, 136);
    rebuilt.resize(346, 136);
    std::mt19937 random(3);
    std::uniform_int_distribution<int> error(0, 101);
    for (int step = 0; step < 400; ++step) {
        // Mostly small steps, sometimes jumps and zeros, a second colour now
        // and then; the scale changes only now and then.
        const int value = step % 37 == 0 ? 0 : 4 * error(random);
        for (TPerformanceGraph* graph : {&scrolled, &rebuilt}) {
            graph->DataPoint(Aqua, value);
            if (step % 3 == 0) {
                graph->DataPoint(Orange, 404 - value);
            }
            graph->Update();
        }
        rebuilt.SetScale(rebuilt.Scale());
        ASSERT_EQ(scrolled.Scale(), rebuilt.Scale());
        ASSERT_EQ(scrolled.Image(), rebuilt.Image()) << "after step " << step;
    }
}

TEST(PerformanceGraph, ScaleChangeRedrawsOlderStepsAtTheNewScale) {
    TPerformanceGraph graph;
    graph.resize(346, 136);
    Feed(graph, {100, 100, 100});
    ASSERT_EQ(graph.Scale(), 100);
    EXPECT_TRUE(RowsOf(graph.Image(), 341, Aqua).empty());  // at the top: row -1
    Feed(graph, {404});
    ASSERT_EQ(graph.Scale(), 500);
    // The step of age 2 (band 340..342) is now flat at 27 pixels up.
    EXPECT_EQ(RowsOf(graph.Image(), 341, Aqua), std::vector<int>{135 - 27});
}

TEST(PerformanceGraph, GrabShowsExactlyTheImage) {
    TPerformanceGraph graph;
    graph.resize(346, 136);
    Feed(graph, {4, 80, 200, 404, 0, 12, 96});
    EXPECT_EQ(graph.grab().toImage().convertToFormat(QImage::Format_RGB32), graph.Image());
}

// A resized graph redraws its history at the new size when next painted.
TEST(PerformanceGraph, ResizeRebuildsFromTheHistory) {
    TPerformanceGraph graph;
    graph.resize(346, 136);
    Feed(graph, {500, 250, 250});
    graph.resize(200, 100);
    const QImage shown = graph.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(graph.Image().size(), QSize(200, 100));
    EXPECT_EQ(shown, graph.Image());
    EXPECT_EQ(RowsOf(shown, 199, Aqua), std::vector<int>{99 - 50});
}

TEST(PerformanceGraph, ZeroSizeKeepsCountingSteps) {
    TPerformanceGraph graph;
    graph.resize(0, 0);
    Feed(graph, {404, 8});
    EXPECT_EQ(graph.Scale(), 500);
    EXPECT_TRUE(graph.Image().isNull());
}

class CountingGraph : public TPerformanceGraph {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        TPerformanceGraph::paintEvent(event);
    }
};

TEST(PerformanceGraph, UpdateRepaintsBeforeReturning) {
    CountingGraph graph;
    graph.resize(346, 136);
    graph.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    QApplication::processEvents();
    graph.paints = 0;
    graph.DataPoint(Aqua, 40);
    EXPECT_EQ(graph.paints, 0);
    graph.Update();
    EXPECT_EQ(graph.paints, 1);
}

}  // namespace
}  // namespace korvel
