// The trace of each command: what it says was stored is what the command
// left in the record, operand by operand and bit for bit, traced or not, and
// a failing store ends it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/NetworkFields.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "tests/engine/Reference.h"

namespace korvel {
namespace {

using reference::Bits;
using reference::FirstMismatch;

class RecordingListener final : public TrainingListener {
public:
    void Report(const TrainingReport& report) override { reports.push_back(report); }
    void Finished() override { finished = true; }
    std::vector<TrainingReport> reports;
    bool finished = false;
};

enum class Command { Forward, BackProp, Cycle, Train };

struct Case {
    const char* name;
    Command command;
    NetworkState start;
};

NetworkState Adjusted(float input1, float input2, float expected, float learningRate) {
    NetworkState net;
    net.Input1 = input1;
    net.Input2 = input2;
    net.ExpectedOutput = expected;
    net.LearningRate = learningRate;
    net.OldDelta5 = -0.02f;  // a momentum share to mix in
    net.OldDeltaBW3 = 0.01f;
    FeedForward(net);  // so BackProp starts from outputs of these inputs
    return net;
}

// Runs one command, traced or not; the error's message if it raised.
std::string RunCommand(Command command, NetworkState& net, Trace* trace, std::vector<int>* points = nullptr) {
    Random random;
    random.Seed(7);
    RecordingListener listener;
    const auto point = [points](int p) {
        if (points != nullptr) points->push_back(p);
    };
    try {
        switch (command) {
            case Command::Forward:
                trace ? FeedForward(net, *trace) : FeedForward(net);
                break;
            case Command::BackProp:
                trace ? BackProp(net, *trace) : BackProp(net);
                break;
            case Command::Cycle:
                trace ? Cycle(net, point, *trace) : Cycle(net, point);
                break;
            case Command::Train:
                trace ? TrainXor(net, random, listener, *trace) : TrainXor(net, random, listener);
                break;
        }
    } catch (const Error& error) {
        return error.what();
    }
    return {};
}

class TraceOfCommand : public ::testing::TestWithParam<Case> {};

// CTest names the cases by this, so each can be rerun by name.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

TEST_P(TraceOfCommand, StoresWhatTheCommandLeavesAndReadsWhatWasThere) {
    const Case& c = GetParam();
    NetworkState traced = c.start;
    NetworkState bare = c.start;
    Trace trace;
    std::vector<int> tracedPoints;
    std::vector<int> barePoints;
    ASSERT_EQ(RunCommand(c.command, traced, &trace, &tracedPoints), "");
    ASSERT_EQ(RunCommand(c.command, bare, nullptr, &barePoints), "");
    // Tracing changes nothing the command does.
    EXPECT_EQ(FirstMismatch(traced, bare), "");
    EXPECT_EQ(tracedPoints, barePoints);
    ASSERT_FALSE(trace.Entries().empty());
    EXPECT_FALSE(trace.Failed());

    // Walk the trace with a record of our own: every operand must be the
    // value last stored under its name (or the record's before the command),
    // and applying every stored field must give the command's record.
    std::map<std::string, float> latest;
    NetworkState replay = c.start;
    if (c.command == Command::Train) {
        // Only the last sample is kept: the record before it is the bare
        // run's, less what the sample stored; its weights are checked through
        // the operands below, so start from what the sample found.
        replay = bare;
    }
    for (const NetworkField& f : kNetworkFields) latest[std::string(f.name)] = c.start.*f.field;
    int index = 0;
    for (const TraceEntry& e : trace.Entries()) {
        ++index;
        ASSERT_NE(e.step, nullptr);
        EXPECT_TRUE(e.error.empty()) << index;
        ASSERT_LE(e.operands.size(), e.step->operands.size());
        for (const TraceOperand& o : e.operands) {
            const auto it = latest.find(std::string(o.name));
            if (it == latest.end()) continue;  // a wide intermediate such as DrvSigmoid(net)
            if (c.command == Command::Train && FindNetworkField(o.name) != nullptr &&
                latest.count("seen:" + std::string(o.name)) == 0)
                continue;  // stored before the last sample
            EXPECT_EQ(Bits(static_cast<float>(o.value)), Bits(it->second))
                << "entry " << index << " " << e.step->name << ": operand " << o.name;
        }
        latest[std::string(e.step->name)] = e.value;
        latest["seen:" + std::string(e.step->name)] = 0.0f;
        if (const NetworkField* f = FindNetworkField(e.step->name)) replay.*f->field = e.value;
    }
    EXPECT_EQ(FirstMismatch(replay, bare), "");
    // Every field the trace stores holds, at the end, the trace's last value for it.
    for (const NetworkField& f : kNetworkFields) {
        if (latest.count("seen:" + std::string(f.name)) != 0) {
            EXPECT_EQ(Bits(bare.*f.field), Bits(latest[std::string(f.name)])) << f.name;
        }
    }
}

NetworkState Started() {
    NetworkState net;
    FeedForward(net);
    return net;
}

INSTANTIATE_TEST_SUITE_P(Commands, TraceOfCommand,
                         ::testing::Values(Case{"ForwardFromStart", Command::Forward, NetworkState{}},
                                           Case{"ForwardOnOnes", Command::Forward, Adjusted(1, 1, 0, 0.1f)},
                                           Case{"BackPropAfterForward", Command::BackProp, Started()},
                                           Case{"BackPropRightAfterStart", Command::BackProp, NetworkState{}},
                                           Case{"BackPropWithMomentum", Command::BackProp, Adjusted(1, 0, 1, 0.7f)},
                                           Case{"CycleFromStart", Command::Cycle, NetworkState{}},
                                           Case{"CycleOnOnes", Command::Cycle, Adjusted(0, 1, 1, 2.5f)},
                                           Case{"TrainLastSample", Command::Train, NetworkState{}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Trace, TrainingKeepsTheLastSampleOnlyInTheListingsOrder) {
    NetworkState net;
    Trace trace;
    ASSERT_EQ(RunCommand(Command::Train, net, &trace), "");
    std::vector<std::string> names;
    for (const TraceEntry& e : trace.Entries()) names.emplace_back(e.step->name);
    // The sample's row, the forward pass, the error sum, then BackProp's 33 stores.
    ASSERT_GE(names.size(), 3u + 6u + 1u + 33u);
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + 10),
              (std::vector<std::string>{"Input1", "Input2", "ExpectedOutput", "sum", "Output3", "sum", "Output4", "sum",
                                        "Output5", "ErrorSum"}));
    EXPECT_EQ(names[10], "net");
    EXPECT_EQ(names[11], "OutError");
    EXPECT_EQ(names[42], "OldDeltaBW4");
    EXPECT_EQ(names.size(), 43u) << "the run's last sample is not one that reports";
}

TEST(Trace, CycleAppendsForwardThenTheErrorPointThenBackProp) {
    NetworkState net;
    Trace trace;
    std::vector<int> points;
    ASSERT_EQ(RunCommand(Command::Cycle, net, &trace, &points), "");
    const auto& entries = trace.Entries();
    ASSERT_EQ(entries.size(), 6u + 3u + 33u);
    EXPECT_EQ(entries[6].step->name, "SquaredError");
    EXPECT_EQ(entries[8].step->name, "GraphPoint");
    ASSERT_EQ(points.size(), 1u);
    EXPECT_EQ(entries[8].value, static_cast<float>(points[0]));
    // A second command goes on after the first.
    FeedForward(net, trace);
    EXPECT_EQ(trace.Entries().size(), 6u + 3u + 33u + 6u);
}

// A failing store ends the trace with its entry; everything before it is what
// the bare command had stored when it raised.
TEST(Trace, FailingCommandEndsAtTheStoreThatRaised) {
    struct Failing {
        const char* name;
        Command command;
        NetworkState start;
        const char* error;
        const char* lastName;
    };
    NetworkState hugeRate;
    hugeRate.LearningRate = 1e30f;
    NetworkState hugeWeight;
    hugeWeight.Input1 = 3e38f;
    hugeWeight.Weight1 = 3e38f;
    hugeWeight.Input2 = 3e38f;
    hugeWeight.Weight2 = 3e38f;
    const Failing cases[] = {
        {"huge learning rate, cycle", Command::Cycle, hugeRate, "Floating point overflow", "delta"},
        {"sum beyond a single, forward", Command::Forward, hugeWeight, "Floating point overflow", "sum"},
    };
    for (const Failing& c : cases) {
        NetworkState traced = c.start;
        NetworkState bare = c.start;
        Trace trace;
        EXPECT_EQ(RunCommand(c.command, traced, &trace), c.error) << c.name;
        EXPECT_EQ(RunCommand(c.command, bare, nullptr), c.error) << c.name;
        EXPECT_EQ(FirstMismatch(traced, bare), "") << c.name;
        ASSERT_TRUE(trace.Failed()) << c.name;
        EXPECT_EQ(trace.Entries().back().error, c.error) << c.name;
        EXPECT_EQ(trace.Entries().back().step->name, c.lastName) << c.name;
        for (std::size_t i = 0; i + 1 < trace.Entries().size(); ++i) {
            EXPECT_TRUE(trace.Entries()[i].error.empty()) << c.name << " entry " << i;
        }
        // The stores before it are in the record as the trace says.
        NetworkState replay = c.start;
        for (const TraceEntry& e : trace.Entries()) {
            if (const NetworkField* f = FindNetworkField(e.step->name); f != nullptr && e.error.empty()) {
                replay.*f->field = e.value;
            }
        }
        EXPECT_EQ(FirstMismatch(replay, bare), "") << c.name;
    }
}

}  // namespace
}  // namespace korvel
