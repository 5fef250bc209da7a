#include "picture/NetworkPicture.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "engine/Network.h"
#include "engine/Trace.h"
#include "picture/NetworkParts.h"
#include "tests/support/Relabelled.h"

namespace korvel {
namespace {

// The weights and rates keep the values a new NetworkState starts with.
NetworkState Row(float input1, float input2, float expected) {
    NetworkState net;
    net.Input1 = input1;
    net.Input2 = input2;
    net.ExpectedOutput = expected;
    return net;
}

// The value a trace stored for a step of that name in that block.
float Stored(const Trace& trace, std::string_view name, std::string_view block) {
    for (const TraceEntry& e : trace.Entries()) {
        // The name alone is not enough, since "sum" is stored once for each of nodes 3, 4 and 5.
        if (e.step->name == name && e.step->block == block) return e.value;
    }
    // The failure is recorded but the test runs on, with 0 standing in for the missing value.
    ADD_FAILURE() << "no " << name << " in " << block;
    return 0;
}

TEST(NetworkParts, TraceFactsOfABackPropAreItsErrorTermsAndChanges) {
    NetworkState net = Row(1, 0, 1);
    net.OldDelta1 = 0.25f;  // a previous change, so the momentum share is not zero
    FeedForward(net);
    const NetworkState before = net;
    Trace trace;
    BackProp(net, trace);
    const TraceFacts facts = TraceFactsOf(trace);
    EXPECT_EQ(facts.errorTerms[0], net.OutError);
    EXPECT_EQ(facts.errorTerms[1], Stored(trace, "ErrorTop", "Node 3"));
    EXPECT_EQ(facts.errorTerms[2], Stored(trace, "ErrorBot", "Node 4"));
    for (std::size_t i = 0; i < kLinkCount; ++i) {
        const NetworkLink& link = NetworkLinks()[i];
        ASSERT_TRUE(facts.changes[i]) << link.name;
        EXPECT_EQ(facts.changes[i]->oldValue, before.*link.weight) << link.name;
        EXPECT_EQ(facts.changes[i]->newValue, net.*link.weight) << link.name;
    }
    // Weight1: momentum share 0.25 × 0.3, a fresh change of rate × ErrorTop × Input1.
    EXPECT_FLOAT_EQ(facts.changes[0]->momentumShare, 0.25f * 0.3f);
    EXPECT_FLOAT_EQ(facts.changes[0]->freshChange, 0.1f * *facts.errorTerms[1] * 1.0f);

    // Worded otherwise, the same steps are the same facts.
    const TraceFacts reworded = TraceFactsOf(test::Relabelled(trace).trace());
    EXPECT_EQ(reworded.errorTerms, facts.errorTerms);
    for (std::size_t i = 0; i < kLinkCount; ++i) {
        ASSERT_TRUE(reworded.changes[i]) << NetworkLinks()[i].name;
        EXPECT_EQ(reworded.changes[i]->newValue, facts.changes[i]->newValue) << NetworkLinks()[i].name;
        EXPECT_EQ(reworded.changes[i]->freshChange, facts.changes[i]->freshChange) << NetworkLinks()[i].name;
    }

    // A forward pass has neither.
    Trace forward;
    FeedForward(net, forward);
    const TraceFacts none = TraceFactsOf(forward);
    for (const auto& e : none.errorTerms) EXPECT_FALSE(e);
    for (const auto& c : none.changes) EXPECT_FALSE(c);
}

TEST(NetworkParts, EveryLinkIsNamedWithItsEnds) {
    EXPECT_EQ(LinkTitle(NetworkLinks()[0]), "Weight1, Input 1 → Hidden 3");
    EXPECT_EQ(LinkTitle(NetworkLinks()[2]), "Weight3, Input 1 → Hidden 4");
    EXPECT_EQ(LinkTitle(NetworkLinks()[8]), "BiasWeight5, Bias input → Output 5");
    // Nine distinct weights: a wrong row would show one weight on two links.
    for (std::size_t i = 0; i < kLinkCount; ++i) {
        for (std::size_t j = i + 1; j < kLinkCount; ++j) EXPECT_NE(NetworkLinks()[i].weight, NetworkLinks()[j].weight);
    }
}

// The pixels of a colour (within a small distance, for antialiased edges).
int Count(const QImage& image, QColor colour) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The three channel differences are added up: (8, 120, 186) is 8 + 6 + 8 = 22 from the
            // blue below and counts, while white is 473 away.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) <
                24)
                ++n;
        }
    }
    return n;
}

QImage Draw(const NetworkState& net, QSize size = {720, 460}) {
    QImage image(size, QImage::Format_ARGB32);
    // A new QImage holds undefined pixels, so without the fill the counts would vary from run to
    // run.
    image.fill(Qt::white);
    QPainter painter(&image);
    NetworkPicture(QRectF(QPointF(0, 0), QSizeF(size))).Paint(painter, net);
    return image;
}

// These must equal the colours the picture paints its links with. They are far enough apart that
// no pixel counts for both.
const QColor kBlue(0x00, 0x72, 0xB2);
const QColor kOrange(0xE6, 0x9F, 0x00);

TEST(NetworkPicture, ColourGivesTheSignAndWidthTheSize) {
    const NetworkState positive;  // every start weight is positive
    const int blueAtStart = Count(Draw(positive), kBlue);
    // The legend's sample alone is orange in an all-positive picture.
    const int orangeLegend = Count(Draw(positive), kOrange);

    NetworkState negative = positive;
    // Turning one link's sign moves its pixels from blue to orange; the margin of 100 keeps a few
    // blended edge pixels from passing for a link.
    negative.Weight5 = -negative.Weight5;
    EXPECT_GT(Count(Draw(negative), kOrange), orangeLegend + 100);
    EXPECT_LT(Count(Draw(negative), kBlue), blueAtStart);

    NetworkState heavy = positive;
    for (const NetworkLink& link : NetworkLinks()) heavy.*link.weight *= 4.0f;
    // Asks for half as much blue again, not four times as much, so the test does not fix how width
    // follows weight. Multiplying before dividing keeps the integer arithmetic from losing the
    // half.
    EXPECT_GT(Count(Draw(heavy), kBlue), blueAtStart * 3 / 2);
}

TEST(NetworkPicture, ScalesWithTheAreaAndFindsWhatIsPointedAt) {
    for (const QRectF area : {QRectF(0, 0, 720, 460), QRectF(20, 10, 1440, 920), QRectF(0, 0, 320, 600)}) {
        const NetworkPicture picture(area);
        for (std::size_t i = 0; i < kLinkCount; ++i) {
            const QRectF label = picture.LinkLabelBounds(i);
            EXPECT_TRUE(area.contains(label)) << i;
            EXPECT_EQ(picture.ItemAt(label.center()), (PictureItem{PictureItem::Kind::Link, i})) << i;
        }
        for (std::size_t i = 0; i < kNodeCount; ++i) {
            const QRectF node = picture.NodeBounds(i);
            EXPECT_TRUE(area.contains(node)) << i;
            EXPECT_EQ(picture.ItemAt(node.center()), (PictureItem{PictureItem::Kind::Node, i})) << i;
        }
    }
    // Twice the area, twice the size, proportions kept.
    const QRectF small = NetworkPicture(QRectF(0, 0, 720, 460)).NodeBounds(3);
    const QRectF large = NetworkPicture(QRectF(0, 0, 1440, 920)).NodeBounds(3);
    EXPECT_DOUBLE_EQ(large.width(), 2 * small.width());
    EXPECT_DOUBLE_EQ(large.center().x(), 2 * small.center().x());
    // A wide area centres the picture and keeps it round.
    const QRectF wide = NetworkPicture(QRectF(0, 0, 2000, 460)).NodeBounds(0);
    EXPECT_DOUBLE_EQ(wide.width() / wide.height(), NetworkPicture(QRectF(0, 0, 720, 460)).NodeBounds(0).width() /
                                                       NetworkPicture(QRectF(0, 0, 720, 460)).NodeBounds(0).height());
    EXPECT_GT(wide.left(), 600);
    EXPECT_FALSE(NetworkPicture(QRectF(0, 0, 720, 460)).ItemAt(QPointF(710, 5)));
}

// The widest weight text ("BW5 -1.234568E-38") fits its label: cut at the
// box's edges it read "5 -1.234568E-3", a thousandth where the weight is
// 10^-38. The text's ink keeps off the box's left and right edges.
TEST(NetworkPicture, TheWidestWeightTextFitsItsLabel) {
    NetworkState widest;
    // Just above the smallest normal float, about 1.18e-38, so it keeps all its digits beside a
    // sign and a two-digit exponent.
    for (const NetworkLink& link : NetworkLinks()) widest.*link.weight = -1.234568e-38f;
    const QSize size(1440, 920);
    const QImage image = Draw(widest, size);
    const NetworkPicture picture(QRectF(QPointF(0, 0), QSizeF(size)));
    const auto isInk = [](const QColor& c) {  // the text's near-black grey, not a border's blue or orange
        const int high = std::max({c.red(), c.green(), c.blue()});
        const int low = std::min({c.red(), c.green(), c.blue()});
        // The blue has a highest channel of 178 and a spread of 178, so it fails both conditions.
        return high < 150 && high - low < 40;
    };
    for (std::size_t i = 0; i < kLinkCount; ++i) {
        const QRect box = picture.LinkLabelBounds(i).toAlignedRect();
        int inkAtEdges = 0;
        // Leaves out the top and bottom quarters: a box 40 pixels high is read from its row 10 to
        // its row 29, where the text runs.
        for (int y = box.top() + box.height() / 4; y <= box.bottom() - box.height() / 4; ++y) {
            for (const int x :
                 {box.left() + 3, box.left() + 4, box.left() + 5, box.right() - 3, box.right() - 4, box.right() - 5}) {
                if (isInk(image.pixelColor(x, y))) ++inkAtEdges;
            }
        }
        EXPECT_EQ(inkAtEdges, 0) << NetworkLinks()[i].name;
    }
}

TEST(NetworkPicture, DrawsIntoAnImageOfAnySizeWithoutADisplay) {
    for (const QSize size : {QSize(1, 1), QSize(64, 40), QSize(2400, 1600)}) {
        const QImage image = Draw(NetworkState{}, size);
        EXPECT_EQ(image.size(), size);
    }
    // From 720 to 2400 wide is 3.3 times the size and about eleven times the pixels, so four times
    // is a loose lower bound.
    EXPECT_GT(Count(Draw(NetworkState{}, QSize(2400, 1600)), kBlue), 4 * Count(Draw(NetworkState{}), kBlue));
}

}  // namespace
}  // namespace korvel
