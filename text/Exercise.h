#pragma once

#include <cstddef>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Trace.h"
#include "engine/Words.h"
#include "text/TraceNotation.h"

namespace korvel {

// What a teacher may blank in an exercise: the values of a step, by kind.
enum class BlankGroup { NetInputs, Outputs, ErrorTerms, WeightChanges, NewWeights };

// The group of a stored value's kind, or nothing for what is never blanked
// (a training sample's row, the error graph's point).
std::optional<BlankGroup> GroupOf(TraceKind kind);
// "net-inputs", "outputs", "error-terms", "weight-changes", "new-weights":
// the command line's words, and the settings' keys.
WordTable<BlankGroup> GroupWords();
std::string_view GroupWord(BlankGroup group);
std::optional<BlankGroup> GroupFromWord(std::string_view word);
// Every group, in the order a step makes them.
std::span<const BlankGroup> AllGroups();

// How close a typed value must be to the stored one to be right.
enum class Tolerance {
    FieldText,     // 7 significant digits: within half a unit of the 7th digit of the stored value
    TenthPercent,  // within 0.1 % of the stored value: a hand calculator's rounding on the way
    OnePercent,
};
WordTable<Tolerance> ToleranceWords();
std::string_view ToleranceWord(Tolerance tolerance);  // "digits", "0.1%", "1%"
std::optional<Tolerance> ToleranceFromWord(std::string_view word);
// The largest difference from `stored` that counts as right; 0 for a stored 0,
// which only an exact 0 matches.
long double Allowance(float stored, Tolerance tolerance);

enum class MarkKind { Open, Right, Wrong, NotANumber, Revealed };

struct Mark {
    MarkKind kind = MarkKind::Open;
    std::string text;  // "✓ right", "✗ 0.5573 expected 0.5572479", "not a number", "revealed 0.5572479"
};

// Reads `typed` with the fields' grammar (the current decimal separator) and
// compares it with `stored`. Blank text is still open; text that reads as no
// number is "not a number", which is no mistake.
Mark CheckAnswer(const std::string& typed, float stored, Tolerance tolerance);

// Whether a trace's entry is a blank when these groups are chosen: a store
// of one of them that kept its value (the store that raised kept none, so
// there is nothing to compute against).
bool IsBlankEntry(const TraceEntry& entry, const std::set<BlankGroup>& groups);

// One store as a form lays it out, in the window and on a worksheet alike.
struct FormLine {
    std::size_t entry = 0;   // its index in the trace
    std::string block;       // the node or part it belongs to, for a heading: "Node 3"
    bool startsBlock = true;  // the first line of its node or part
    std::string label;       // "net input", "Output3", "delta"; the textbook's "δ₅ (OutError)"
    std::string formula;     // with the operands' names, or the textbook's symbols
    std::string withValues;  // the formula with their values: the hint for a wrong answer
    std::string value;       // the stored value in the field's text, or "not stored: <message>"
    std::string note;        // where the network does what a textbook would not
    bool blank = false;
    bool failed = false;  // the store raised, and the command stopped here
};
// Every entry of the trace as a line of a form, worded in the notation as
// the trace text words it, the numbers in the field's text with this separator.
std::vector<FormLine> FormLines(const Trace& trace, const std::set<BlankGroup>& groups, TraceNotation notation,
                                char32_t separator);

// One command's trace as a form: the stores of the chosen groups are blanks.
// Every blank is checked against the value Korvel stored, never against an
// earlier answer, so one slip costs one mark. It only reads the trace.
class Exercise {
public:
    struct Counts {
        std::size_t right = 0, wrong = 0, open = 0, revealed = 0, notANumber = 0;
    };

    Exercise(const Trace& trace, std::set<BlankGroup> groups, Tolerance tolerance);

    // The entries that are blanks, by their index in the trace.
    const std::vector<std::size_t>& Blanks() const { return blanks_; }
    bool IsBlank(std::size_t entry) const;
    const Mark& MarkOf(std::size_t entry) const;
    const std::string& Answer(std::size_t entry) const;

    // The student typed `text` into the blank of that entry and left it.
    const Mark& Answer(std::size_t entry, const std::string& text);
    // Fills in every blank that is still open (or not a number) with the stored value.
    void Reveal();
    Counts Count() const;
    // "3 right, 1 wrong, 12 open"
    std::string CountLine() const;

private:
    struct Blank {
        std::size_t entry;
        std::string answer;
        Mark mark;
    };
    Blank* Find(std::size_t entry);
    const Blank* Find(std::size_t entry) const;

    const Trace& trace_;
    Tolerance tolerance_;
    std::vector<std::size_t> blanks_;
    std::vector<Blank> marks_;
};

}  // namespace korvel
