#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Network.h"
#include "engine/Textbook.h"
#include "engine/Trace.h"
#include "engine/Words.h"
#include "text/TraceNotation.h"

namespace korvel {

// What a teacher may blank in an exercise: the values of a step, by kind.
enum class BlankGroup { NetInputs, Outputs, ErrorTerms, WeightChanges, NewWeights };

// The group of a stored value's kind, or nothing for what is never blanked
// (a training sample's row). The error graph's lines go with the outputs:
// the squared error would give Output5 away.
std::optional<BlankGroup> GroupOf(TraceKind kind);
// "net-inputs", "outputs", "error-terms", "weight-changes", "new-weights":
// the command line's words, and the settings' keys.
WordTable<BlankGroup> GroupWords();
std::string_view GroupWord(BlankGroup group);
std::optional<BlankGroup> GroupFromWord(std::string_view word);
// Every group, in the order a step makes them.
std::span<const BlankGroup> AllGroups();

// Whose back-propagation the answers are worked by: Korvel's own, a course's
// textbook rule, or either of the two (marked right when it matches one).
enum class Rule { Korvel, Textbook, Either };
WordTable<Rule> RuleWords();
std::string_view RuleWord(Rule rule);  // "korvel", "textbook", "either"
std::optional<Rule> RuleFromWord(std::string_view word);
// The rule that goes with a notation unless one is chosen: the listing's
// names with Korvel's rule, the textbook's symbols with the textbook's.
Rule DefaultRule(TraceNotation notation);
// The chain whose lines a form lays out: "either" lays out the notation's own.
StepRule ChainRule(Rule rule, TraceNotation notation);
// The one sentence above a form or a sheet that names the rule and says
// where it differs from the other.
std::string RuleSentence(Rule rule, TraceNotation notation);

// How close a typed value must be to be right.
enum class Tolerance {
    FieldText,     // 7 significant digits, from the operands as shown
    TenthPercent,  // within 0.1 %: a hand calculator's rounding on the way
    OnePercent,
};
WordTable<Tolerance> ToleranceWords();
std::string_view ToleranceWord(Tolerance tolerance);  // "digits", "0.1%", "1%"
std::optional<Tolerance> ToleranceFromWord(std::string_view word);
// The largest difference from `stored` that counts as right; 0 for a stored 0,
// which only an exact 0 matches.
long double Allowance(float stored, Tolerance tolerance);

// A blank's text read as a number: white space around it dropped, "−"
// (U+2212) read as "-", and "." and "," both as the decimal separator (a
// blank holds one number with no grouping, so neither is ambiguous).
// Nothing when it reads as no number; `read` is the text as it was read.
struct BlankReading {
    std::optional<double> value;
    std::string read;
    bool empty = true;
};
BlankReading ReadBlank(const std::string& typed);

enum class MarkKind { Open, Right, Carried, Wrong, NotANumber, Revealed };

struct Mark {
    MarkKind kind = MarkKind::Open;
    // "✓ right", "✓ right, from your value of δ₅", "✗ not yet",
    // "not a number: read “0,5,1”", "revealed"
    std::string text;
};

// The typed text against one stored value alone, without the operands'
// rules: the plain check, for a value that has no formula.
Mark CheckAnswer(const std::string& typed, float stored, Tolerance tolerance);

// A line that only copies a value the step already worked out (the change
// kept for momentum, a net input summed again from the same values): it is
// given on a form, never a blank.
bool IsCopyEntry(const Trace& trace, std::size_t entry);
// The line a copy copies, or nothing.
std::optional<std::size_t> CopiedEntry(const Trace& trace, std::size_t entry);
// Whether a trace's entry is a blank when these groups are chosen: a store
// of one of them that kept its value (the store that raised kept none) and
// that is no copy.
bool IsBlankEntry(const Trace& trace, std::size_t entry, const std::set<BlankGroup>& groups);

// The line's own name: "delta (Weight5)", "sum (Node 3)", "Output3" in the
// listing; "Δw₅₃", "net₃", "h₃" in the textbook.
std::string LineName(const TraceStep& step, TraceNotation notation);

// One store as a form lays it out, in the window and on a worksheet alike.
struct FormLine {
    std::size_t entry = 0;    // its index in the trace
    std::string block;        // the node or part it belongs to, for a heading: "Node 3"
    bool startsBlock = true;  // the first line of its node or part
    std::string name;         // the line's own name
    std::string label;        // "net input", "Output3", "delta"; the textbook's "δ₅ (OutError)"
    std::string formula;      // with the operands' names, or the textbook's symbols
    std::string withValues;   // the formula with their values, as the record held them
    std::string value;        // the stored value in the field's text, or "not stored: <message>"
    std::string note;         // where the network does what a textbook would not
    bool blank = false;
    bool copy = false;  // only copies a value worked above
    // A copy of a blank shows the name of what it copies ("same as delta
    // (Weight5)"), not the value, which is that blank's answer; this is the value.
    std::string copiedValue;
    bool failed = false;  // the store raised, and the command stopped here
};
// Every entry of the trace as a line of a form, worded in the notation as
// the trace text words it, the numbers in the field's text with this separator.
std::vector<FormLine> FormLines(const Trace& trace, const std::set<BlankGroup>& groups, TraceNotation notation,
                                char32_t separator);

// The step an exercise is set on: a command from a record, worked by a rule.
struct ExerciseStep {
    NetworkCommand command = NetworkCommand::Cycle;  // Forward, BackProp or Cycle
    NetworkState start;                              // the record before it
    Rule rule = Rule::Korvel;
};

// The other rule's value of each line of a chain worked from the step's
// record, where it has one: for Korvel's chain the textbook's values beside
// its lines; for the textbook's chain, Korvel's value of the line that
// stores the same thing (for the whole change, Korvel's momentum share and
// delta together).
std::vector<std::optional<float>> OtherRuleValues(const Trace& chain, StepRule chainRule, const ExerciseStep& step);

// One command's trace as a form: the stores of the chosen groups are blanks.
// A blank is right when it is the rule's value, or what its formula gives
// from the operands as shown; and when one of its operands is a blank the
// student got wrong, also when it is what the formula gives from the
// student's own values ("right, from your value of"), so one slip costs one
// mark. A wrong answer is "not yet": the blank stays open, and its value is
// not shown until asked for.
class Exercise {
public:
    struct Counts {
        std::size_t right = 0, carried = 0, wrong = 0, open = 0, revealed = 0, notANumber = 0;
    };

    // Worked afresh from the step's record, by its rule, laid out in the
    // notation's chain where the rule is "either".
    Exercise(const ExerciseStep& step, std::set<BlankGroup> groups, Tolerance tolerance, TraceNotation notation);
    // On a trace of Korvel's own rule, as the program ran it.
    Exercise(const Trace& trace, std::set<BlankGroup> groups, Tolerance tolerance,
             TraceNotation notation = TraceNotation::Listing);

    // The chain the form lays out: every line, blanks and givens.
    const Trace& Chain() const { return chain_; }
    Rule RuleOf() const { return rule_; }
    Tolerance ToleranceOf() const { return tolerance_; }
    // The entries that are blanks, by their index in the chain.
    const std::vector<std::size_t>& Blanks() const { return blanks_; }
    bool IsBlank(std::size_t entry) const;
    const Mark& MarkOf(std::size_t entry) const;
    const std::string& Answer(std::size_t entry) const;

    // The student typed `text` into the blank of that entry and left it.
    // Every later blank is marked again, as it may rest on this one.
    const Mark& Answer(std::size_t entry, const std::string& text);
    // The formula with its operands filled in: the student's own value for
    // an operand that is one of their blanks, "?" where that is still open.
    std::string Hint(std::size_t entry) const;
    // Fills in the rule's value of one blank, marked "revealed".
    void ShowAnswer(std::size_t entry);
    // Fills in every blank that is still open, not a number, or not yet right.
    void Reveal();
    // Marks every answer again with another tolerance.
    void SetTolerance(Tolerance tolerance);
    Counts Count() const;
    // "3 right, 1 right from an earlier value, 1 wrong, 1 revealed, 12 open"
    std::string CountLine() const;
    // The rule's value of a blank in the field's text.
    std::string Expected(std::size_t entry) const;

private:
    struct Blank {
        std::size_t entry;
        std::string answer;
        Mark mark;
    };
    // Where an operand's value comes from: a line of the chain before it
    // (through σ′ for Korvel's derivative), or the record before the step.
    struct Source {
        std::optional<std::size_t> line;
        bool derivative = false;
    };
    void Build(std::set<BlankGroup> groups);
    Blank* Find(std::size_t entry);
    const Blank* Find(std::size_t entry) const;
    Mark Judge(const Blank& blank) const;
    void MarkAll();
    // The value of an operand as the student has it: their typed value for
    // one of their blanks they answered, the chain's otherwise.
    std::optional<long double> StudentValue(std::size_t line) const;
    std::string NameOf(std::size_t entry) const;

    Trace chain_;
    std::vector<std::optional<float>> other_;  // the other rule's values, line by line, under "either"
    Rule rule_ = Rule::Korvel;
    StepRule chainRule_ = StepRule::Korvel;
    Tolerance tolerance_;
    TraceNotation notation_;
    std::vector<std::vector<Source>> sources_;
    std::vector<std::size_t> blanks_;
    std::vector<Blank> marks_;
};

}  // namespace korvel
