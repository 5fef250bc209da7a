// The one table of the network against the routines that train it: a row
// that names the wrong weight, source or order shows as a step of BackProp
// or FeedForward that does not match.
#include "engine/Topology.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <set>
#include <string>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/NetworkFields.h"
#include "engine/Trace.h"

namespace korvel {
namespace {

// Any finite single of any magnitude and sign, so that some sums overflow.
NetworkState AnyState(std::mt19937& g) {
    std::uniform_int_distribution<int> exponent(-45, 38);
    std::uniform_real_distribution<float> mantissa(1.0f, 10.0f);
    NetworkState n;
    for (const NetworkField& f : kNetworkFields) {
        const int kind = static_cast<int>(g() % 6);
        float v = kind == 0 ? 0.0f : kind == 1 ? 1.0f : mantissa(g) * std::pow(10.0f, float(exponent(g) % (kind + 35)));
        if (!std::isfinite(v)) v = std::numeric_limits<float>::max();
        n.*f.field = g() % 2 ? -v : v;
    }
    return n;
}

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The sum FeedForward stored (or failed to store) for a node, from its trace.
const TraceEntry* SumOf(const Trace& trace, std::size_t position) {
    return position < trace.Entries().size() ? &trace.Entries()[position] : nullptr;
}

TEST(NetInputOf, IsTheSumFeedForwardStoresBitForBitOrNothingWhereItRaises) {
    std::mt19937 g(24);
    int raised = 0, stored = 0;
    for (int i = 0; i < 20000; ++i) {
        const NetworkState before = AnyState(g);
        NetworkState net = before;
        Trace trace;
        try {
            FeedForward(net, trace);
        } catch (const Error&) {}
        // The hidden sums read only the inputs and their weights; the output
        // node's reads the hidden outputs FeedForward has just stored.
        NetworkState hidden = before;
        hidden.Output3 = net.Output3;
        hidden.Output4 = net.Output4;
        const struct {
            Node node;
            std::size_t position;  // of the node's sum among FeedForward's stores
        } sums[] = {{Node::Hidden3, 0}, {Node::Hidden4, 2}, {Node::Output5, 4}};
        for (const auto& s : sums) {
            const TraceEntry* entry = SumOf(trace, s.position);
            if (entry == nullptr) break;
            const std::optional<float> ours = NetInputOf(hidden, s.node);
            if (!entry->error.empty()) {
                EXPECT_FALSE(ours) << "state " << i << ", node " << NodeOf(s.node).name;
                ++raised;
            } else {
                ASSERT_TRUE(ours) << "state " << i << ", node " << NodeOf(s.node).name;
                EXPECT_EQ(Bits(*ours), Bits(entry->value)) << "state " << i << ", node " << NodeOf(s.node).name;
                ++stored;
            }
        }
    }
    // Both ways were met many times.
    EXPECT_GT(raised, 1000);
    EXPECT_GT(stored, 10000);
    for (Node input : {Node::Input1, Node::Input2, Node::Bias}) EXPECT_FALSE(NetInputOf(NetworkState{}, input));
}

// BackProp changes the links in the table's order, each from the source and
// with the error term of the table's ends.
TEST(Topology, IsBackPropsOrderWithEachLinksSourceAndErrorTerm) {
    NetworkState net;
    net.Input1 = 1.0f;
    FeedForward(net);
    Trace trace;
    BackProp(net, trace);
    std::size_t next = 0;
    for (const TraceEntry& e : trace.Entries()) {
        if (e.step->kind != TraceKind::Delta) continue;
        ASSERT_LT(next, kLinks.size());
        const TopologyLink& link = kLinks[next++];
        EXPECT_EQ(e.step->link, link.name);
        // LearningRate × error term × source
        ASSERT_EQ(e.operands.size(), 3u) << link.name;
        EXPECT_EQ(e.operands[1].name, NodeOf(link.to).errorTerm) << link.name;
        EXPECT_EQ(e.operands[2].name, NodeOf(link.from).outputName) << link.name;
    }
    EXPECT_EQ(next, kLinks.size());
}

TEST(Topology, EveryNameAndSymbolIsOneLinksOnly) {
    std::set<std::string> seen;
    for (const TopologyLink& l : kLinks) {
        for (std::string_view name : {l.name, l.oldDeltaName, l.symbol, l.shortName}) {
            EXPECT_TRUE(seen.insert(std::string(name)).second) << name;
        }
        EXPECT_EQ(LinkNamed(l.name), static_cast<std::size_t>(&l - kLinks.data()));
        EXPECT_EQ(LinkNamed(l.oldDeltaName), static_cast<std::size_t>(&l - kLinks.data()));
    }
    EXPECT_EQ(LinkNamed("Output3"), kLinkCount);
    EXPECT_EQ(kTrainableWeights[0].weight.name, "Weight1");
    EXPECT_EQ(kTrainableWeights[6].weight.name, "BiasWeight3");
    EXPECT_EQ(kTrainableWeights[8].oldDelta.name, "OldDeltaBW5");
}

}  // namespace
}  // namespace korvel
