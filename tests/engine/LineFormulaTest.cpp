// A line's formula worked again from the operands its trace kept gives the
// very bits the engine stored, for every line of both rules' steps: the
// marking of a student's own values rests on it.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string_view>
#include <vector>

#include "engine/Checked.h"
#include "engine/LineFormula.h"
#include "engine/Network.h"
#include "engine/Textbook.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "engine/Wide.h"

namespace korvel {
namespace {

TEST(LineFormula, EveryLineOfEitherRulesStepGivesBackItsStoredBits) {
    NetworkState stepped;  // with a previous change on every link
    stepped.Input1 = 1.0f;
    stepped.ExpectedOutput = 1.0f;
    Cycle(stepped, [](int) {});
    NetworkState edited = stepped;  // outputs no longer those of its weights
    edited.Weight5 = -1.25f;
    edited.Input2 = 1.0f;
    NetworkState drawn;
    Random random;
    random.Seed(3);
    RandomizeWeights(drawn, random, 3);
    drawn.Input1 = 1.0f;
    drawn.Input2 = 1.0f;
    std::size_t lines = 0;
    for (const NetworkState& start : {NetworkState(), stepped, edited, drawn}) {
        for (StepRule rule : {StepRule::Korvel, StepRule::Textbook}) {
            for (NetworkCommand command : {NetworkCommand::Forward, NetworkCommand::BackProp, NetworkCommand::Cycle}) {
                NetworkState net = start;
                Trace trace;
                WorkCommand(rule, command, net, trace);
                for (const TraceEntry& e : trace.Entries()) {
                    std::vector<Wide> operands;
                    for (const TraceOperand& o : e.operands) operands.push_back(o.value);
                    const std::optional<Wide> wide = WorkLine(*e.step, operands);
                    ASSERT_TRUE(wide.has_value()) << e.step->name << " " << e.step->formula;
                    EXPECT_EQ(std::bit_cast<std::uint32_t>(StoreSingle(*wide)), std::bit_cast<std::uint32_t>(e.value))
                        << CommandWord(command) << " " << e.step->name << " " << e.step->link << ": "
                        << e.step->formula;
                    ++lines;
                }
            }
        }
    }
    EXPECT_GT(lines, 400u);
}

TEST(LineFormula, OtherOperandsGiveTheFormulasValueAndAWrongCountGivesNothing) {
    NetworkState net;
    Trace trace;
    WorkCommand(StepRule::Textbook, NetworkCommand::BackProp, net, trace);
    const TraceStep& outError = *trace.Entries()[0].step;  // (t − o)·o(1 − o)
    const TraceStep& change = *trace.Entries()[3].step;    // η·δ₅·h₃ + α·Δw₅₃(t−1)
    const TraceStep& weight = *trace.Entries()[4].step;    // w₅₃ + Δw₅₃
    const Wide d5[] = {Wide(1.0), Wide(0.5)};
    EXPECT_EQ(static_cast<double>(*WorkLine(outError, d5)), 0.125);
    const Wide dw[] = {Wide(0.5), Wide(0.25), Wide(0.5), Wide(0.5), Wide(0.25)};
    EXPECT_EQ(static_cast<double>(*WorkLine(change, dw)), 0.0625 + 0.125);
    const Wide w[] = {Wide(2.0), Wide(-0.5)};
    EXPECT_EQ(static_cast<double>(*WorkLine(weight, w)), 1.5);
    EXPECT_FALSE(WorkLine(weight, dw).has_value());
}

}  // namespace
}  // namespace korvel
