/*
 * Checks how a typed answer is marked and how an exercise blanks, marks and reveals the values
 * stored in a traced cycle. The parameterised cases pass a text, a stored single and a tolerance
 * to CheckAnswer and compare only the kind of mark. The exercise tests run one Cycle into a Trace
 * and build an Exercise on it, so a blank is an index into the trace's entries. The decimal
 * separator outlasts a test, so the cases that set it must put the point back.
 */
#include "text/Exercise.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/Training.h"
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

// In numbers, 0.6972 is about 0.000042 from the stored 0.6971578. A tenth of a percent allows
// about 0.0007, so it is right; half a unit of the 7th digit is 0.00000005, so as field text it is
// wrong. 1e39 is too large for a single but fits a double, so it is a number and merely wrong,
// while 1e400 fits neither.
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
        // Where the locale writes a decimal comma, so does the student.
        AnswerCase{"DecimalComma", "0,6972", kOutput3, Tolerance::TenthPercent, MarkKind::Right, U','},
        AnswerCase{"PointWhereCommaIsTheSeparator", "0.6972", kOutput3, Tolerance::TenthPercent,
                   MarkKind::NotANumber, U','},
        AnswerCase{"Words", "about 0.7", kOutput3, Tolerance::OnePercent, MarkKind::NotANumber},
        AnswerCase{"BeyondAnySingleIsANumber", "1e39", kOutput3, Tolerance::OnePercent, MarkKind::Wrong},
        AnswerCase{"BeyondAnyDouble", "1e400", kOutput3, Tolerance::OnePercent, MarkKind::NotANumber},
        AnswerCase{"Empty", "", kOutput3, Tolerance::OnePercent, MarkKind::Open},
        AnswerCase{"Spaces", "  ", kOutput3, Tolerance::OnePercent, MarkKind::Open}),
    [](const auto& info) { return std::string(info.param.name); });

// A right answer is not repeated, a wrong one shows the typed text beside the stored value in its
// field form, and a text that is no number gets no expected value.
TEST(CheckAnswer, SaysWhatWasExpected) {
    EXPECT_EQ(CheckAnswer("0.6972", kOutput3, Tolerance::TenthPercent).text, "✓ right");
    EXPECT_EQ(CheckAnswer("0.5573", 0.5572479f, Tolerance::FieldText).text, "✗ 0.5573 expected 0.5572479");
    EXPECT_EQ(CheckAnswer("x", 0.5f, Tolerance::FieldText).text, "not a number");
}

class CycleExercise : public ::testing::Test {
protected:
    // gtest makes a new fixture for each test, so each has its own trace. The record is gone when
    // the constructor ends; the tests read the values from trace_.
    CycleExercise() {
        NetworkState net;
        Cycle(net, [](int) {}, trace_);
    }
    Trace trace_;

    // Finds an entry by step name and block together, since a name such as "sum" does not tell the
    // node. A miss is recorded as a failure but gives 0, a real index, so later failures may
    // follow from it.
    std::size_t IndexOf(std::string_view name, std::string_view block) const {
        for (std::size_t i = 0; i < trace_.Entries().size(); ++i) {
            const TraceEntry& e = trace_.Entries()[i];
            if (e.step->name == name && e.step->block == block) return i;
        }
        ADD_FAILURE() << "no " << name << " in " << block;
        return 0;
    }
};

TEST_F(CycleExercise, BlanksOnlyTheChosenGroups) {
    const Exercise all(trace_, {AllGroups().begin(), AllGroups().end()}, Tolerance::TenthPercent);
    const Exercise outputs(trace_, {BlankGroup::Outputs}, Tolerance::TenthPercent);
    ASSERT_EQ(outputs.Blanks().size(), 3u);  // Output3, Output4, Output5
    for (std::size_t i : outputs.Blanks()) EXPECT_EQ(trace_.Entries()[i].step->kind, TraceKind::Output);
    // The error graph's point is never a blank; every other store of a cycle is.
    for (std::size_t i = 0; i < trace_.Entries().size(); ++i) {
        EXPECT_EQ(all.IsBlank(i), trace_.Entries()[i].step->kind != TraceKind::ErrorPoint)
            << trace_.Entries()[i].step->name;
    }
    // Before any answer each blank is open, and the line has no revealed part until something is
    // revealed.
    EXPECT_EQ(all.CountLine(), "0 right, 0 wrong, " + std::to_string(all.Blanks().size()) + " open");
}

TEST_F(CycleExercise, ALaterBlankIsCheckedAgainstKorvelsValueNotAnEarlierSlip) {
    Exercise exercise(trace_, {BlankGroup::NetInputs, BlankGroup::Outputs}, Tolerance::TenthPercent);
    const std::size_t output3 = IndexOf("Output3", "Node 3");
    const std::size_t sum5 = IndexOf("sum", "Node 5");
    // The slip: Output3 taken as 0.75 instead of 0.6971578.
    EXPECT_EQ(exercise.Answer(output3, "0.75").kind, MarkKind::Wrong);
    // Node 5's net input worked on from that slip: 0.75 × 0.333 + Output4 × 0.9872 + 0.132.
    const float output4 = trace_.Entries()[IndexOf("Output4", "Node 4")].value;
    // The slip moves the sum by (0.75 - 0.6971578) × 0.333, about 0.0176, far beyond the 0.1 %
    // allowed.
    const double fromTheSlip = 0.75 * 0.333 + static_cast<double>(output4) * 0.9872 + 0.132;
    EXPECT_EQ(exercise.Answer(sum5, std::to_string(fromTheSlip)).kind, MarkKind::Wrong);
    // Korvel's own value is right.
    EXPECT_EQ(exercise.Answer(sum5, FormatFieldNumber(trace_.Entries()[sum5].value)).kind, MarkKind::Right);
    // sum5 was answered twice and counts once, by its latest mark; output3 is still the one wrong.
    EXPECT_EQ(exercise.Count().right, 1u);
    EXPECT_EQ(exercise.Count().wrong, 1u);
}

TEST_F(CycleExercise, RevealFillsOnlyWhatIsOpen) {
    Exercise exercise(trace_, {BlankGroup::Outputs}, Tolerance::TenthPercent);
    const std::size_t output3 = IndexOf("Output3", "Node 3");
    const std::size_t output4 = IndexOf("Output4", "Node 4");
    exercise.Answer(output3, FormatFieldNumber(trace_.Entries()[output3].value));
    exercise.Answer(output4, "nonsense");
    // Of the three outputs one is right, one holds a text that is no number and Output5 was never
    // answered. The last two count as open, which is why two are revealed and none is left open.
    exercise.Reveal();
    EXPECT_EQ(exercise.MarkOf(output3).kind, MarkKind::Right);
    EXPECT_EQ(exercise.MarkOf(output4).kind, MarkKind::Revealed);
    EXPECT_EQ(exercise.Answer(output4), FormatFieldNumber(trace_.Entries()[output4].value));
    EXPECT_EQ(exercise.CountLine(), "1 right, 0 wrong, 0 open, 2 revealed");
    // Typing over a revealed value earns nothing.
    EXPECT_EQ(exercise.Answer(output4, "0.768").kind, MarkKind::Revealed);
}

TEST(Exercise, AFailedStoreIsNoBlank) {
    NetworkState net;
    net.LearningRate = 1e30f;
    Trace trace;
    EXPECT_THROW(Cycle(net, [](int) {}, trace), EOverflow);
    // The overflow ends the cycle at the store that failed, which is the trace's last entry. The
    // ASSERT comes first because the lines below take that entry for the failed one; the stores
    // before it can still be blanks.
    ASSERT_TRUE(trace.Failed());
    const Exercise exercise(trace, {AllGroups().begin(), AllGroups().end()}, Tolerance::OnePercent);
    EXPECT_FALSE(exercise.IsBlank(trace.Entries().size() - 1));
    EXPECT_FALSE(exercise.Blanks().empty());
}

TEST(Exercise, WordsReadBack) {
    // Goes to the word and back, so two groups sharing a word would fail here.
    for (BlankGroup g : AllGroups()) EXPECT_EQ(GroupFromWord(GroupWord(g)), g);
    for (Tolerance t : {Tolerance::FieldText, Tolerance::TenthPercent, Tolerance::OnePercent}) {
        EXPECT_EQ(ToleranceFromWord(ToleranceWord(t)), t);
    }
    // An unknown word gives an empty optional, not an exception.
    EXPECT_EQ(GroupFromWord("weights"), std::nullopt);
}

}  // namespace
}  // namespace korvel
