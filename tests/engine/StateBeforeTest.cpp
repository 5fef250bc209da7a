// The record as a trace found it, read from the trace alone.
#include "engine/StateBefore.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/Network.h"
#include "engine/NetworkFields.h"
#include "engine/Trace.h"
#include "engine/Training.h"

namespace korvel {
namespace {

// Every step that stores into the record names the field it stores, and
// the state before a step is what its stores read before they wrote.
TEST(StateBefore, EachStepsFieldAndTheStateItsStoresRead) {
    NetworkState net;
    Random random;
    random.Seed(7);
    struct : TrainingListener {
        void Report(const TrainingReport&) override {}
        void Finished() override {}
    } quiet;
    Trace training;
    TrainXor(net, random, quiet, training);  // its last sample: a row, a Cycle's stores and the error sum
    int stores = 0;
    for (const TraceEntry& e : training.Entries()) {
        const NetworkField* named = FindNetworkField(e.step->name);
        EXPECT_EQ(StoredField(*e.step), named != nullptr ? named->field : nullptr) << e.step->name;
        stores += named != nullptr;
    }
    EXPECT_EQ(stores, 3 + 3 + 1 + 2 * 9);  // the row, the outputs, OutError, each weight and its change

    NetworkState start;
    start.Input1 = 1.0f;
    start.OldDelta5 = 0.25f;
    FeedForward(start);
    NetworkState after = start;
    Trace backprop;
    BackProp(after, backprop);
    const StateBefore before = StateBeforeOf(backprop.Entries());
    for (const NetworkField& f : kNetworkFields) {
        const bool read = std::find(before.read.begin(), before.read.end(), &f) != before.read.end();
        // BackProp stores OutError before it reads it: no given, and not the record's.
        if (f.name == "OutError") {
            EXPECT_FALSE(read);
            continue;
        }
        // Everything else it reads before it writes.
        EXPECT_TRUE(read) << f.name;
        EXPECT_EQ(before.state.*f.field, start.*f.field) << f.name;
    }
    EXPECT_EQ(before.read.size(), kNetworkFields.size() - 1);
}

}  // namespace
}  // namespace korvel
