// The map read as a person reads it: every text where it can be read whole,
// ticks at round values in their place, scales that stay apart for readers
// with any colour vision, and each kind's cells as its legend says.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QGuiApplication>

#include <array>
#include <map>
#include <memory>
#include <set>
#include <cmath>
#include <string>

#include "survey/Grid.h"
#include "surveymap/SurveyMap.h"

namespace korvel {
namespace {

// ---------------------------------------------------------------- fixtures

struct MapCase {
    // More than a label: Finished keeps its surveys under this name, so two cases must not share
    // one, and DataOf looks for the word "negative" in it to decide whether the axes are shown as
    // weights.
    const char* name;
    // From, to and count, running up the map; the momenta run across it.
    GridAxis rates;
    GridAxis momenta;
    std::uint32_t seeds;
};

// The reference grid, a small one, negative values of the width that used to
// lose their minus sign, many seeds, and one cell.
const MapCase kMaps[] = {
    {"reference 40 x 20 x 5", {0.05, 2, 40}, {0, 0.95, 20}, 5},
    {"small 3 x 2", {0.1, 1.5, 3}, {0, 0.9, 2}, 3},
    {"negative weight-style axes", {-0.10075556, 0.9, 11}, {-0.057977777, 0.9, 7}, 2},
    {"20 seeds a cell", {0.05, 2, 8}, {0, 0.95, 5}, 20},
    {"one cell", {0.5, 0.5, 1}, {0.9, 0.9, 1}, 1},
    {"axes that run backwards", {2, 0.05, 12}, {0.95, 0, 6}, 2},
};
// The kinds most layout tests go through for each grid. A new kind has to be added here to be
// covered by them.
constexpr std::array<MapKind, 3> kKinds{MapKind::Converged, MapKind::Speed, MapKind::Outcomes};

// Runs the survey of a case the first time it is asked for and keeps it until the program ends, so
// the many tests over kMaps pay for each grid once. The reference stays valid as more cases are
// added, because the map holds pointers and the surveys do not move.
const Survey& Finished(const MapCase& c) {
    static std::map<std::string, std::unique_ptr<Survey>> done;
    // The first look-up of a name puts in an empty pointer. Taken by reference, so the assignment
    // below fills the map's own entry.
    auto& survey = done[c.name];
    if (!survey) {
        SurveySettings settings;
        settings.Y.Values = AxisValues(c.rates);
        settings.X.Values = AxisValues(c.momenta);
        settings.SeedCount = c.seeds;
        survey = std::make_unique<Survey>(settings, 0);
        survey->Start();
        survey->Wait();
    }
    return *survey;
}

// The map data a test works on: the finished survey's, with a mark added and, for the negative
// case, with weights for axis names.
SurveyMapData DataOf(const MapCase& c, MapKind kind) {
    SurveyMapData data = MapDataOf(Finished(c), kind);
    if (std::string(c.name).find("negative") != std::string::npos) {
        // The survey itself ran over rates and momenta; just the names and captions change, to get
        // the longer texts of weight axes. The right side is built in full before it is assigned,
        // so reading Values from the object being replaced is sound.
        data.Up = {"Weight5", "start value of Weight5", data.Up.Values};
        data.Across = {"Weight6", "start value of Weight6", data.Across.Values};
    }
    // Across first, then up. The first value across and the last one up meet in a corner cell, the
    // hardest place for the ring, since part of it may reach beyond the plot.
    data.Mark = std::make_pair(data.Across.Values.front(), data.Up.Values.back());
    return data;
}

std::string Where(const MapCase& c, MapKind kind) {
    return std::string(c.name) + ", kind " + std::to_string(static_cast<int>(kind));
}

// The width the text needs in the font the map is drawn with, measured here anew so that the
// layout's own rectangles are not taken on trust.
int Advance(const MapText& text) { return QFontMetrics(MapFont(text.FontPixels)).horizontalAdvance(text.Text); }

// Nearly white counts as paper, so the faintest edge of a smoothed letter is not taken for ink.
bool Blank(QRgb pixel) { return qRed(pixel) > 245 && qGreen(pixel) > 245 && qBlue(pixel) > 245; }

// ---------------------------------------------------------------- texts

TEST(SurveyMapText, EveryTextIsWholeInsideTheImageAndTouchesNoOther) {
    // Works on the layout alone, without drawing. The test after it compares the drawing with that
    // layout, and the two together show that the texts can be read in the image.
    for (const MapCase& c : kMaps) {
        for (const MapKind kind : kKinds) {
            const SurveyMapData data = DataOf(c, kind);
            const SurveyMapLayout layout(data);
            const QRect image(QPoint(0, 0), layout.ImageSize());
            const auto& texts = layout.Texts();
            for (std::size_t i = 0; i < texts.size(); ++i) {
                const MapText& text = texts[i];
                const std::string what = Where(c, kind) + ": '" + text.Text.toStdString() + "'";
                EXPECT_TRUE(image.contains(text.Rect)) << what;
                // Whole: the rectangle holds the text's advance and the font's height.
                const int along = text.Vertical ? text.Rect.height() : text.Rect.width();
                // Vertical text is turned by a quarter, so its length lies along the rectangle's
                // height and the font's height along its width.
                const int across = text.Vertical ? text.Rect.width() : text.Rect.height();
                EXPECT_GE(along, Advance(text)) << what;
                EXPECT_GE(across, QFontMetrics(MapFont(text.FontPixels)).height()) << what;
                EXPECT_FALSE(text.Rect.intersects(layout.Plot())) << what;
                // Starting behind i compares each pair once and never a text with itself.
                for (std::size_t j = i + 1; j < texts.size(); ++j) {
                    EXPECT_FALSE(text.Rect.intersects(texts[j].Rect))
                        << what << " overlaps '" << texts[j].Text.toStdString() << "'";
                }
                for (const LegendSwatch& swatch : layout.Swatches())
                    EXPECT_FALSE(text.Rect.intersects(swatch.Box)) << what;
                // A map has a bar or steps depending on its kind and its number of seeds, so the
                // bar may be absent.
                if (layout.Bar()) {
                    EXPECT_FALSE(text.Rect.intersects(*layout.Bar())) << what;
                }
            }
            EXPECT_TRUE(image.contains(layout.Legend())) << Where(c, kind);
            EXPECT_FALSE(layout.Legend().intersects(layout.Plot())) << Where(c, kind);
        }
    }
}

// What is drawn is what the layout says: outside the plot, no ink falls
// outside the texts, ticks and legend (a label cut at the edge, or drawn
// wider than measured, would), and every text leaves ink in its place.
TEST(SurveyMapText, TheRenderedInkStaysInTheMeasuredRectangles) {
    for (const MapCase& c : kMaps) {
        for (const MapKind kind : kKinds) {
            const SurveyMapData data = DataOf(c, kind);
            const SurveyMapLayout layout(data);
            const QImage map = RenderSurveyMap(data);
            // Has to hold before any pixel is read, because the rectangles below are in the
            // layout's coordinates.
            ASSERT_EQ(map.size(), layout.ImageSize()) << Where(c, kind);
            // The places where ink may be, each one pixel larger on every side than the layout
            // says, to leave room for outlines and smoothed edges. The plot is the first of them,
            // as this test asks nothing about its inside.
            std::vector<QRect> allowed{layout.Plot().adjusted(-1, -1, 1, 1)};
            if (layout.Mark()) {
                // Three pixels more than the radius leave room for the width of the ring's line.
                // The square is 2r + 1 wide, so the mark's own pixel is its exact middle.
                const int r = layout.MarkRadius() + 3;
                allowed.push_back(QRect(*layout.Mark() - QPoint(r, r), QSize(2 * r + 1, 2 * r + 1)));
            }
            for (const MapText& text : layout.Texts()) allowed.push_back(text.Rect.adjusted(-1, -1, 1, 1));
            for (const QLine& line : layout.TickLines()) {
                // A tick may be given from either end; normalized turns a rectangle with negative
                // width or height the right way round, as otherwise it would contain no point.
                allowed.push_back(QRect(line.p1(), line.p2()).normalized().adjusted(-1, -1, 1, 1));
            }
            for (const LegendSwatch& swatch : layout.Swatches()) allowed.push_back(swatch.Box.adjusted(-1, -1, 1, 1));
            if (layout.Bar()) allowed.push_back(layout.Bar()->adjusted(-1, -1, 1, 1));
            int stray = 0;
            for (int y = 0; y < map.height(); ++y) {
                for (int x = 0; x < map.width(); ++x) {
                    if (Blank(map.pixel(x, y))) continue;
                    const QPoint p(x, y);
                    if (std::none_of(allowed.begin(), allowed.end(), [&](const QRect& r) { return r.contains(p); })) {
                        // Reports the first stray pixel of a map and merely counts the others, or
                        // one cut label would fill the log with hundreds of failures.
                        if (stray++ == 0) ADD_FAILURE() << Where(c, kind) << ": ink at " << x << "," << y;
                    }
                }
            }
            for (const MapText& text : layout.Texts()) {
                // The other direction: a text the layout lists but the drawing leaves out has no
                // stray ink, so it has to be looked for in its own rectangle. Both loops stop at
                // the first pixel found.
                bool ink = false;
                for (int y = text.Rect.top(); y <= text.Rect.bottom() && !ink; ++y) {
                    for (int x = text.Rect.left(); x <= text.Rect.right() && !ink; ++x) ink = !Blank(map.pixel(x, y));
                }
                EXPECT_TRUE(ink) << Where(c, kind) << ": nothing drawn for '" << text.Text.toStdString() << "'";
            }
        }
    }
}

// ---------------------------------------------------------------- ticks

// The tick labels of one axis: those under the plot, or those left of it.
std::vector<MapText> TickLabels(const SurveyMapLayout& layout, bool across) {
    std::vector<MapText> labels;
    for (const MapText& text : layout.Texts()) {
        if (text.Kind != MapText::Role::TickLabel) continue;
        // The comparison in brackets is true for a label below the plot. Setting it equal to
        // across picks those for the across axis, and with across false the labels at the side.
        if (across == (text.Rect.top() > layout.Plot().bottom())) labels.push_back(text);
    }
    return labels;
}

// Works back from the printed labels: the first two give the step, and from it follow the number
// of decimals, the values and the places that the labels must have.
TEST(SurveyMapTicks, StandAtRoundValuesInTheirPlaceWithTheDigitsTheStepNeeds) {
    for (const MapCase& c : kMaps) {
        const SurveyMapData data = DataOf(c, MapKind::Converged);
        const SurveyMapLayout layout(data);
        for (const bool across : {true, false}) {
            const std::string what = std::string(c.name) + (across ? ", across" : ", up");
            const auto labels = TickLabels(layout, across);
            const std::size_t values = across ? data.Across.Values.size() : data.Up.Values.size();
            ASSERT_FALSE(labels.empty()) << what;
            if (values < 2) continue;  // one value labels itself
            ASSERT_GE(labels.size(), 2u) << what;
            // Taken without its sign, since on an axis that runs backwards the labels may fall.
            const double step = std::fabs(labels[1].Text.toDouble() - labels[0].Text.toDouble());
            // The power of ten at or below the step: for 0.2 it is 0.1, which leaves a mantissa of
            // 2. The small addend is for steps such as 0.1, whose logarithm may come out a hair
            // below -1 and would then be floored to -2.
            const double power = std::pow(10.0, std::floor(std::log10(step) + 1e-9));
            const double mantissa = step / power;
            // A round step is 1, 2 or 5 times a power of ten.
            EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 ||
                        std::fabs(mantissa - 5) < 1e-6)
                << what << ": step " << step;
            // As many decimals as the step needs: 0.2 gives one, 0.05 gives two, and 20 gives
            // none, where the logarithm is positive and max holds the count at 0.
            const int decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
            for (std::size_t i = 0; i < labels.size(); ++i) {
                bool number = false;
                const double value = labels[i].Text.toDouble(&number);
                ASSERT_TRUE(number) << what << ": " << labels[i].Text.toStdString();
                const qsizetype point = labels[i].Text.indexOf(QLatin1Char('.'));
                // Counts the digits after the point, so "0.5" beside "0.50" on one axis fails, and
                // so does a point where the step is whole.
                EXPECT_EQ(point < 0 ? 0 : labels[i].Text.size() - point - 1, decimals)
                    << what << ": " << labels[i].Text.toStdString();
                // Each label must be a multiple of the step. remainder measures to the nearest
                // multiple, so a value a rounding error too small gives about 0, where fmod would
                // give nearly a whole step.
                EXPECT_NEAR(std::remainder(value, step), 0.0, step * 1e-6) << what;
                if (i > 0) {
                    EXPECT_NEAR(std::fabs(value - labels[i - 1].Text.toDouble()), step, step * 1e-6) << what;
                }
                // Empty for a value off the plot, so this also shows that no tick lies outside the
                // grid.
                const auto at = across ? layout.AcrossAt(value) : layout.UpAt(value);
                ASSERT_TRUE(at) << what << ": " << value;
                const double centre =
                    across ? QRectF(labels[i].Rect).center().x() : QRectF(labels[i].Rect).center().y();
                // The rectangle is in whole pixels while the place is not, hence a pixel and a
                // half of leeway.
                EXPECT_NEAR(centre, *at, 1.5) << what << ": " << labels[i].Text.toStdString();
            }
        }
    }
}

TEST(SurveyMapTicks, AValueSitsBetweenTheCentresOfTheCellsAroundIt) {
    const SurveyMapLayout reference(DataOf(kMaps[0], MapKind::Converged));
    // Rate 1 is the 20th rate of 0.05 ... 2, momentum 0.5 the 11th of 0 ... 0.95.
    EXPECT_NEAR(*reference.UpAt(1.0), QRectF(reference.CellRect(19, 0)).center().y(), 0.51);
    // CellRect takes the index up and then the index across, both from 0. The steps are 1.95 / 39
    // = 0.05 and 0.95 / 19 = 0.05, which puts rate 1 at index 19 and momentum 0.5 at index 10.
    EXPECT_NEAR(*reference.AcrossAt(0.5), QRectF(reference.CellRect(0, 10)).center().x(), 0.51);
    // 0 lies halfway between -0.1 and 0.1 (the first two of -0.1 ... 0.9 in 6).
    SurveyMapData weights;
    // The step is 1.0 / 5 = 0.2, so the values are -0.1, 0.1, 0.3 and on to 0.9, and 0 is not one
    // of them. No cells are filled in, as the layout needs the axes alone.
    weights.Up = {"Weight5", "Weight5", AxisValues({-0.1, 0.9, 6})};
    weights.Across = {"Weight6", "Weight6", AxisValues({0, 1, 2})};
    const SurveyMapLayout layout(weights);
    const double halfway =
        (QRectF(layout.CellRect(0, 0)).center().y() + QRectF(layout.CellRect(1, 0)).center().y()) / 2;
    // The tolerance is this tight because UpAt gives a fraction of a pixel and is not rounded to a
    // whole one.
    EXPECT_NEAR(*layout.UpAt(0.0), halfway, 1e-6);
    EXPECT_FALSE(layout.UpAt(2.0)) << "off the plot";
}

// The window finds cells with the layout of the grid's counts; for a survey
// of rates and momenta it is the rendered map's own.
TEST(SurveyMapLayout, TheGridsLayoutIsTheRenderedOnesForRatesAndMomenta) {
    // MapDataOf is used here and not DataOf, which would turn one case into weight axes and put a
    // mark on all of them; the promise is made for plain surveys of rates and momenta.
    for (const MapCase& c : kMaps) {
        const SurveyMapData data = MapDataOf(Finished(c));
        EXPECT_EQ(SurveyMapLayout(data).Plot(),
                  SurveyMapLayout(data.Up.Values.size(), data.Across.Values.size()).Plot())
            << c.name;
    }
}

// ---------------------------------------------------------------- title

TEST(SurveyMapTitle, SaysInPlainWordsWhatWasRun) {
    // Details the texts pin down: "1 seed" without an s, a comma in 1,000, and a threshold written
    // without needless decimals, so that 1.0 reads 1.
    EXPECT_EQ(SurveyMapTitle("XOR", "random start weights", 20, MapKind::Converged, 1.0),
              "XOR, random start weights, 20 seeds a cell: share that converged (the error sum of 101 samples stays "
              "below 1)");
    EXPECT_EQ(SurveyMapTitle("AND", "all runs from the start values", 1, MapKind::Speed, 0.5),
              "AND, all runs from the start values, 1 seed a cell: median sample at which the converged runs "
              "converged (the error sum of 101 samples stays below 0.5 from there on)");
    EXPECT_EQ(SurveyMapTitle("XOR", "random start weights", 1000, MapKind::Outcomes, 1.0),
              "XOR, random start weights, 1,000 seeds a cell: what became of each run: converged (the error sum of "
              "101 samples stays below 1), still falling, flat, or error");
    // The same wording reached through a real survey, which shows that its settings arrive in the
    // right parts of the title.
    EXPECT_EQ(MapDataOf(Finished(kMaps[0])).Title,
              "XOR, all runs from the start values, 5 seeds a cell: share that converged (the error sum of 101 "
              "samples stays below 1)");
    // A set of one's own is named as the trainer's button and the trace name it.
    SurveySettings custom;
    custom.Set = CustomSet({{0.0f, 1.0f, 1.0f}});
    // The first eight characters are the six of Custom, a comma and a blank, which leaves the rest
    // of the title open.
    EXPECT_EQ(SurveyMapTitle(custom, MapKind::Outcomes).substr(0, 8), "Custom, ");
}

TEST(SurveyMapTitle, ANarrowMapWrapsItInTwoLinesOfASmallerFontAndDropsNoWord) {
    for (const MapCase& c : kMaps) {
        for (const MapKind kind : kKinds) {
            const SurveyMapData data = DataOf(c, kind);
            const SurveyMapLayout layout(data);
            QStringList lines;
            int pixels = 0;
            for (const MapText& text : layout.Texts()) {
                if (text.Kind != MapText::Role::Title) continue;
                lines << text.Text;
                pixels = text.FontPixels;
            }
            // The lines joined by one blank must give back the full title. That rules out a
            // dropped word, a word split in two and an ellipsis.
            EXPECT_EQ(lines.join(QLatin1Char(' ')).toStdString(), data.Title) << Where(c, kind);
            EXPECT_LE(lines.size(), 2) << Where(c, kind);
            // The font may shrink to make the title fit, but not below 10 pixels.
            EXPECT_GE(pixels, 10) << Where(c, kind);
        }
    }
}

// ---------------------------------------------------------------- colours

struct Lab {
    // A colour as a lightness L, from 0 for black to 100 for white, and two colour axes a and b,
    // both about 0 for greys. Distances in it roughly follow how different two colours look.
    double L, a, b;
};

// Undoes the sRGB transfer curve for one channel between 0 and 1. The vision matrices and the sums
// for X, Y and Z hold for linear light, so this has to come first.
double Linear(double u) { return u <= 0.04045 ? u / 12.92 : std::pow((u + 0.055) / 1.055, 2.4); }

// CIE L*a*b* of linear RGB, after a 3x3 colour-vision matrix.
Lab LabOf(const QColor& colour, const std::array<std::array<double, 3>, 3>& vision) {
    const double in[3] = {Linear(colour.redF()), Linear(colour.greenF()), Linear(colour.blueF())};
    double rgb[3];
    for (int i = 0; i < 3; ++i) {
        // The matrices can leave the range a screen can show: under protanopia pure yellow gives
        // 0.152 + 1.053 = 1.205 of red, and pure blue gives -0.205. The clamp brings these to 1
        // and 0.
        rgb[i] = std::clamp(vision[i][0] * in[0] + vision[i][1] * in[1] + vision[i][2] * in[2], 0.0, 1.0);
    }
    // X and Z are divided by those of the white point, and Y for white is 1 already, so white
    // becomes 1, 1, 1.
    const double X = (0.4124 * rgb[0] + 0.3576 * rgb[1] + 0.1805 * rgb[2]) / 0.95047;
    const double Y = 0.2126 * rgb[0] + 0.7152 * rgb[1] + 0.0722 * rgb[2];
    const double Z = (0.0193 * rgb[0] + 0.1192 * rgb[1] + 0.9505 * rgb[2]) / 1.08883;
    // A cube root with a straight line near black, where the root would be too steep. The two meet
    // at about 0.207.
    const auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
    // For white f is 1 three times, which gives L = 116 - 16 = 100 and 0 for both colour axes.
    return {116 * f(Y) - 16, 500 * (f(X) - f(Y)), 200 * (f(Y) - f(Z))};
}

// The straight-line distance, known as CIE76.
double Difference(const Lab& p, const Lab& q) { return std::hypot(p.L - q.L, p.a - q.a, p.b - q.b); }

// Machado, Oliveira and Fernandes' simulations at full severity.
const struct {
    const char* name;
    // Each row adds up to 1 but for rounding, so greys, black and white look the same under every
    // entry.
    std::array<std::array<double, 3>, 3> matrix;
} kVisions[] = {
    {"normal", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}},
    {"deuteranopia",
     {{{0.367322, 0.860646, -0.227968}, {0.280085, 0.672501, 0.047413}, {-0.011820, 0.042940, 0.968881}}}},
    {"protanopia",
     {{{0.152286, 1.052583, -0.204868}, {0.114503, 0.786281, 0.099216}, {-0.003882, -0.048116, 1.051998}}}},
    {"tritanopia",
     {{{1.255528, -0.076749, -0.178779}, {-0.078411, 0.930809, 0.147602}, {0.004733, 0.691367, 0.303900}}}},
};

TEST(SurveyMapColours, TheFourOutcomesStayApartUnderEachColourVision) {
    for (const auto& vision : kVisions) {
        for (std::size_t i = 0; i < kMapOutcomes.size(); ++i) {
            for (std::size_t j = i + 1; j < kMapOutcomes.size(); ++j) {
                // Twice the distance asked of neighbouring legend steps below, because outcomes
                // have no order that would help a reader tell two of them apart.
                EXPECT_GE(Difference(LabOf(OutcomeColour(kMapOutcomes[i]), vision.matrix),
                                     LabOf(OutcomeColour(kMapOutcomes[j]), vision.matrix)),
                          20.0)
                    << vision.name << ": " << OutcomeWord(kMapOutcomes[i]) << " and " << OutcomeWord(kMapOutcomes[j]);
            }
        }
    }
}

// Order reads by lightness alone, whatever hue a reader sees.
TEST(SurveyMapColours, SequentialScalesChangeLightnessSteadilyAndStepsAreDistinct) {
    for (const auto& vision : kVisions) {
        // Both start just outside the range of L, so the first colour passes against them and the
        // comparisons need no special case.
        double share = -1.0;
        double speed = 101.0;
        for (int i = 0; i <= 100; ++i) {
            const double nextShare = LabOf(FractionColour(i / 100.0), vision.matrix).L;
            const double nextSpeed = LabOf(SpeedColour(i / 100.0), vision.matrix).L;
            // The two scales run in opposite directions: a larger share is lighter, a later sample
            // is darker. Strictly greater and strictly less also rule out a flat stretch.
            EXPECT_GT(nextShare, share) << vision.name << " at " << i << " %";
            EXPECT_LT(nextSpeed, speed) << vision.name << " at " << i << " %";
            share = nextShare;
            speed = nextSpeed;
        }
    }
    // The stepped legend, up to 10 seeds: each step a clear change (CIE76 at least 10).
    for (std::uint32_t seeds = 1; seeds <= 10; ++seeds) {
        for (std::uint32_t k = 0; k < seeds; ++k) {
            // Neighbouring counts lie 1 / seeds apart on the scale, so ten seeds, with steps of
            // 0.1, are the hardest case. kVisions[0] has to stay the entry for normal vision.
            EXPECT_GE(Difference(LabOf(FractionColour(static_cast<double>(k) / seeds), kVisions[0].matrix),
                                 LabOf(FractionColour(static_cast<double>(k + 1) / seeds), kVisions[0].matrix)),
                      10.0)
                << k << " and " << k + 1 << " of " << seeds;
        }
    }
}

// ---------------------------------------------------------------- legend and kinds

std::vector<std::string> LegendLabels(const SurveyMapLayout& layout) {
    // Keeps the layout's order, which the tests rely on when they ask for the first or the last
    // label.
    std::vector<std::string> labels;
    for (const MapText& text : layout.Texts()) {
        if (text.Kind == MapText::Role::LegendLabel) labels.push_back(text.Text.toStdString());
    }
    return labels;
}

TEST(SurveyMapLegend, StepsUpToTenSeedsAndABarOfQuartersBeyond) {
    // The smallest map there is, one cell without a summary; the legend must follow from the kind
    // and the number of seeds, not from results.
    SurveyMapData data;
    data.Up.Values = {0.5f};
    data.Across.Values = {0.5f};
    data.SeedsPerCell = 10;
    SurveyMapLayout stepped(data);
    EXPECT_FALSE(stepped.Bar());
    // Ten seeds can converge 0 to 10 times, which makes 11 swatches, and one more stands for cells
    // without a run.
    EXPECT_EQ(stepped.Swatches().size(), 12u) << "11 counts and 'not run yet'";
    EXPECT_EQ(LegendLabels(stepped).front(), "10 of 10");
    // One seed more is the first count that gets a bar. It is labelled in per cent, as eleven
    // seeds have no whole count at a quarter.
    data.SeedsPerCell = 11;
    const SurveyMapLayout bar(data);
    ASSERT_TRUE(bar.Bar());
    EXPECT_EQ(LegendLabels(bar), (std::vector<std::string>{"100 %", "75 %", "50 %", "25 %", "0 %", "not run yet"}));
    // The data stay the same and just the kind changes, so the seeds, still 11, have no say in
    // these two legends.
    data.Kind = MapKind::Outcomes;
    EXPECT_EQ(LegendLabels(SurveyMapLayout(data)),
              (std::vector<std::string>{"converged", "still falling", "flat", "error", "not run yet"}));
    data.Kind = MapKind::Speed;
    EXPECT_EQ(LegendLabels(SurveyMapLayout(data)),
              (std::vector<std::string>{"25,000", "20,000", "15,000", "10,000", "5,000", "0", "none converged",
                                        "not run yet"}));
}

// One cell of each kind, drawn from summaries made by hand: 2 converged (at
// 5,000 and 15,000: median 5,000), 1 still falling, 1 flat, 1 raised.
TEST(SurveyMapKinds, EachKindColoursACellAsItsLegendSaysAndCrossesRaisedRuns) {
    // Two rates and one momentum: the stuck cell belongs to rate 0.1 and the mixed one to 0.2. The
    // stuck cell has no converged run and the mixed one has some of each outcome.
    SurveyMapData data;
    data.Up.Values = {0.1f, 0.2f};
    data.Across.Values = {0.5f};
    data.SeedsPerCell = 5;
    CellSummary mixed;
    mixed.Runs = 5;
    mixed.Converged = 2;
    mixed.Falling = 1;
    mixed.Flat = 1;
    mixed.Raised = 1;
    // Set by hand, since no runs stand behind these summaries. With two converged runs it is the
    // lower of the two samples, not their mean of 10,000.
    mixed.MedianConvergedAt = 5000;
    CellSummary stuck;
    stuck.Runs = 5;
    stuck.Flat = 5;
    // In the order of the rates, so CellRect(0, 0) is the stuck cell and CellRect(1, 0) the mixed
    // one.
    data.Cells = {stuck, mixed};
    for (const MapKind kind : kKinds) {
        data.Kind = kind;
        const QImage map = RenderSurveyMap(data);
        const SurveyMapLayout layout(data);
        const QRect cell = layout.CellRect(1, 0);
        // One pixel inside the corner, where the cell's plain colour shows; the centre is where
        // the cross is drawn.
        const QPoint corner = cell.topLeft() + QPoint(1, 1);
        const QColor centre = map.pixelColor(cell.center());
        switch (kind) {
            case MapKind::Converged:
                // Two of five runs converged, a share of 0.4.
                EXPECT_EQ(map.pixelColor(corner), FractionColour(0.4));
                break;
            case MapKind::Speed: {
                // The scale ends at 25,000, the top label of its legend, so a median of 5,000 lies
                // at 0.2.
                EXPECT_EQ(map.pixelColor(corner), SpeedColour(0.2));
                // None converged: the light fill and the hatch both show.
                const QRect none = layout.CellRect(0, 0);
                // Collects the colours along the middle row, because where exactly a hatch line
                // crosses it does not matter, just that both colours occur.
                std::set<QRgb> seen;
                for (int x = none.left() + 1; x < none.right(); ++x) seen.insert(map.pixel(x, none.center().y()));
                EXPECT_TRUE(seen.count(NoneConvergedColour().rgb()) && seen.count(HatchColour().rgb()));
                break;
            }
            case MapKind::Outcomes:
                // Left to right: 2/5 converged, 1/5 falling, 1/5 flat, 1/5 error.
                for (const auto& [fifth, outcome] : {std::pair{0.2, RunOutcome::Converged},
                                                     {0.5, RunOutcome::Falling},
                                                     {0.7, RunOutcome::Flat},
                                                     {0.9, RunOutcome::Stopped}}) {
                    // The number is a place across the cell, in the middle of each part: the
                    // converged part reaches from 0 to 0.4, so 0.2 is its middle, and the other
                    // three are a fifth wide with middles at 0.5, 0.7 and 0.9. The top row is read
                    // to stay clear of the cross.
                    const int x = cell.left() + static_cast<int>(fifth * cell.width());
                    EXPECT_EQ(map.pixelColor(x, cell.top() + 1), OutcomeColour(outcome)) << OutcomeWord(outcome);
                }
                break;
        }
        // The cross: the centre differs from the uncrossed corner of the same share.
        EXPECT_NE(centre, map.pixelColor(corner)) << "kind " << static_cast<int>(kind);
        const auto labels = LegendLabels(layout);
        // A map of outcomes has a colour for raised runs and calls it "error"; the other two kinds
        // show them by the cross alone, so their legend has to explain it.
        const bool named = std::find(labels.begin(), labels.end(),
                                     kind == MapKind::Outcomes ? "error" : "some runs raised") != labels.end();
        EXPECT_TRUE(named) << "kind " << static_cast<int>(kind);
    }
}

// The mark may lie between cells, so it is checked against the places of its two values and not
// against a cell.
TEST(SurveyMapMark, RingsThePointInsideTheGridAndNothingOutside) {
    SurveyMapData data = DataOf(kMaps[0], MapKind::Converged);
    data.Mark = std::make_pair(0.3, 0.7);  // momentum, rate
    const SurveyMapLayout inside(data);
    ASSERT_TRUE(inside.Mark());
    // The mark is a whole pixel and AcrossAt is not, so rounding may put them up to half a pixel
    // apart.
    EXPECT_NEAR(inside.Mark()->x(), *inside.AcrossAt(0.3), 0.51);
    EXPECT_NEAR(inside.Mark()->y(), *inside.UpAt(0.7), 0.51);
    const QImage map = RenderSurveyMap(data);
    // A pixel to the right of the mark at the ring's radius, on the line itself and not in the
    // cell that shows through its middle.
    const QColor ring = map.pixelColor(*inside.Mark() + QPoint(inside.MarkRadius(), 0));
    // Black on white, whatever the cell's colour under it.
    EXPECT_TRUE(std::abs(ring.red() - ring.green()) < 8 && std::abs(ring.green() - ring.blue()) < 8)
        << ring.name().toStdString();
    // The legend explains the mark in its last label, and the check at the end relies on that
    // position.
    EXPECT_EQ(LegendLabels(inside).back(), data.MarkCaption);

    // The momentum is still inside the grid, so one value out of range must be enough to drop the
    // ring, and its caption has to go with it.
    data.Mark = std::make_pair(0.3, 3.0);  // a rate beyond the grid's 2
    const SurveyMapLayout outside(data);
    EXPECT_FALSE(outside.Mark());
    EXPECT_NE(LegendLabels(outside).back(), data.MarkCaption);
}

}  // namespace
}  // namespace korvel
