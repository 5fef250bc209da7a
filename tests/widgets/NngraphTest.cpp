#include "widgets/Nngraph.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPixmap>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <ostream>
#include <string>
#include <vector>

namespace korvel {
namespace {

constexpr QRgb kBlack = 0x000000;
constexpr QRgb kGreen = 0x008000;
constexpr QRgb kRed = 0xFF0000;
constexpr QRgb kYellow = 0xFFFF00;

// QImage::pixel returns the alpha byte as well, 0xFF for an opaque pixel, so it is masked off to
// match the colour constants, which have none.
QRgb At(const QImage& image, int x, int y) { return image.pixel(x, y) & 0xFFFFFF; }

struct Coefficients {
    float a, b, c;
};

// Start weights of the trainer window: both lines lie below the image.
constexpr Coefficients StartLine1{0.6038f, 0.312f, 0.23f};
constexpr Coefficients StartLine2{0.21423f, 0.852f, 0.9832f};
// A horizontal line far above the image, to keep a line out of the picture.
constexpr Coefficients AboveImage{0.0f, 1.0f, -5.0f};

// The setters render one by one, so the pictures in between mix old and new coefficients; only the
// one after the last setter is meant to be looked at. Call this after resize, or the picture has
// the old size.
void SetLines(TNNGraph& graph, Coefficients line1, Coefficients line2) {
    graph.SetLine1A(line1.a);
    graph.SetLine1B(line1.b);
    graph.SetLine1C(line1.c);
    graph.SetLine2A(line2.a);
    graph.SetLine2B(line2.b);
    graph.SetLine2C(line2.c);
}

// QImage's comparison takes the pixel format into account, so the grab is brought to RGB32 before
// it is compared with Image().
QImage Grabbed(QWidget& widget) { return widget.grab().toImage().convertToFormat(QImage::Format_RGB32); }

// ---------------------------------------------------------------------------
// The graph

// Checks that line 1 (red) is drawn from (10, y0) towards (W - 1, y1),
// leaving the end point out: a red pixel at the start when it is inside,
// and in every column one red pixel within half a pixel of the exact line
// where that line is well inside the image, none where it is well outside.
void ExpectRedLine(const QImage& image, int y0, int y1) {
    const int w = image.width();
    const int h = image.height();
    // Rows per column: 185 wide, the line spans 184 - 10 = 174 columns, so from row 77 to row 25
    // the slope is -52 / 174, about -0.3.
    const double slope = double(y1 - y0) / double(w - 1 - 10);
    if (std::min(y0, y1) >= h) {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                ASSERT_NE(At(image, x, y), kRed) << x << "," << y;
            }
        }
        return;
    }
    // Up to one row per column, a line has exactly one pixel in each column it crosses. A steeper
    // one has several, and the count of one below would no longer hold.
    ASSERT_LE(std::abs(y1 - y0), w - 11) << "the checks below assume a flat line";
    if (y0 >= 0 && y0 < h) {
        EXPECT_EQ(At(image, 10, y0), kRed);
    }
    if (y1 >= 0 && y1 < h) {
        EXPECT_NE(At(image, w - 1, y1), kRed) << "end point drawn";
    }
    for (int x = 0; x < w; ++x) {
        const double exact = y0 + slope * (x - 10);
        std::vector<int> rows;
        for (int y = 0; y < h; ++y) {
            if (At(image, x, y) == kRed) {
                rows.push_back(y);
            }
        }
        const bool onLine = x >= 10 && x < w - 1;
        // The margins keep away from the top and bottom edges, where rounding decides whether the
        // pixel falls inside the image. At height 113 one red pixel is demanded for exact rows
        // between 0.5 and 111.5, and none beyond -0.5 or 112.5; in between either is accepted.
        if (onLine && exact > 0.5 && exact < h - 1.5) {
            ASSERT_EQ(rows.size(), 1u) << "column " << x;
        }
        if (!onLine || exact < -0.5 || exact > h - 0.5) {
            EXPECT_TRUE(rows.empty()) << "column " << x;
        }
        for (int y : rows) {
            EXPECT_LE(std::abs(y - exact), 0.5) << "column " << x;
        }
    }
}

struct EndPointCase {
    const char* name;
    Coefficients line;
    int y0, y1;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// instead of the bytes of the struct.
void PrintTo(const EndPointCase& c, std::ostream* os) { *os << c.name; }

class EndPoints : public testing::TestWithParam<EndPointCase> {};

TEST_P(EndPoints, LineOneRunsBetweenTheWorkedRows) {
    const EndPointCase& c = GetParam();
    TNNGraph graph;
    graph.resize(185, 113);
    SetLines(graph, c.line, AboveImage);
    ExpectRedLine(graph.Image(), c.y0, c.y1);
}

const float NaN = std::numeric_limits<float>::quiet_NaN();

// At height 113 the axis row and the scale are both 103, so an end row is 103 - 103 * y with y =
// -(a*x + c) / b, cut toward zero. For "rising", x = 0 gives y = 0.25 and 77.25, row 77; x = 1
// gives 0.75 and 25.75, row 25. "start_above" gives -51.5, which becomes -51 and not -52, and
// "just_above_square" gives about -0.8, which becomes row 0. A b that is zero or NaN puts both
// ends on row 103. The names become part of the test names, so they must be unique and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    At185x113, EndPoints,
    testing::Values(EndPointCase{"rising", {0.5f, -1.0f, 0.25f}, 77, 25},
                    EndPointCase{"start_below_image", {-1.0f, 1.0f, 0.5f}, 154, 51},
                    EndPointCase{"start_above_truncates_toward_zero", {1.0f, 1.0f, -1.5f}, -51, 51},
                    EndPointCase{"just_above_square_shows_on_top_row", {0.0f, -1.0f, 1.0078125f}, 0, 0},
                    EndPointCase{"zero_b_lies_on_axis", {1.0f, 0.0f, -0.5f}, 103, 103},
                    EndPointCase{"negative_zero_b_lies_on_axis", {1.0f, -0.0f, -0.5f}, 103, 103},
                    EndPointCase{"nan_b_lies_on_axis", {1.0f, NaN, 2.0f}, 103, 103},
                    EndPointCase{"start_weights_line_1_below", {0.6038f, 0.312f, 0.23f}, 178, 378},
                    EndPointCase{"start_weights_line_2_below", {0.21423f, 0.852f, 0.9832f}, 221, 247}),
    [](const testing::TestParamInfo<EndPointCase>& info) { return std::string(info.param.name); });

TEST(NNGraph, AllZeroCoefficientsPaintTheAxisYellowButItsLastPixel) {
    TNNGraph graph;
    graph.resize(185, 113);
    graph.SetLine1A(0);  // any setter renders at the new size
    const QImage& image = graph.Image();
    // With b zero both lines lie on the axis and yellow ends on top. Lines leave out their end
    // point at column 184 while the axis includes it, so that pixel stays green.
    for (int x = 10; x <= 183; ++x) {
        ASSERT_EQ(At(image, x, 103), kYellow) << "column " << x;
    }
    EXPECT_EQ(At(image, 184, 103), kGreen);
    EXPECT_EQ(At(image, 9, 103), kBlack);
    for (int y = 0; y <= 102; ++y) {
        ASSERT_EQ(At(image, 10, y), kGreen) << "row " << y;
    }
    for (int y = 104; y < 113; ++y) {
        ASSERT_EQ(At(image, 10, y), kBlack) << "row " << y;
    }
}

TEST(NNGraph, AxesMeetAndEndWhereTheRulesSay) {
    TNNGraph graph;
    graph.resize(185, 113);
    SetLines(graph, StartLine1, StartLine2);
    const QImage& image = graph.Image();
    for (int x = 10; x < 185; ++x) {
        ASSERT_EQ(At(image, x, 103), kGreen) << "column " << x;
    }
    for (int y = 0; y <= 103; ++y) {
        ASSERT_EQ(At(image, 10, y), kGreen) << "row " << y;
    }
    EXPECT_EQ(At(image, 9, 103), kBlack);
    EXPECT_EQ(At(image, 10, 104), kBlack);
    EXPECT_EQ(At(image, 11, 102), kBlack);
}

TEST(NNGraph, LineTwoIsDrawnOverLineOne) {
    TNNGraph graph;
    graph.resize(185, 113);
    SetLines(graph, {0.5f, -1.0f, 0.25f}, {0.5f, -1.0f, 0.25f});
    EXPECT_EQ(At(graph.Image(), 10, 77), kYellow);
    // Column 183 is the last one drawn: the exact row there is 25 + 52 / 174, about 25.3, so it
    // shares row 25 with the end point left out at 184.
    EXPECT_EQ(At(graph.Image(), 183, 25), kYellow);
}

struct LabelCells {
    QRect y, x;
};

// Works out the label cells independently of the picture, from the application's font and the
// graph's present labels and size. Measure before clearing a label, since an empty one gives a
// cell of no width.
LabelCells MeasuredCells(const TNNGraph& graph) {
    const QFontMetrics metrics(QApplication::font(), const_cast<TNNGraph*>(&graph));
    const int th = metrics.height();
    const int twY = metrics.horizontalAdvance(graph.YAxisLabel());
    const int twX = metrics.horizontalAdvance(graph.XAxisLabel());
    // The Y cell starts at column 14 on the top row. The X cell ends 4 columns short of the right
    // edge and 12 rows short of the bottom: QRect's right() and bottom() are inclusive, so at
    // 185x113 they are 180 and 100.
    return {QRect(14, 0, twY, th), QRect(graph.width() - twX - 4, graph.height() - 12 - th, twX, th)};
}

// Antialiased glyph edges blend green with the black cell, so any green level passes, and so does
// plain black.
bool IsGreenShade(QRgb pixel) { return qRed(pixel) == 0 && qBlue(pixel) == 0; }

// With both lines out of view only the axes and the labels show; glyphs stay
// inside their measured cells, in shades of green.
TEST(NNGraph, LabelsSitInTheirMeasuredCells) {
    TNNGraph graph;
    graph.resize(185, 113);
    graph.SetYAxisLabel("Weight 2");
    graph.SetXAxisLabel("Weight 1");
    SetLines(graph, StartLine1, StartLine2);
    const QImage& image = graph.Image();
    const LabelCells cells = MeasuredCells(graph);
    ASSERT_EQ(cells.x.right(), 185 - 5);
    ASSERT_EQ(cells.x.bottom(), 113 - 13);
    // Black counts as a shade of green, so empty cells would pass the loop; the ink counts prove
    // that glyphs were really drawn in both.
    int inkY = 0;
    int inkX = 0;
    for (int y = 0; y < 113; ++y) {
        for (int x = 0; x < 185; ++x) {
            const QRgb p = At(image, x, y);
            const bool axis = (x == 10 && y <= 103) || (y == 103 && x >= 10);
            if (cells.y.contains(x, y) || cells.x.contains(x, y)) {
                ASSERT_TRUE(IsGreenShade(p)) << x << "," << y;
                (cells.y.contains(x, y) ? inkY : inkX) += p != kBlack;
            } else if (axis) {
                ASSERT_EQ(p, kGreen) << x << "," << y;
            } else {
                ASSERT_EQ(p, kBlack) << x << "," << y;
            }
        }
    }
    EXPECT_GT(inkY, 0);
    EXPECT_GT(inkX, 0);
}

// A label of spaces shows its cell alone: black over everything beneath it,
// while the lines drawn afterwards stay visible over it.
TEST(NNGraph, WideLabelCellCoversTheAxisButNotTheLines) {
    TNNGraph graph;
    graph.resize(185, 113);
    graph.SetYAxisLabel("");
    const QFontMetrics metrics(QApplication::font(), &graph);
    QString spaces(" ");
    // The cell starts at column 185 - width - 4, so a width of at least 171 brings its left edge
    // to column 10 or further left, over the vertical axis.
    while (metrics.horizontalAdvance(spaces) < 185 - 14) {
        spaces += ' ';
    }
    graph.SetXAxisLabel(spaces);
    // Horizontal line 1 on row 96 (103 - 103 * 0.0625 = 96.5625).
    SetLines(graph, {0.0f, -1.0f, 0.0625f}, StartLine2);
    const QImage& image = graph.Image();
    const QRect cell = MeasuredCells(graph).x;
    ASSERT_LE(cell.left(), 10);
    ASSERT_TRUE(cell.contains(10, 96)) << "font too small for this check";
    for (int y = 0; y < 113; ++y) {
        const QRgb expected = cell.contains(10, y) ? kBlack : y <= 103 ? kGreen : kBlack;
        if (y == 96) {
            EXPECT_EQ(At(image, 10, y), kRed);
        } else {
            EXPECT_EQ(At(image, 10, y), expected) << "row " << y;
        }
    }
    for (int x = 11; x < 185; ++x) {
        const QRgb expected = x == 184 ? kBlack : kRed;
        ASSERT_EQ(At(image, x, 96), expected) << "column " << x;
    }
}

// The labels follow the application's font of the moment.
TEST(NNGraph, LabelsFollowAFontChange) {
    const QFont original = QApplication::font();
    TNNGraph graph;
    graph.resize(185, 113);
    SetLines(graph, StartLine1, StartLine2);
    // A copy, not a reference, because the same graph renders again below and the old picture is
    // needed for the comparison.
    const QImage before = graph.Image();
    QFont big = original;
    big.setPixelSize(24);
    QApplication::setFont(big);
    // Setting the value it already has is enough to make the graph render again, now with the big
    // font.
    graph.SetLine1A(graph.Line1A());
    TNNGraph fresh;
    fresh.resize(185, 113);
    SetLines(fresh, StartLine1, StartLine2);
    // Restored before the checks, when both pictures are already rendered, so that later tests get
    // the original font whatever the outcome here.
    QApplication::setFont(original);
    EXPECT_NE(graph.Image(), before);
    EXPECT_EQ(graph.Image(), fresh.Image());
}

TEST(NNGraph, EmptyLabelsDrawNothing) {
    TNNGraph graph;
    graph.resize(185, 113);
    SetLines(graph, StartLine1, StartLine2);
    // Measured while the labels are still "Y" and "X". Their cells lie clear of both axes, so once
    // the labels are gone these areas must be plain black and the rest unchanged.
    const LabelCells cells = MeasuredCells(graph);
    const QImage before = graph.Image();
    graph.SetYAxisLabel("");
    graph.SetXAxisLabel("");
    const QImage& after = graph.Image();
    for (int y = 0; y < 113; ++y) {
        for (int x = 0; x < 185; ++x) {
            if (cells.y.contains(x, y) || cells.x.contains(x, y)) {
                ASSERT_EQ(At(after, x, y), kBlack) << x << "," << y;
            } else {
                ASSERT_EQ(At(after, x, y), At(before, x, y)) << x << "," << y;
            }
        }
    }
}

TEST(NNGraph, ZeroSizeShowsNothingAndNeverFails) {
    for (const QSize size : {QSize(0, 0), QSize(0, 113), QSize(185, 0)}) {
        TNNGraph graph;
        graph.resize(size);
        SetLines(graph, {0.5f, -1.0f, 0.25f}, {1.0f, 1.0f, -1.5f});
        graph.SetXAxisLabel("X");
        EXPECT_TRUE(graph.Image().isNull()) << size.width() << "x" << size.height();
        EXPECT_TRUE(graph.grab().isNull());
    }
    TNNGraph fresh;
    EXPECT_EQ(fresh.size(), QSize(0, 0));
    EXPECT_TRUE(fresh.Image().isNull());
}

TEST(NNGraph, AtHeightTenEverythingLiesOnTheTopRow) {
    TNNGraph graph;
    graph.resize(185, 10);
    SetLines(graph, {0.5f, -1.0f, 0.25f}, {0, 0, 0});
    const QImage& image = graph.Image();
    for (int x = 10; x <= 183; ++x) {
        ASSERT_EQ(At(image, x, 0), kYellow) << "column " << x;
    }
    EXPECT_EQ(At(image, 184, 0), kGreen);
    // Only the line colours are excluded here, since the Y label may still put green below the top
    // row.
    for (int y = 1; y < 10; ++y) {
        for (int x = 0; x < 185; ++x) {
            ASSERT_NE(At(image, x, y), kRed);
            ASSERT_NE(At(image, x, y), kYellow);
        }
    }
}

TEST(NNGraph, BelowHeightTenTheAxisAndZeroLinesAreClippedAway) {
    TNNGraph graph;
    graph.resize(185, 6);
    // The Y cell starts on the top row and would show in so low an image. The X cell needs no
    // clearing: it ends on row 6 - 13 = -7, above the picture. The axis row is 6 - 10 = -4, which
    // takes the horizontal axis and both zero lines out of view too.
    graph.SetYAxisLabel("");
    const QImage& image = graph.Image();
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 185; ++x) {
            // Only the top of the vertical axis, from (10, 0) upwards, shows.
            ASSERT_EQ(At(image, x, y), x == 10 && y == 0 ? kGreen : kBlack) << x << "," << y;
        }
    }
}

// Below a width of 11 the lines run leftwards from column 10; a steep one
// reaches into the image at column W - 1.
TEST(NNGraph, NarrowControlShowsTheLeftwardLineEnd) {
    TNNGraph graph;
    graph.resize(8, 113);
    graph.SetYAxisLabel("");
    graph.SetXAxisLabel("");
    SetLines(graph, {1.0f, 1.0f, -1.5f}, AboveImage);  // from (10, -51) to (7, 51)
    const QImage& image = graph.Image();
    for (int y = 0; y < 113; ++y) {
        for (int x = 0; x < 7; ++x) {
            ASSERT_EQ(At(image, x, y), kBlack) << x << "," << y;
        }
    }
    // The line falls 102 rows over 3 columns, 34 rows a column, and is nearest to column 7 once it
    // is past 7.5, which is at row -51 + 85 = 34. That row is a tie and is left unchecked. Row 51
    // is the end point, which is not drawn.
    for (int y = 35; y <= 50; ++y) {
        EXPECT_EQ(At(image, 7, y), kRed) << "row " << y;
    }
    for (int y = 51; y < 113; ++y) {
        EXPECT_EQ(At(image, 7, y), kBlack) << "row " << y;
    }
    for (int y = 0; y < 34; ++y) {
        EXPECT_EQ(At(image, 7, y), kBlack) << "row " << y;
    }
}

struct OutOfRangeCase {
    const char* name;
    Coefficients line;
};

void PrintTo(const OutOfRangeCase& c, std::ostream* os) { *os << c.name; }

class OutOfRange : public testing::TestWithParam<OutOfRangeCase> {};

// Such a line is left out: the picture is the one without it.
TEST_P(OutOfRange, LineIsLeftOut) {
    TNNGraph graph;
    graph.resize(185, 113);
    SetLines(graph, StartLine1, StartLine2);
    // The start lines lie below the image, so this copy shows axes and labels only; any trace of
    // the tested line would make the pictures differ.
    const QImage without = graph.Image();
    SetLines(graph, GetParam().line, StartLine2);
    EXPECT_EQ(graph.Image(), without);
}

const float Inf = std::numeric_limits<float>::infinity();

// One bad end is enough to drop the line: "nan_a" and "row_beyond_32_bits_steep" have a usable
// start at row 51, but the end is NaN in the first and about -3.09e9 in the second, past the
// 32-bit minimum of -2147483648. "quotient_beyond_single" divides to 1e60, above the largest float
// of about 3.4e38, and infinity over infinity is NaN. A NaN in b is not among these cases, as it
// counts as zero and puts the line on the axis.
INSTANTIATE_TEST_SUITE_P(
    Coefficients, OutOfRange,
    testing::Values(OutOfRangeCase{"nan_a", {NaN, 1.0f, -0.5f}}, OutOfRangeCase{"nan_c", {0.5f, 1.0f, NaN}},
                    OutOfRangeCase{"infinite_a", {Inf, 1.0f, -0.5f}}, OutOfRangeCase{"infinite_c", {0.5f, -1.0f, -Inf}},
                    OutOfRangeCase{"quotient_beyond_single", {0.5f, 1e-30f, -1e30f}},
                    OutOfRangeCase{"infinite_b_and_c", {0.5f, Inf, Inf}},
                    OutOfRangeCase{"row_beyond_32_bits_steep", {-3e7f, 1.0f, -0.5f}},
                    OutOfRangeCase{"row_beyond_32_bits_flat", {0.0f, 1.0f, 1e30f}}),
    [](const testing::TestParamInfo<OutOfRangeCase>& info) { return std::string(info.param.name); });

// Rows just inside the 32-bit range are drawn, clipped exactly: this line
// rises from (10, 51) to row -2e9 at column 184, so it leaves the image
// straight up column 10.
TEST(NNGraph, SteepLineWithinRangeIsClippedExactly) {
    TNNGraph graph;
    graph.resize(185, 113);
    // The end row is about -103 * 1.94e7 = -1.998e9, just within 32 bits. Spread over 174 columns
    // that is over 11 million rows a column, so the whole visible part stays in column 10, from
    // the start row 51 up to row 0.
    SetLines(graph, {-1.94e7f, 1.0f, -0.5f}, StartLine2);
    const QImage& image = graph.Image();
    for (int y = 0; y < 113; ++y) {
        for (int x = 0; x < 185; ++x) {
            const bool expected = x == 10 && y <= 51;
            ASSERT_EQ(At(image, x, y) == kRed, expected) << x << "," << y;
        }
    }
}

TEST(NNGraph, GrabShowsExactlyTheImage) {
    TNNGraph graph;
    graph.resize(185, 113);
    graph.SetYAxisLabel("Input 2");
    SetLines(graph, {0.5f, -1.0f, 0.25f}, {1.0f, 1.0f, -1.5f});
    EXPECT_EQ(Grabbed(graph), graph.Image());
}

// A resize renders nothing by itself; the next paint renders at the new size.
TEST(NNGraph, ResizeRendersAtTheNextPaint) {
    TNNGraph graph;
    graph.resize(185, 113);
    SetLines(graph, {0.5f, -1.0f, 0.25f}, AboveImage);
    graph.resize(120, 60);
    EXPECT_EQ(graph.Image().size(), QSize(185, 113));
    // Grabbing paints the widget, and that paint is what brings the picture to the new size.
    const QImage shown = Grabbed(graph);
    EXPECT_EQ(graph.Image().size(), QSize(120, 60));
    EXPECT_EQ(shown, graph.Image());
    EXPECT_EQ(At(shown, 10, 50 - 13), kRed);  // h = 50: 50 - 50 * 0.25 = 37.5
}

// Counts paint events and passes them on, so the graph still draws as usual.
class CountingGraph : public TNNGraph {
public:
    int paints = 0;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        TNNGraph::paintEvent(event);
    }
};

using Setter = void (*)(TNNGraph&);

struct SetterCase {
    const char* name;
    Setter set;
};

void PrintTo(const SetterCase& c, std::ostream* os) { *os << c.name; }

class Setters : public testing::TestWithParam<SetterCase> {};

// Every setter renders at the size of the moment, also with the value it
// already holds and while hidden; when shown it repaints before returning.
TEST_P(Setters, RenderEvenWhenUnchangedOrHidden) {
    CountingGraph graph;
    graph.resize(90, 70);
    GetParam().set(graph);
    EXPECT_EQ(graph.Image().size(), QSize(90, 70));
    // A hidden widget gets no paint event, so the new size seen above comes from the setter
    // itself.
    EXPECT_EQ(graph.paints, 0);

    graph.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&graph));
    // Handles the paints left over from showing the window, so they cannot be counted later.
    QApplication::processEvents();
    graph.resize(60, 50);
    // Reset after the resize, in case that painted. No events are processed between the setter and
    // the check, so a paint that was merely scheduled would leave the count at 0.
    graph.paints = 0;
    GetParam().set(graph);
    EXPECT_EQ(graph.Image().size(), QSize(60, 50));
    EXPECT_EQ(graph.paints, 1);
}

// Each case writes back the value it has just read, so a setter that returned early on an
// unchanged value would fail. The lambdas capture nothing and therefore convert to the plain
// function pointer Setter.
INSTANTIATE_TEST_SUITE_P(Unchanged, Setters,
                         testing::Values(SetterCase{"YAxisLabel", [](TNNGraph& g) { g.SetYAxisLabel(g.YAxisLabel()); }},
                                         SetterCase{"XAxisLabel", [](TNNGraph& g) { g.SetXAxisLabel(g.XAxisLabel()); }},
                                         SetterCase{"Line1A", [](TNNGraph& g) { g.SetLine1A(g.Line1A()); }},
                                         SetterCase{"Line1B", [](TNNGraph& g) { g.SetLine1B(g.Line1B()); }},
                                         SetterCase{"Line1C", [](TNNGraph& g) { g.SetLine1C(g.Line1C()); }},
                                         SetterCase{"Line2A", [](TNNGraph& g) { g.SetLine2A(g.Line2A()); }},
                                         SetterCase{"Line2B", [](TNNGraph& g) { g.SetLine2B(g.Line2B()); }},
                                         SetterCase{"Line2C", [](TNNGraph& g) { g.SetLine2C(g.Line2C()); }}),
                         [](const testing::TestParamInfo<SetterCase>& info) { return std::string(info.param.name); });

TEST(NNGraph, StartsWithTheDefaultProperties) {
    TNNGraph graph;
    EXPECT_EQ(graph.YAxisLabel(), "Y");
    EXPECT_EQ(graph.XAxisLabel(), "X");
    EXPECT_TRUE(graph.testAttribute(Qt::WA_OpaquePaintEvent));
    for (float value :
         {graph.Line1A(), graph.Line1B(), graph.Line1C(), graph.Line2A(), graph.Line2B(), graph.Line2C()}) {
        EXPECT_EQ(value, 0.0f);
    }
}

}  // namespace
}  // namespace korvel
