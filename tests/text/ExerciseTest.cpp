#include "text/Exercise.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/Textbook.h"
#include "engine/Training.h"
#include "tests/support/Relabelled.h"
#include "text/FieldNumber.h"

namespace korvel {
namespace {

// Output3 of a forward pass from the start values with Input1 = 1.
constexpr float kOutput3 = 0.69715780f;

struct AnswerCase {
    const char* name;
    const char* typed;
    float stored;
    Tolerance tolerance;
    MarkKind expected;
    char32_t separator = U'.';
};

void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class CheckAnswerCases : public ::testing::TestWithParam<AnswerCase> {
protected:
    // Runs after each case, failed or not. Without it a comma set by one case would carry into the
    // next test, where "0.6972" would be no number.
    void TearDown() override { SetDecimalSeparator(U'.'); }
};

TEST_P(CheckAnswerCases, MarksTheTypedValue) {
    const AnswerCase& c = GetParam();
    SetDecimalSeparator(c.separator);
    EXPECT_EQ(CheckAnswer(c.typed, c.stored, c.tolerance).kind, c.expected)
        << c.typed << " against " << FormatFieldNumber(c.stored);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, CheckAnswerCases,
    ::testing::Values(
        // A hand calculator's four digits pass at 0.1 % and 1 %, not as the field's text.
        AnswerCase{"FourDigitsAtTenthPercent", "0.6972", kOutput3, Tolerance::TenthPercent, MarkKind::Right},
        AnswerCase{"FourDigitsAtOnePercent", "0.697", kOutput3, Tolerance::OnePercent, MarkKind::Right},
        AnswerCase{"FourDigitsAsFieldText", "0.6972", kOutput3, Tolerance::FieldText, MarkKind::Wrong},
        AnswerCase{"FieldTextAsFieldText", "0.6971578", kOutput3, Tolerance::FieldText, MarkKind::Right},
        // A single that is a tie at the 7th digit: its field text is exactly
        // half a unit away, and read into a double a hair further.
        AnswerCase{"FieldTextOfATie", "112106.8", 112106.75f, Tolerance::FieldText, MarkKind::Right},
        AnswerCase{"FieldTextOfANegativeTie", "-28260.88", -28260.875f, Tolerance::FieldText, MarkKind::Right},
        AnswerCase{"JustPastHalfAUnit", "0.50000006", 0.5f, Tolerance::FieldText, MarkKind::Wrong},
        // 0.1 % of 0.5 is 0.0005: just inside and just outside, either side.
        AnswerCase{"JustInsideAbove", "0.50049", 0.5f, Tolerance::TenthPercent, MarkKind::Right},
        AnswerCase{"JustOutsideAbove", "0.50051", 0.5f, Tolerance::TenthPercent, MarkKind::Wrong},
        AnswerCase{"JustInsideBelow", "0.49951", 0.5f, Tolerance::TenthPercent, MarkKind::Right},
        AnswerCase{"JustOutsideBelow", "0.49949", 0.5f, Tolerance::TenthPercent, MarkKind::Wrong},
        AnswerCase{"OnePercentInside", "-2.019", -2.0f, Tolerance::OnePercent, MarkKind::Right},
        AnswerCase{"OnePercentOutside", "-2.021", -2.0f, Tolerance::OnePercent, MarkKind::Wrong},
        AnswerCase{"SignMatters", "0.6972", -kOutput3, Tolerance::OnePercent, MarkKind::Wrong},
        // Seven digits of a small value: half a unit of the 7th is 5e-11 here.
        AnswerCase{"SmallFieldTextInside", "0.0001234567", 0.0001234567f, Tolerance::FieldText, MarkKind::Right},
        AnswerCase{"SmallFieldTextOutside", "0.0001234569", 0.0001234567f, Tolerance::FieldText, MarkKind::Wrong},
        // A stored 0 (an input of 0 makes a link's delta 0) takes only 0.
        AnswerCase{"ZeroTakesZero", "0", 0.0f, Tolerance::OnePercent, MarkKind::Right},
        AnswerCase{"ZeroTakesNothingElse", "0.0000001", 0.0f, Tolerance::OnePercent, MarkKind::Wrong},
        // Where the locale writes a decimal comma, so does the student; a
        // blank holds one number, so "." and "," read alike.
        AnswerCase{"DecimalComma", "0,6972", kOutput3, Tolerance::TenthPercent, MarkKind::Right, U','},
        AnswerCase{"PointWhereCommaIsTheSeparator", "0.6972", kOutput3, Tolerance::TenthPercent, MarkKind::Right, U','},
        AnswerCase{"CommaWherePointIsTheSeparator", "0,6972", kOutput3, Tolerance::TenthPercent, MarkKind::Right},
        AnswerCase{"GroupedDigitsAreNoNumber", "1.234,5", 1234.5f, Tolerance::OnePercent, MarkKind::NotANumber},
        // What a paste brings along, and a typeset minus sign.
        AnswerCase{"TrailingNewline", "0.6971578\n", kOutput3, Tolerance::FieldText, MarkKind::Right},
        AnswerCase{"TabsAround", "\t0.6971578\t", kOutput3, Tolerance::FieldText, MarkKind::Right},
        AnswerCase{"MinusSign",
                   "\xE2\x88\x92"
                   "0.6971578",
                   -kOutput3, Tolerance::FieldText, MarkKind::Right},
        AnswerCase{"Words", "about 0.7", kOutput3, Tolerance::OnePercent, MarkKind::NotANumber},
        AnswerCase{"BeyondAnySingleIsANumber", "1e39", kOutput3, Tolerance::OnePercent, MarkKind::Wrong},
        AnswerCase{"BeyondAnyDouble", "1e400", kOutput3, Tolerance::OnePercent, MarkKind::NotANumber},
        AnswerCase{"Empty", "", kOutput3, Tolerance::OnePercent, MarkKind::Open},
        AnswerCase{"Spaces", "  \n", kOutput3, Tolerance::OnePercent, MarkKind::Open}),
    [](const auto& info) { return std::string(info.param.name); });

// A wrong answer gives nothing away: no expected value, and a word says
// what it read.
TEST(CheckAnswer, SaysNotYetWithoutTheAnswerAndWhatItRead) {
    EXPECT_EQ(CheckAnswer("0.6972", kOutput3, Tolerance::TenthPercent).text, "✓ right");
    EXPECT_EQ(CheckAnswer("0.5573", 0.5572479f, Tolerance::FieldText).text, "✗ not yet");
    EXPECT_EQ(CheckAnswer(" 0.5x\n", 0.5f, Tolerance::FieldText).text, "not a number: read “0.5x”");
}

// A Cycle's trace by a rule from a record, and its lines by name.
struct Step {
    Trace trace;
    explicit Step(StepRule rule, NetworkState start = NetworkState(), NetworkCommand command = NetworkCommand::Cycle) {
        WorkCommand(rule, command, start, trace);
    }
    std::size_t At(std::string_view name, std::string_view where = "") const {
        for (std::size_t i = 0; i < trace.Entries().size(); ++i) {
            const TraceStep& s = *trace.Entries()[i].step;
            if (s.name == name && (where.empty() || s.block == where || s.link == where)) return i;
        }
        ADD_FAILURE() << "no " << name << " " << where;
        return 0;
    }
    float Value(std::size_t i) const { return trace.Entries()[i].value; }
    double Operand(std::size_t i, std::string_view name) const {
        for (const TraceOperand& o : trace.Entries()[i].operands) {
            if (o.name == name) return static_cast<double>(o.value);
        }
        ADD_FAILURE() << "no operand " << name;
        return 0;
    }
};

std::string Text(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.7g", value);
    return text;
}

const std::set<BlankGroup> kAll{AllGroups().begin(), AllGroups().end()};

TEST(Exercise, CopiesAreGivenAndTheErrorGraphGoesWithTheOutputs) {
    const Step cycle(StepRule::Korvel);
    const Exercise all(cycle.trace, kAll, Tolerance::TenthPercent);
    for (std::size_t i = 0; i < cycle.trace.Entries().size(); ++i) {
        const TraceStep& s = *cycle.trace.Entries()[i].step;
        // the change kept is delta again, and back-propagation's net inputs
        // are the forward pass's sums again: nothing to work out
        const bool copy = s.kind == TraceKind::OldDelta || s.name == "net";
        EXPECT_EQ(all.IsBlank(i), !copy) << s.name << " " << s.block;
    }
    const Exercise outputs(cycle.trace, {BlankGroup::Outputs}, Tolerance::TenthPercent);
    ASSERT_EQ(outputs.Blanks().size(), 6u);  // Output3, 4, 5 and the error graph's three lines
    EXPECT_TRUE(outputs.IsBlank(cycle.At("SquaredError")));
    // A BackProp on its own sums the net inputs for the first time.
    const Step back(StepRule::Korvel, NetworkState(), NetworkCommand::BackProp);
    const Exercise nets(back.trace, {BlankGroup::NetInputs}, Tolerance::TenthPercent);
    EXPECT_EQ(nets.Blanks().size(), 3u);
}

// The old weight typed for the new one is wrong at every tolerance, since
// the tolerance is of the change; 7 digits take what the formula gives from
// the operands as the form shows them.
TEST(Exercise, ToleranceCases) {
    const Step cycle(StepRule::Korvel);
    const std::size_t bias3 = cycle.At("BiasWeight3");
    const std::size_t delta = cycle.At("delta", "BiasWeight3");
    const std::size_t output5 = cycle.At("Output5");
    const double old = cycle.Operand(bias3, "BiasWeight3");
    ASSERT_NE(cycle.Value(bias3), static_cast<float>(old));
    // delta(BiasWeight3) = LearningRate × ErrorTop × BiasInput, from the shown ErrorTop
    const std::size_t errorTop = cycle.At("ErrorTop");
    const double shownProduct = 0.1 * std::stod(FormatFieldNumber(cycle.Value(errorTop))) * 1.0;
    struct Case {
        const char* name;
        std::size_t line;
        std::string typed;
        Tolerance tolerance;
        MarkKind expected;
    };
    const std::string oldText = FormatFieldNumber(static_cast<float>(old));
    const Case cases[] = {
        {"old weight, 7 digits", bias3, oldText, Tolerance::FieldText, MarkKind::Wrong},
        {"old weight, 0.1 %", bias3, oldText, Tolerance::TenthPercent, MarkKind::Wrong},
        {"old weight, 1 %", bias3, oldText, Tolerance::OnePercent, MarkKind::Wrong},
        {"new weight, 7 digits", bias3, FormatFieldNumber(cycle.Value(bias3)), Tolerance::FieldText, MarkKind::Right},
        {"new weight off by 2 % of the change, 1 %", bias3,
         Text(cycle.Value(bias3) + 0.02 * (cycle.Value(bias3) - old)), Tolerance::OnePercent, MarkKind::Wrong},
        {"new weight off by 0.5 % of the change, 1 %", bias3,
         Text(cycle.Value(bias3) + 0.005 * (cycle.Value(bias3) - old)), Tolerance::OnePercent, MarkKind::Right},
        {"product of the shown operands, 7 digits", delta, Text(shownProduct), Tolerance::FieldText, MarkKind::Right},
        {"three units past it, 7 digits", delta, Text(shownProduct * (1 + 3e-6)), Tolerance::FieldText,
         MarkKind::Wrong},
        {"output, 4 digits at 0.1 %", output5, Text(std::round(cycle.Value(output5) * 1e4) / 1e4),
         Tolerance::TenthPercent, MarkKind::Right},
    };
    for (const Case& c : cases) {
        Exercise exercise(cycle.trace, kAll, c.tolerance);
        EXPECT_EQ(exercise.Answer(c.line, c.typed).kind, c.expected) << c.name << ": " << c.typed;
    }
}

// A slip in each group, and what the blanks that work on from it accept: the
// value from the student's own slip ("right, from your value of"), and the
// rule's value, but not the slip's value worked with the rule's operand.
TEST(Exercise, CarriedForwardCases) {
    struct Case {
        const char* name;
        StepRule rule;
        TraceNotation notation;
        const char* slipName;
        const char* slipWhere;
        double slip;
        const char* laterName;
        const char* laterWhere;
        // the later line from the slip, worked in double from the trace's other operands
        std::function<double(const Step&, double slip)> fromSlip;
        const char* named;  // as the mark names the slip
    };
    const Case cases[] = {
        {"net input: Output3 from a slipped sum", StepRule::Korvel, TraceNotation::Listing, "sum", "Node 3", 0.9,
         "Output3", "Node 3", [](const Step&, double s) { return 1 / (1 + std::exp(-s)); }, "sum (Node 3)"},
        {"output: Node 5's sum from a slipped Output3", StepRule::Korvel, TraceNotation::Listing, "Output3", "Node 3",
         0.75, "sum", "Node 5",
         [](const Step& t, double s) { return s * 0.333 + t.Value(t.At("Output4")) * 0.9872 + 0.132; }, "Output3"},
        {"error term: Δw₅₃ from a slipped δ₅", StepRule::Textbook, TraceNotation::Textbook, "OutError", "", -0.2,
         "delta", "Weight5", [](const Step& t, double s) { return 0.1 * s * t.Value(t.At("Output3")); }, "δ₅"},
        {"weight change: w₅₃ from a slipped Δw₅₃", StepRule::Textbook, TraceNotation::Textbook, "delta", "Weight5",
         -0.01, "Weight5", "Node 5", [](const Step&, double s) { return 0.333 + s; }, "Δw₅₃"},
        {"new weight: Korvel's δ₃ from a slipped Weight5", StepRule::Korvel, TraceNotation::Listing, "Weight5",
         "Node 5", 0.3, "ErrorTop", "Node 3",
         [](const Step& t, double s) {
             const std::size_t i = t.At("ErrorTop");
             return t.Operand(i, "DrvSigmoid(net)") * t.Operand(i, "OutError") * s;
         },
         "Weight5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Step step(c.rule);
        const std::size_t slip = step.At(c.slipName, c.slipWhere);
        const std::size_t later = step.At(c.laterName, c.laterWhere);
        ExerciseStep set{NetworkCommand::Cycle, NetworkState(),
                         c.rule == StepRule::Korvel ? Rule::Korvel : Rule::Textbook};
        Exercise exercise(set, kAll, Tolerance::TenthPercent, c.notation);
        EXPECT_EQ(exercise.Answer(slip, Text(c.slip)).kind, MarkKind::Wrong);
        const double carried = c.fromSlip(step, c.slip);
        const Mark& mark = exercise.Answer(later, Text(carried));
        EXPECT_EQ(mark.kind, MarkKind::Carried) << Text(carried) << " vs " << step.Value(later);
        EXPECT_EQ(mark.text, std::string("✓ right, from your value of ") + c.named);
        EXPECT_EQ(exercise.Answer(later, FormatFieldNumber(step.Value(later))).kind, MarkKind::Right);
        EXPECT_EQ(exercise.Answer(later, Text(carried * 1.05)).kind, MarkKind::Wrong);
        // Once the slip is put right, the value from it is no longer right.
        exercise.Answer(later, Text(carried));
        exercise.Answer(slip, FormatFieldNumber(step.Value(slip)));
        EXPECT_EQ(exercise.MarkOf(later).kind, MarkKind::Wrong);
    }
    // Under the textbook's rule δ₃ takes the old w₅₃: a slip in the new one carries nowhere.
    const Step textbook(StepRule::Textbook);
    Exercise exercise({NetworkCommand::Cycle, NetworkState(), Rule::Textbook}, kAll, Tolerance::TenthPercent,
                      TraceNotation::Textbook);
    exercise.Answer(textbook.At("Weight5"), "0.3");
    const std::size_t d3 = textbook.At("ErrorTop");
    EXPECT_EQ(exercise.Answer(d3, FormatFieldNumber(textbook.Value(d3))).kind, MarkKind::Right);
    EXPECT_EQ(exercise.CountLine(), "1 right, 0 right from an earlier value, 1 wrong, 0 revealed, " +
                                        std::to_string(exercise.Blanks().size() - 2) + " open");
}

// A hint fills in the formula with what the student has: their own value,
// or "?" for a blank still open, never the answer of another open blank.
TEST(Exercise, AHintShowsTheStudentsOwnValuesOrAQuestionMark) {
    const Step cycle(StepRule::Textbook);
    Exercise exercise({NetworkCommand::Cycle, NetworkState(), Rule::Textbook}, kAll, Tolerance::TenthPercent,
                      TraceNotation::Textbook);
    const std::size_t d5 = cycle.At("OutError");
    const std::size_t change = cycle.At("delta", "Weight5");
    const std::string h3 = FormatFieldNumber(cycle.Value(cycle.At("Output3")));
    EXPECT_EQ(exercise.Hint(change), "Δw₅₃ = η × δ₅ × h₃ + α × Δw₅₃(t−1) = 0.1 × ? × ? + 0.3 × 0");
    exercise.Answer(cycle.At("Output3"), h3);
    exercise.Answer(d5, "-0.2");
    EXPECT_EQ(exercise.Hint(change), "Δw₅₃ = η × δ₅ × h₃ + α × Δw₅₃(t−1) = 0.1 × (-0.2) × " + h3 + " + 0.3 × 0");
    const std::string hint = exercise.Hint(cycle.At("Weight5"));
    EXPECT_EQ(hint, "w₅₃ = w₅₃ + Δw₅₃ = 0.333 + ?");
    EXPECT_EQ(hint.find(FormatFieldNumber(cycle.Value(change))), std::string::npos);
}

// Korvel's BackProp sums the net inputs again: a hint of an error term
// must not give the forward pass's open sum away through its σ′.
TEST(Exercise, AHintFollowsACopyToTheBlankItCopies) {
    const Step cycle(StepRule::Korvel);
    Exercise exercise(cycle.trace, kAll, Tolerance::TenthPercent);
    const std::size_t top = cycle.At("ErrorTop");
    const auto filled = [&] {
        const std::string hint = exercise.Hint(top);
        return hint.substr(hint.rfind(" = ") + 3);
    };
    EXPECT_EQ(filled(), "? × ? × ?");
    exercise.Answer(cycle.At("sum", "Node 3"), "0.5");
    EXPECT_EQ(filled(), FormatFieldNumber(static_cast<float>(DrvSigmoid(0.5f))) + " × ? × ?");
}

TEST(Exercise, ShowAnswerAndRevealFillInAndCountAsRevealed) {
    const Step cycle(StepRule::Korvel);
    Exercise exercise(cycle.trace, {BlankGroup::Outputs}, Tolerance::TenthPercent);
    const std::size_t output3 = cycle.At("Output3"), output4 = cycle.At("Output4"), output5 = cycle.At("Output5");
    exercise.Answer(output3, FormatFieldNumber(cycle.Value(output3)));
    exercise.Answer(output4, "0.5");
    EXPECT_EQ(exercise.MarkOf(output4).text, "✗ not yet");
    exercise.ShowAnswer(output5);
    EXPECT_EQ(exercise.MarkOf(output5).text, "revealed");
    EXPECT_EQ(exercise.Answer(output5), FormatFieldNumber(cycle.Value(output5)));
    EXPECT_EQ(exercise.CountLine(), "1 right, 0 right from an earlier value, 1 wrong, 1 revealed, 3 open");
    exercise.Reveal();
    EXPECT_EQ(exercise.MarkOf(output3).kind, MarkKind::Right);
    EXPECT_EQ(exercise.MarkOf(output4).kind, MarkKind::Revealed);
    EXPECT_EQ(exercise.CountLine(), "1 right, 0 right from an earlier value, 0 wrong, 5 revealed, 0 open");
    // Typing over a revealed value earns nothing.
    EXPECT_EQ(exercise.Answer(output4, "0.768").kind, MarkKind::Revealed);
}

TEST(Exercise, AnotherToleranceMarksTheAnswersAgain) {
    const Step cycle(StepRule::Korvel);
    Exercise exercise(cycle.trace, {BlankGroup::Outputs}, Tolerance::FieldText);
    const std::size_t output3 = cycle.At("Output3");
    exercise.Answer(output3, Text(std::round(cycle.Value(output3) * 1e4) / 1e4));
    EXPECT_EQ(exercise.MarkOf(output3).kind, MarkKind::Wrong);
    exercise.SetTolerance(Tolerance::TenthPercent);
    EXPECT_EQ(exercise.MarkOf(output3).kind, MarkKind::Right);
}

// "either" is right by the rule that matches, and says which.
TEST(Exercise, EitherRuleSaysWhichRuleAValueMatched) {
    const Step korvel(StepRule::Korvel), textbook(StepRule::Textbook);
    for (TraceNotation notation : {TraceNotation::Listing, TraceNotation::Textbook}) {
        SCOPED_TRACE(std::string(NotationName(notation)));
        Exercise exercise({NetworkCommand::Cycle, NetworkState(), Rule::Either}, kAll, Tolerance::TenthPercent,
                          notation);
        const Step& chain = notation == TraceNotation::Textbook ? textbook : korvel;
        const std::size_t d3 = chain.At("ErrorTop"), d5 = chain.At("OutError");
        ASSERT_GT(std::fabs(korvel.Value(korvel.At("ErrorTop")) / textbook.Value(textbook.At("ErrorTop")) - 1), 0.002);
        EXPECT_EQ(exercise.Answer(d3, FormatFieldNumber(korvel.Value(korvel.At("ErrorTop")))).text,
                  "✓ right, by Korvel's rule");
        EXPECT_EQ(exercise.Answer(d3, FormatFieldNumber(textbook.Value(textbook.At("ErrorTop")))).text,
                  "✓ right, by the textbook's rule");
        EXPECT_EQ(exercise.Answer(d5, FormatFieldNumber(chain.Value(d5))).text, "✓ right, by both rules");
    }
}

// The marking follows each line to the lines its operands came from by the
// steps' identity: a trace worded otherwise is marked, hinted, copied and
// compared with the other rule exactly as the original. The symbols' notation
// names every line by its identity too, so the texts can be compared whole.
TEST(Exercise, TheMarkingDoesNotHangOnTheStepsWording) {
    const struct {
        const char* name;
        StepRule rule;
        NetworkCommand command;
    } cases[] = {{"Korvel's Cycle", StepRule::Korvel, NetworkCommand::Cycle},
                 {"Korvel's BackProp alone", StepRule::Korvel, NetworkCommand::BackProp}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NetworkState start;  // a row of 1s, so that links move
        start.Input1 = 1.0f;
        start.ExpectedOutput = 1.0f;
        const Step step(c.rule, start, c.command);
        const test::Relabelled relabelled(step.trace);
        const Trace& reworded = relabelled.trace();
        const std::vector<FormLine> lines = FormLines(step.trace, kAll, TraceNotation::Textbook, U'.');
        const std::vector<FormLine> relines = FormLines(reworded, kAll, TraceNotation::Textbook, U'.');
        ASSERT_EQ(lines.size(), relines.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            EXPECT_EQ(relines[i].copy, lines[i].copy) << lines[i].name;
            EXPECT_EQ(relines[i].blank, lines[i].blank) << lines[i].name;
            EXPECT_EQ(relines[i].value, lines[i].value) << lines[i].name;  // "same as" the line a copy copies
            EXPECT_EQ(CopiedEntry(reworded, i), CopiedEntry(step.trace, i)) << lines[i].name;
        }
        const ExerciseStep set{c.command, start, Rule::Either};
        EXPECT_EQ(OtherRuleValues(reworded, c.rule, set), OtherRuleValues(step.trace, c.rule, set));

        Exercise original(step.trace, kAll, Tolerance::OnePercent, TraceNotation::Textbook);
        Exercise copy(reworded, kAll, Tolerance::OnePercent, TraceNotation::Textbook);
        ASSERT_EQ(copy.Blanks(), original.Blanks());
        const auto same = [&](const char* when) {
            SCOPED_TRACE(when);
            for (std::size_t i : original.Blanks()) {
                EXPECT_EQ(copy.MarkOf(i).kind, original.MarkOf(i).kind) << lines[i].name;
                EXPECT_EQ(copy.MarkOf(i).text, original.MarkOf(i).text) << lines[i].name;
                EXPECT_EQ(copy.Hint(i), original.Hint(i));
            }
        };
        same("all open");  // every hint's "?" comes from the line its operand was made on
        // The old weight again is wrong even at 1 %, which only a line that
        // knows its old weight among its operands can tell.
        int weights = 0;
        for (std::size_t i : original.Blanks()) {
            const TraceEntry& e = step.trace.Entries()[i];
            if (e.step->kind != TraceKind::WeightChange) continue;
            const std::string old = FormatFieldNumber(static_cast<float>(e.operands[3].value));  // + Weight
            if (old == FormatFieldNumber(e.value)) continue;  // a link from an input of 0 does not move
            EXPECT_EQ(original.Answer(i, old).kind, MarkKind::Wrong) << lines[i].name;
            EXPECT_EQ(copy.Answer(i, old).kind, MarkKind::Wrong) << lines[i].name;
            ++weights;
        }
        EXPECT_GT(weights, 0);
        same("the old weights typed");
        // A slip in every line, each carried into the next.
        for (std::size_t i : original.Blanks()) {
            const std::string slipped = Text(step.Value(i) * 1.02 + 0.001);
            original.Answer(i, slipped);
            copy.Answer(i, slipped);
        }
        same("every line slipped");
    }
    // A value worked from the student's own slip is carried through a
    // reworded trace too, and through the derivative of a net input summed
    // again.
    const Step cycle(StepRule::Korvel);
    const test::Relabelled relabelled(cycle.trace);
    Exercise exercise(relabelled.trace(), kAll, Tolerance::TenthPercent, TraceNotation::Textbook);
    const std::size_t sum3 = cycle.At("sum", "Node 3"), output3 = cycle.At("Output3");
    EXPECT_EQ(exercise.Answer(sum3, "0.9").kind, MarkKind::Wrong);
    EXPECT_EQ(exercise.Answer(output3, Text(1 / (1 + std::exp(-0.9)))).kind, MarkKind::Carried);
    const std::size_t top = cycle.At("ErrorTop");
    const double drv = 1 / (1 + std::exp(-0.9)) * (1 - 1 / (1 + std::exp(-0.9)));
    const Mark& mark = exercise.Answer(top, Text(drv * cycle.Operand(top, "OutError") * cycle.Operand(top, "Weight5")));
    EXPECT_EQ(mark.kind, MarkKind::Carried);
}

TEST(Exercise, AFailedStoreIsNoBlank) {
    NetworkState net;
    net.LearningRate = 1e30f;
    Trace trace;
    EXPECT_THROW(Cycle(
                     net, [](int) {}, trace),
                 EOverflow);
    ASSERT_TRUE(trace.Failed());
    const Exercise exercise(trace, kAll, Tolerance::OnePercent);
    EXPECT_FALSE(exercise.IsBlank(trace.Entries().size() - 1));
    EXPECT_FALSE(exercise.Blanks().empty());
}

TEST(Exercise, WordsReadBack) {
    for (BlankGroup g : AllGroups()) EXPECT_EQ(GroupFromWord(GroupWord(g)), g);
    for (Tolerance t : {Tolerance::FieldText, Tolerance::TenthPercent, Tolerance::OnePercent}) {
        EXPECT_EQ(ToleranceFromWord(ToleranceWord(t)), t);
    }
    for (Rule r : {Rule::Korvel, Rule::Textbook, Rule::Either}) EXPECT_EQ(RuleFromWord(RuleWord(r)), r);
    EXPECT_EQ(GroupFromWord("weights"), std::nullopt);
    EXPECT_EQ(DefaultRule(TraceNotation::Listing), Rule::Korvel);
    EXPECT_EQ(DefaultRule(TraceNotation::Textbook), Rule::Textbook);
}

}  // namespace
}  // namespace korvel
