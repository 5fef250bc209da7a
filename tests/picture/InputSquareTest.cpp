// The map of the input square: each cell is the engine's own forward pass,
// the bands are the thresholds the trainer reads, the rows are marked as the
// rows table judges them, and the hidden maps' 0.5 contours are the lines
// the trainer's decision-line plot draws.
#include "picture/InputSquare.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QLineF>
#include <QPainter>

#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "engine/RowCheck.h"
#include "engine/Training.h"
#include "picture/NetworkPicture.h"
#include "widgets/Nngraph.h"

namespace korvel {
namespace {

class Ignore final : public TrainingListener {
public:
    void Report(const TrainingReport&) override {}
    void Finished() override {}
};

NetworkState Trained(std::uint32_t seed) {
    NetworkState net;
    Random random;
    random.Seed(seed);
    Ignore ignore;
    TrainXor(net, random, ignore);
    return net;
}

NetworkState RandomStart(std::uint32_t seed) {
    NetworkState net;
    Random random;
    RandomizeWeights(net, random, seed);
    return net;
}

struct Record {
    const char* name;
    NetworkState net;
};

std::vector<Record> Records() {
    return {{"start values", NetworkState{}},
            {"trained on XOR, seed 1", Trained(1)},
            {"random start 3", RandomStart(3)},
            {"random start 11", RandomStart(11)}};
}

TEST(InputSquare, EachCellIsTheForwardPassOfItsCentre) {
    const NetworkState net = Trained(1);
    const InputSquare square = SampleInputSquare(net, 40);
    ASSERT_EQ(square.size, 40);
    EXPECT_EQ(square.failures, 0u);
    for (const auto& [column, row] : {std::pair{0, 0}, {39, 39}, {0, 39}, {17, 5}}) {
        const QPointF input = InputAtCell(40, column, row);
        NetworkState expected = net;
        expected.Input1 = static_cast<float>(input.x());
        expected.Input2 = static_cast<float>(input.y());
        FeedForward(expected);
        EXPECT_EQ(std::bit_cast<std::uint32_t>(square.At(square.output5, column, row)),
                  std::bit_cast<std::uint32_t>(expected.Output5))
            << column << ", " << row;
        EXPECT_EQ(square.At(square.output3, column, row), expected.Output3);
        EXPECT_EQ(square.At(square.output4, column, row), expected.Output4);
        EXPECT_EQ(ForwardAt(net, expected.Input1, expected.Input2).Output5, expected.Output5);
    }
    // Row 0 is the top of the square, column 0 its left.
    EXPECT_EQ(InputAtCell(40, 0, 0), QPointF(0.0125, 0.9875));
}

TEST(InputSquare, ACellWhosePassRaisesIsMarkedAndTheRestDrawn) {
    NetworkState net;
    net.Weight1 = 3e38f;
    net.Weight2 = 3e38f;
    // Node 3's sum is beyond a single once Input1 + Input2 passes about 1.13.
    const InputSquare square = SampleInputSquare(net, 20);
    EXPECT_GT(square.failures, 0u);
    EXPECT_LT(square.failures, 200u);
    EXPECT_EQ(square.firstError, "Floating point overflow");
    EXPECT_TRUE(square.Failed(19, 0)) << "the top right corner";
    EXPECT_FALSE(square.Failed(0, 19)) << "the bottom left corner";
    EXPECT_FALSE(RenderInputSquarePicture(net, XorPatterns, QSize(280, 210)).isNull());
}

// The colour family of a band: orange for "0", blue for "1", grey between.
Threshold BandOf(QRgb colour) {
    if (qRed(colour) == qGreen(colour) && qGreen(colour) == qBlue(colour)) return Threshold::Between;
    return qRed(colour) > qBlue(colour) ? Threshold::Zero : Threshold::One;
}

TEST(InputSquare, TheBandsAreTheTrainersThresholds) {
    std::vector<float> values = {0.0f, 0.1f, 0.5f, 0.79f, 0.81f, 1.0f};
    for (const float edge : {0.2f, 0.8f}) {
        values.push_back(std::nextafter(edge, 0.0f));
        values.push_back(edge);
        values.push_back(std::nextafter(edge, 1.0f));
    }
    // The single nearest 0.2 lies above the double 0.2, so it is "between".
    for (const float v : values) EXPECT_EQ(BandOf(OutputColour(v)), Thresholded(v)) << v;
}

// Where a row stands on the rendered picture, inside its circle but off the mark.
QRgb RowFill(const QImage& image, const InputSquarePicture& picture, const XorPattern& row) {
    const QRectF map = picture.MapBounds(5);
    const double scale = map.width() / 290.0;
    const QPointF at(map.left() + row.Input1 * map.width() + 7 * scale, map.bottom() - row.Input2 * map.height());
    return image.pixel(at.toPoint());
}

TEST(InputSquare, RowsAreMarkedRightOrWrongAsTheRowsTableJudgesThem) {
    const QSize size(560, 420);
    const InputSquarePicture picture(QRectF(QPointF(0, 0), QSizeF(size)));
    for (const Record& r :
         {Record{"start values: every row between", NetworkState{}}, Record{"trained: every row right", Trained(1)}}) {
        const QImage image = RenderInputSquarePicture(r.net, XorPatterns, size);
        const std::vector<RowCheck> checks = CheckRows(r.net, XorPatterns);
        for (const RowCheck& check : checks) {
            const QRgb fill = RowFill(image, picture, check.row);
            EXPECT_EQ(fill, check.Right() ? qRgb(255, 255, 255) : qRgb(0xFF, 0xE0, 0xE0))
                << r.name << ": row " << check.row.Input1 << ", " << check.row.Input2;
        }
    }
}

// The plot's pixels in one colour, as input pairs: its axes stand 10 pixels
// in from the left and the bottom, x = 0 … 1 across the columns from there
// to the last one, y = 1 … 0 down the rows to the axis.
std::vector<QPointF> PlotPoints(const QImage& plot, QRgb colour) {
    std::vector<QPointF> points;
    const double width = plot.width() - 1 - 10;
    const double height = plot.height() - 10;
    for (int y = 0; y < plot.height() - 10; ++y) {
        for (int x = 11; x < plot.width(); ++x) {
            if (plot.pixel(x, y) == colour) points.push_back({(x - 10) / width, (height - y) / height});
        }
    }
    return points;
}

// The pixels of one colour inside a map's rectangle of an image, as input pairs.
std::vector<QPointF> MapPoints(const QImage& image, const QRectF& map, QRgb colour) {
    std::vector<QPointF> points;
    const QRect inside = map.toAlignedRect() & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (image.pixel(x, y) != colour) continue;
            points.push_back({(x + 0.5 - map.left()) / map.width(), (map.bottom() - y - 0.5) / map.height()});
        }
    }
    return points;
}

double Nearest(const std::vector<QPointF>& points, QPointF p) {
    double best = std::numeric_limits<double>::infinity();
    for (const QPointF& q : points) best = std::min(best, std::hypot(q.x() - p.x(), q.y() - p.y()));
    return best;
}

TEST(InputSquare, TheTrainersDecisionLinesAreTheHiddenMapsHalfContours) {
    TNNGraph plot;
    plot.resize(211, 210);  // 200 pixels for each unit of input
    for (const Record& r : Records()) {
        plot.SetLine1A(r.net.Weight1);
        plot.SetLine1B(r.net.Weight2);
        plot.SetLine1C(r.net.BiasWeight3);
        plot.SetLine2A(r.net.Weight3);
        plot.SetLine2B(r.net.Weight4);
        plot.SetLine2C(r.net.BiasWeight4);
        const InputSquare square = SampleInputSquare(r.net, 200);
        // The small maps beside the hidden nodes of the network's drawing,
        // drawn four times the design size so the contour's dots have cores
        // of their full colour.
        const NetworkPicture picture(QRectF(0, 0, 4 * NetworkPicture::kDesignWidth, 4 * NetworkPicture::kDesignHeight));
        const InputSquare small = SampleInputSquare(r.net, static_cast<int>(picture.HiddenMapBounds(3).width()));
        QImage drawing(picture.Transform()
                           .mapRect(QRectF(0, 0, NetworkPicture::kDesignWidth, NetworkPicture::kDesignHeight))
                           .toAlignedRect()
                           .size(),
                       QImage::Format_RGB32);
        drawing.fill(Qt::white);
        {
            QPainter painter(&drawing);
            PictureExtras extras;
            extras.hiddenMaps = &small;
            picture.Paint(painter, r.net, extras);
        }
        const struct {
            int node;
            QRgb colour;
            QRgb mapColour;
        } lines[] = {{3, qRgb(255, 0, 0), qRgb(0xD0, 0x00, 0x00)}, {4, qRgb(255, 255, 0), qRgb(0xB0, 0x90, 0x00)}};
        for (const auto& line : lines) {
            const std::vector<QPointF> contour = ContourPoints(square, line.node);
            std::vector<QPointF> drawn = PlotPoints(plot.Image(), line.colour);
            // Node 4's line is drawn over node 3's; where they cross, node 3's
            // pixels are covered, never moved.
            if (contour.empty()) {
                EXPECT_TRUE(drawn.empty()) << r.name << ", node " << line.node << ": a line where the map has none";
                continue;
            }
            ASSERT_GT(drawn.size(), 20u) << r.name << ", node " << line.node << ": the line crosses the square";
            // Three plot pixels, and a pixel of the map's grid: the plot's
            // rows are truncated, the map's crossings interpolated.
            const double near = 3.0 / 200 + 1.0 / 200;
            std::size_t far = 0;
            for (const QPointF& p : drawn) far += Nearest(contour, p) > near;
            EXPECT_EQ(far, 0u) << r.name << ", node " << line.node << ": plot pixels away from the map's contour";
            far = 0;
            for (const QPointF& p : contour) far += Nearest(drawn, p) > near && p.y() < 0.99;
            EXPECT_EQ(far, 0u) << r.name << ", node " << line.node << ": contour points away from the plot's line";

            // The drawing's small map: a dot's radius and a cell of its
            // coarser grid more.
            const QRectF map = picture.HiddenMapBounds(line.node);
            const std::vector<QPointF> dots = MapPoints(drawing, map, line.mapColour);
            ASSERT_GT(dots.size(), 20u) << r.name << ", node " << line.node << ": no contour on the small map";
            const double nearDot = near + 0.75 / 64 + 1.0 / small.size;
            far = 0;
            for (const QPointF& p : dots) far += Nearest(drawn, p) > nearDot;
            EXPECT_EQ(far, 0u) << r.name << ", node " << line.node << ": small map's contour away from the plot's line";
        }
    }
}

// The small maps take no node, label or line of text from the drawing, and
// a pointer over them reads the input pair under it.
TEST(InputSquarePicture, TheHiddenMapsStandBesideTheirNodesInTheClear) {
    const NetworkPicture picture(QRectF(0, 0, NetworkPicture::kDesignWidth, NetworkPicture::kDesignHeight));
    for (const int node : {3, 4}) {
        const QRectF map = picture.HiddenMapBounds(node);
        for (std::size_t i = 0; i < kNodeCount; ++i) EXPECT_FALSE(map.intersects(picture.NodeBounds(i))) << node << i;
        for (std::size_t i = 0; i < kLinkCount; ++i) {
            EXPECT_FALSE(map.intersects(picture.LinkLabelBounds(i))) << node << " label " << i;
        }
        // Nearer its own node than the other hidden node; above the current row's text.
        const QPointF own = picture.NodeBounds(node == 3 ? 3 : 4).center();
        const QPointF other = picture.NodeBounds(node == 3 ? 4 : 3).center();
        EXPECT_LT(QLineF(map.center(), own).length(), QLineF(map.center(), other).length());
        EXPECT_LE(map.bottom(), 395.0);
        EXPECT_FALSE(picture.ItemAt(map.center()).has_value()) << "a map hides no item";
        const auto corner = picture.HiddenMapAt(map.topRight() + QPointF(-1e-9, 1e-9));
        ASSERT_TRUE(corner.has_value());
        EXPECT_EQ(corner->node, node);
        EXPECT_NEAR(corner->input.x(), 1.0, 1e-6);
        EXPECT_NEAR(corner->input.y(), 1.0, 1e-6);
    }
    EXPECT_FALSE(picture.HiddenMapAt({2, 2}).has_value());
}

TEST(InputSquare, WithAnotherBiasInputThePictureSaysWhyThePlotDiffers) {
    EXPECT_TRUE(PlotNote(NetworkState{}).isEmpty());
    NetworkState half;
    half.BiasInput = 0.5f;
    EXPECT_EQ(PlotNote(half).toStdString(),
              "The trainer's plot draws its lines for a bias input of 1; with 0.5 its lines are not these 0.5 "
              "contours.");
}

TEST(InputSquarePicture, APointReadsBackAsItsMapAndInputPair) {
    const InputSquarePicture picture(QRectF(0, 0, 1120, 840));  // twice the design size
    const QRectF output = picture.MapBounds(5);
    EXPECT_DOUBLE_EQ(output.width(), 580.0);
    const auto centre = picture.InputAt(output.center());
    ASSERT_TRUE(centre.has_value());
    EXPECT_EQ(centre->node, 5);
    EXPECT_NEAR(centre->input.x(), 0.5, 1e-12);
    EXPECT_NEAR(centre->input.y(), 0.5, 1e-12);
    const auto corner = picture.InputAt(picture.MapBounds(4).bottomLeft() + QPointF(0, -1e-9));
    ASSERT_TRUE(corner.has_value());
    EXPECT_EQ(corner->node, 4);
    EXPECT_NEAR(corner->input.x(), 0.0, 1e-9);
    EXPECT_NEAR(corner->input.y(), 0.0, 1e-6);
    EXPECT_FALSE(picture.InputAt({2, 2}).has_value()) << "off every map";
}

}  // namespace
}  // namespace korvel
