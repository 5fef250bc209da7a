/*
 * Turns the trace of one worked network command into a fill-in form and marks what a student types
 * into it. A constructor obtains the chain of trace entries, by working the command or by copying
 * a given trace, and Build then links every operand to the earlier line that made its value and
 * lists the lines left blank. Each new answer, reveal or change of tolerance ends in MarkAll,
 * which judges the blanks in line order, because the mark of a later line may rest on the marks
 * and values of earlier ones. The free functions cover the words for the options, the tolerances,
 * the reading of typed numbers and the lines of the form, and CheckAnswer marks a single value
 * without any chain.
 */
#include "text/Exercise.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <utility>

#include "engine/Checked.h"
#include "engine/Errors.h"
#include "engine/LineFormula.h"
#include "engine/NetworkFields.h"
#include "engine/StateBefore.h"
#include "text/FieldNumber.h"
#include "text/TraceText.h"

namespace korvel {

namespace {

// The same rows serve both directions, GroupWord from group to word and GroupFromWord back, so
// changing a word here changes what is written and what is accepted together.
constexpr std::array<WordRow<BlankGroup>, 5> kGroupWords{{
    {BlankGroup::NetInputs, "net-inputs"},
    {BlankGroup::Outputs, "outputs"},
    {BlankGroup::ErrorTerms, "error-terms"},
    {BlankGroup::WeightChanges, "weight-changes"},
    {BlankGroup::NewWeights, "new-weights"},
}};
// AllGroups hands out a view of this array, so it has to live as long as the program. A new group
// needs an entry here as well as a row in the words above.
constexpr std::array<BlankGroup, 5> kAllGroups{BlankGroup::NetInputs, BlankGroup::Outputs, BlankGroup::ErrorTerms,
                                               BlankGroup::WeightChanges, BlankGroup::NewWeights};

constexpr std::array<WordRow<Tolerance>, 3> kToleranceWords{{
    {Tolerance::FieldText, "digits"},
    {Tolerance::TenthPercent, "0.1%"},
    {Tolerance::OnePercent, "1%"},
}};

constexpr std::array<WordRow<Rule>, 3> kRuleWords{{
    {Rule::Korvel, "korvel"},
    {Rule::Textbook, "textbook"},
    {Rule::Either, "either"},
}};

std::string_view RuleName(StepRule rule) { return rule == StepRule::Korvel ? "Korvel's rule" : "the textbook's rule"; }

// The record's field an operand holds, or nullptr for a value the routine
// keeps to itself.
float NetworkState::*FieldOf(const TraceOperand& operand) {
    // The result is a pointer to member, which lets Build and Judge compare which field is meant
    // without having a NetworkState at hand.
    const NetworkField* field = FindNetworkField(operand.name);
    return field != nullptr ? field->field : nullptr;
}

// Whether `maker` is the step whose kept value `reader` reads: a node's sum
// for its output, its net input for its error term (which takes its
// derivative), its error term for a link's delta, a link's delta for its
// weight and the change it keeps, and the error graph's and the running
// sum's own earlier values.
bool MakesLocal(const TraceStep& maker, const TraceStep& reader) {
    const bool sameNode = maker.node == reader.node;
    // Build asks this for each earlier line, walking backwards, and stops at the first yes. The
    // tests can therefore stay loose: where several earlier lines qualify, the nearest one counts.
    switch (reader.id) {
        case StepId::Output:
            return maker.id == StepId::Sum && sameNode;
        case StepId::ErrorTerm:
            return maker.id == StepId::Net && sameNode;
        case StepId::Delta:
            return maker.id == StepId::ErrorTerm && sameNode;
        case StepId::Weight:
        case StepId::OldDelta:
            // A link's values are matched by link and not by node, since the delta wanted is that
            // of the same link.
            return maker.id == StepId::Delta && maker.linkIndex == reader.linkIndex;
        case StepId::ErrorPoint:
            return maker.id == StepId::SquaredError;
        case StepId::GraphPoint:
            return maker.id == StepId::ErrorPoint;
        case StepId::ErrorSum:
            return maker.id == StepId::ErrorSum || maker.id == StepId::ErrorSumReported;
        // These steps read no value kept by another line, so nothing earlier can be their maker.
        // They are listed one by one, without a default, so that a compiler can warn when a new
        // StepId is left out.
        case StepId::Sum:
        case StepId::Net:
        case StepId::SquaredError:
        case StepId::SampleInput1:
        case StepId::SampleInput2:
        case StepId::SampleExpected:
        case StepId::ErrorSumReported:
            break;
    }
    return false;
}

// The engine's wide value in this file's own arithmetic, which only weighs
// tolerances: a long double, or a double where the engine's is its own type.
template <class W>
long double LongOf(const W& value) {
    // The branch not taken is discarded for the type at hand, so a long double keeps all its
    // digits, while another type passes through a double and keeps no more than that holds.
    if constexpr (std::is_same_v<W, long double>) {
        return value;
    } else {
        return static_cast<double>(value);
    }
}
long double Long(const Wide& value) { return LongOf(value); }

template <class W>
W WideOf(long double value) {
    if constexpr (std::is_same_v<W, long double>) {
        return value;
    } else {
        return W(static_cast<double>(value));
    }
}

std::optional<long double> Worked(const TraceStep& step, const std::vector<long double>& operands) {
    // Takes long double operands to the engine's wide type, works the step's own formula on them
    // and brings the result back. An empty result of WorkLine is passed on as empty, so callers
    // must test it.
    std::vector<Wide> x;
    for (long double v : operands) x.push_back(WideOf<Wide>(v));
    const std::optional<Wide> v = WorkLine(step, x);
    return v ? std::optional<long double>(Long(*v)) : std::nullopt;
}

// A value as a form shows it, read back: the field's 7 digits.
long double Shown(long double value) {
    // The point is fixed as the separator because from_chars reads only a point, whatever
    // separator the form uses. If the text can't be read back, the value is used unrounded.
    const std::string text = FormatFieldNumber(static_cast<float>(value), U'.');
    double shown = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), shown);
    return error == std::errc() ? shown : value;
}

// Half a unit of the 7th digit: how far a shown value may be from the one
// behind it.
long double HalfUnit(long double value) { return Allowance(static_cast<float>(value), Tolerance::FieldText); }

// Where a line's formula can land when each operand may be anywhere within
// half a unit of its 7th digit of the value given: the least and greatest
// over the corners of that box.
std::optional<std::pair<long double, long double>> RangeOver(const TraceStep& step,
                                                             const std::vector<long double>& centres) {
    // Each number from 0 to 2^n - 1 names a corner: bit k set puts operand k at its upper end,
    // clear at its lower. For a product of 2 and 3, both with a half unit of 0.0000005, the
    // corners run from about 5.9999975 to 6.0000025. The shift needs n below the bit width of
    // unsigned, and the work doubles with each operand.
    const std::size_t n = centres.size();
    std::vector<long double> x(n);
    std::optional<std::pair<long double, long double>> range;
    for (unsigned corner = 0; corner < (1u << n); ++corner) {
        bool repeated = false;
        for (std::size_t k = 0; k < n; ++k) {
            const long double h = HalfUnit(centres[k]);
            // An operand without a margin, such as zero, has the same value at both ends. Corners
            // with its bit set would only repeat those with it clear, so they are skipped.
            if (h == 0.0L && (corner >> k & 1u)) repeated = true;
            x[k] = centres[k] + ((corner >> k & 1u) ? h : -h);
        }
        if (repeated) continue;
        const std::optional<long double> v = Worked(step, x);
        // Corners where the formula fails or overflows are left out. If none gives a finite value
        // the range stays empty, and the caller must then do without it.
        if (!v || !std::isfinite(*v)) continue;
        if (!range) {
            range = std::pair{*v, *v};
        } else {
            range->first = std::min(range->first, *v);
            range->second = std::max(range->second, *v);
        }
    }
    return range;
}

}  // namespace

// Decides which choice of the user can blank a line. Having a group is not enough, though:
// IsBlankEntry also refuses copies, so an OldDelta line belongs to the weight changes but never
// becomes a blank itself.
std::optional<BlankGroup> GroupOf(TraceKind kind) {
    switch (kind) {
        case TraceKind::NetInput:
            return BlankGroup::NetInputs;
        case TraceKind::Output:
        case TraceKind::ErrorPoint:
            return BlankGroup::Outputs;
        case TraceKind::ErrorTerm:
            return BlankGroup::ErrorTerms;
        // A link's new delta and the change it remembers are both changes of the weight.
        case TraceKind::Delta:
        case TraceKind::OldDelta:
            return BlankGroup::WeightChanges;
        case TraceKind::WeightChange:
            return BlankGroup::NewWeights;
        // A sample's values are given to the student, so no group covers them and they can't be
        // blanked.
        case TraceKind::Sample:
            return std::nullopt;
    }
    return std::nullopt;
}

WordTable<BlankGroup> GroupWords() { return kGroupWords; }

std::string_view GroupWord(BlankGroup group) { return WordOf(GroupWords(), group); }

std::optional<BlankGroup> GroupFromWord(std::string_view word) { return FromWord(GroupWords(), word); }

std::span<const BlankGroup> AllGroups() { return kAllGroups; }

WordTable<Rule> RuleWords() { return kRuleWords; }
std::string_view RuleWord(Rule rule) { return WordOf(RuleWords(), rule); }
std::optional<Rule> RuleFromWord(std::string_view word) { return FromWord(RuleWords(), word); }

Rule DefaultRule(TraceNotation notation) { return notation == TraceNotation::Textbook ? Rule::Textbook : Rule::Korvel; }

StepRule ChainRule(Rule rule, TraceNotation notation) {
    // Either says how answers are marked, not how a chain is worked, so it is first settled by the
    // notation. With the textbook's notation, Either gives a chain worked by StepRule::Textbook,
    // and the other rule's values are then found by OtherRuleValues.
    if (rule == Rule::Either) rule = DefaultRule(notation);
    return rule == Rule::Textbook ? StepRule::Textbook : StepRule::Korvel;
}

std::string RuleSentence(Rule rule, TraceNotation notation) {
    // The notation changes the names in the sentences for Korvel and Either. The textbook's
    // sentence reads the same in both notations.
    const bool symbols = notation == TraceNotation::Textbook;
    const std::string hidden = symbols ? "δ₃ and δ₄" : "ErrorTop and ErrorBot";
    const std::string outputs = symbols ? "w₅₃ and w₅₄" : "Weight5 and Weight6";
    const std::string fresh = symbols ? "η·δ·x" : "delta";
    switch (rule) {
        case Rule::Korvel:
            return "Worked by Korvel's rule, which differs from the textbook's in two places: " + hidden + " take " +
                   outputs + " as just changed, and the change kept for momentum is " + fresh +
                   " alone, without the momentum share.";
        case Rule::Textbook:
            return "Worked by the textbook's rule, which differs from Korvel's in two places: every error term takes "
                   "the weights from before the step, and the whole change Δw(t) = η·δ·x + α·Δw(t−1) is kept for "
                   "the next step's momentum.";
        case Rule::Either:
            return "Marked right by either rule: the textbook's (every error term from the weights before the step, "
                   "the whole change kept for momentum) or Korvel's (" +
                   hidden + " from " + outputs + " as just changed, " + fresh + " alone kept).";
    }
    return {};
}

WordTable<Tolerance> ToleranceWords() { return kToleranceWords; }

std::string_view ToleranceWord(Tolerance tolerance) { return WordOf(ToleranceWords(), tolerance); }

std::optional<Tolerance> ToleranceFromWord(std::string_view word) { return FromWord(ToleranceWords(), word); }

long double Allowance(float stored, Tolerance tolerance) {
    const long double magnitude = std::fabs(static_cast<long double>(stored));
    // The logarithm of zero is minus infinity, which can't be turned into an int, so zero and
    // non-finite values leave here first. With no allowance, a stored zero is matched only by a
    // typed zero.
    if (magnitude == 0.0L || !std::isfinite(magnitude)) return 0.0L;
    switch (tolerance) {
        case Tolerance::FieldText: {
            // The field shows 7 significant digits: half a unit of the 7th.
            const int firstDigit = static_cast<int>(std::floor(std::log10(magnitude)));
            // For 112106.75 the logarithm is about 5.05, so firstDigit is 5, the 7th digit counts
            // tenths and the result is 0.05. For 0.5 firstDigit is -1 and the result is
            // 0.00000005.
            return 0.5L * std::pow(10.0L, firstDigit - 6);
        }
        case Tolerance::TenthPercent:
            return magnitude * 0.001L;
        case Tolerance::OnePercent:
            return magnitude * 0.01L;
    }
    return 0.0L;
}

BlankReading ReadBlank(const std::string& typed) {
    // There are three outcomes: empty set for a blank left open, text in read without a value for
    // something that is no number, and a value. Callers must test empty before value, since both
    // of the first two have no value.
    BlankReading reading;
    // White space a paste brings along, at either end.
    const auto space = [](unsigned char c) {
        // The characters are listed so that the result doesn't depend on the locale, as isspace
        // would.
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
    };
    std::size_t begin = 0, end = typed.size();
    while (begin < end && space(static_cast<unsigned char>(typed[begin]))) ++begin;
    while (end > begin && space(static_cast<unsigned char>(typed[end - 1]))) --end;
    reading.read = typed.substr(begin, end - begin);
    reading.empty = reading.read.empty();
    if (reading.empty) return reading;
    // Point and comma are both taken as the decimal separator and rewritten to the one the field's
    // grammar expects. A comma is thus never a thousands mark: 1,234 is read as a little more than
    // one.
    std::string separator;
    const char32_t sep = DecimalSeparator();
    if (sep < 0x80) {
        separator.push_back(static_cast<char>(sep));
    } else {
        // The separator's UTF-8, as the field's grammar reads it.
        separator = FormatFieldNumber(0.5f, sep);
        // One half is written as a 0, the separator and a 5, so dropping the first and last byte
        // leaves the separator. With one of two bytes the text is 4 bytes long and the middle 2
        // are kept.
        separator = separator.substr(1, separator.size() - 2);
    }
    std::string text;
    for (std::size_t i = 0; i < reading.read.size(); ++i) {
        const char c = reading.read[i];
        if (reading.read.compare(i, 3, "\xE2\x88\x92") == 0) {  // U+2212 MINUS SIGN
            text.push_back('-');
            // The sign takes three bytes; two are skipped here and the third by the loop's own
            // step.
            i += 2;
        } else if (c == '.' || c == ',') {
            text += separator;
        } else {
            text.push_back(c);
        }
    }
    try {
        reading.value = ParseFieldNumber(text);
    } catch (const Error&) {
        // Not a value at all (or beyond any single): a slip of the keyboard,
        // not a wrong calculation.
    }
    return reading;
}

Mark CheckAnswer(const std::string& typed, float stored, Tolerance tolerance) {
    const BlankReading reading = ReadBlank(typed);
    // An empty field is open and not wrong, so it must be told apart before the missing value is
    // reported as not a number.
    if (reading.empty) return {MarkKind::Open, ""};
    if (!reading.value)
        return {MarkKind::NotANumber, "not a number: read \xE2\x80\x9C" + reading.read + "\xE2\x80\x9D"};
    const long double difference = std::fabs(static_cast<long double>(*reading.value) - stored);
    // The typed text is read into a double, whose rounding (at most 2^-53 of
    // the value: some 1e-9 of half a unit of the 7th digit) must not push a
    // value that lies on the edge past it. The field's own text of a single
    // that is a tie does: 112106.75 shows as 112106.8, which reads as a
    // little more than 112106.8.
    const long double allowance = Allowance(stored, tolerance);
    // For the stored 112106.75 the allowance is 0.05 and the slack 0.0000000005, enough for the
    // rounding of a typed 112106.8 and far too little to let in a neighbouring 7-digit value.
    if (difference <= allowance + allowance * 1e-8L) return {MarkKind::Right, "✓ right"};
    return {MarkKind::Wrong, "✗ not yet"};
}

// Finds the earlier line whose value this one merely repeats, or nothing. The index returned is
// always smaller than the one given, so Build can follow copies of copies and is sure to come to
// an end.
std::optional<std::size_t> CopiedEntry(const Trace& trace, std::size_t entry) {
    const std::vector<TraceEntry>& entries = trace.Entries();
    const TraceEntry& e = entries[entry];
    if (e.step->kind == TraceKind::OldDelta) {
        // the delta line of its link, just before
        for (std::size_t j = entry; j-- > 0;) {
            if (entries[j].step->kind == TraceKind::Delta && entries[j].step->linkIndex == e.step->linkIndex) return j;
        }
        return std::nullopt;
    }
    if (e.step->kind != TraceKind::NetInput) return std::nullopt;
    // The same sum of the same values, summed again by back-propagation.
    for (std::size_t j = 0; j < entry; ++j) {
        const TraceEntry& earlier = entries[j];
        // Node and number of operands are compared before the values, so the loop below can index
        // both lists alike. The values must be exactly equal: once a weight has changed, the sum
        // is a new calculation and not a copy.
        if (earlier.step->kind != TraceKind::NetInput || earlier.step->node != e.step->node ||
            earlier.operands.size() != e.operands.size()) {
            continue;
        }
        bool same = true;
        for (std::size_t k = 0; k < e.operands.size(); ++k) {
            same = same && earlier.operands[k].value == e.operands[k].value;
        }
        if (same) return j;
    }
    return std::nullopt;
}

bool IsCopyEntry(const Trace& trace, std::size_t entry) {
    // An OldDelta line counts as a copy even if its delta line isn't found, so it is never asked
    // of the student.
    return trace.Entries()[entry].step->kind == TraceKind::OldDelta || CopiedEntry(trace, entry).has_value();
}

bool IsBlankEntry(const Trace& trace, std::size_t entry, const std::set<BlankGroup>& groups) {
    const TraceEntry& e = trace.Entries()[entry];
    // A line whose store failed has no value to mark an answer against.
    if (!e.error.empty()) return false;
    const std::optional<BlankGroup> group = GroupOf(e.step->kind);
    return group && groups.contains(*group) && !IsCopyEntry(trace, entry);
}

std::string LineName(const TraceStep& step, TraceNotation notation) {
    if (notation == TraceNotation::Textbook) return StepSymbol(step);
    // The plain name alone may not tell two lines apart: a net input can be summed again in
    // another block, and deltas exist for several links. The block or the link in brackets makes
    // the name fit for messages such as the one for a carried value.
    if (step.kind == TraceKind::NetInput) return std::string(step.name) + " (" + std::string(step.block) + ")";
    if (step.kind == TraceKind::Delta) return std::string(step.name) + " (" + std::string(step.link) + ")";
    return std::string(step.name);
}

std::vector<FormLine> FormLines(const Trace& trace, const std::set<BlankGroup>& groups, TraceNotation notation,
                                char32_t separator) {
    std::vector<FormLine> lines;
    const std::vector<TraceEntry>& entries = trace.Entries();
    // The wordings are used by the same index as the entries, so both must come from the same
    // trace.
    const std::vector<TraceWording> words = TraceWordings(trace, notation, separator);
    lines.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TraceEntry& e = entries[i];
        FormLine line;
        line.entry = i;
        line.block = e.step->block;
        // The textbook's error terms, of three nodes, are one part of its form.
        const auto errorTermsPart = [](const TraceStep& s) {
            return IsTextbookStep(s) && s.kind == TraceKind::ErrorTerm;
        };
        // A line opens a new part when its block differs from that of the line before, except
        // between two of the textbook's error terms, which stay together although their nodes
        // differ.
        line.startsBlock = i == 0 || (!SameBlock(*entries[i - 1].step, *e.step) &&
                                      !(errorTermsPart(*entries[i - 1].step) && errorTermsPart(*e.step)));
        line.name = LineName(*e.step, notation);
        line.label = words[i].label;
        line.formula = words[i].formula;
        line.withValues = FormulaWithValues(e, separator);
        line.failed = !e.error.empty();
        line.value = line.failed ? "not stored: " + e.error : FormatFieldNumber(e.value, separator);
        line.note = words[i].note;
        line.copy = IsCopyEntry(trace, i);
        line.blank = IsBlankEntry(trace, i, groups);
        // Keeps the number itself, because value may be replaced by a reference to another line
        // just below.
        line.copiedValue = line.value;
        // A copy of a blank must not print its number, or it would give the answer away. The
        // source always lies earlier, so its line is already in the list and its blank flag is
        // settled.
        if (const std::optional<std::size_t> source = CopiedEntry(trace, i); source && lines[*source].blank) {
            line.value = "same as " + lines[*source].name;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

std::vector<std::optional<float>> OtherRuleValues(const Trace& chain, StepRule chainRule, const ExerciseStep& step) {
    // Returns one value per entry of the chain, empty where the other rule has none. For a chain
    // worked by the textbook's rule, the command is worked a second time by Korvel's, from a copy
    // of the starting state, and its lines are then matched to those of the chain.
    if (chainRule == StepRule::Korvel) return TextbookValues(chain);
    NetworkState net = step.start;
    Trace korvel;
    try {
        WorkCommand(StepRule::Korvel, step.command, net, korvel);
    } catch (const Error&) {
        // Korvel's own stops here; the lines after it have no value of its rule.
    }
    const std::vector<TraceEntry>& k = korvel.Entries();
    std::vector<std::optional<float>> values(chain.Entries().size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const TraceStep& s = *chain.Entries()[i].step;
        for (const TraceEntry& e : k) {
            // The entry that failed has no stored value, so the search ends there and the chain's
            // line stays without a counterpart.
            if (!e.error.empty()) break;
            const TraceStep& o = *e.step;
            // Delta lines mean different things under the two rules: the textbook's holds the
            // whole change, Korvel's leaves out the momentum share. The counterpart is therefore
            // put together from the operands of Korvel's weight line.
            if (s.kind == TraceKind::Delta && o.kind == TraceKind::WeightChange && o.linkIndex == s.linkIndex &&
                e.operands.size() == 4) {
                // Korvel's whole change of the weight: its momentum share and its delta.
                try {
                    // With operands of 0.9, 0.2 and 0.05 the whole change is 0.9 × 0.2 + 0.05 =
                    // 0.23. If it can't be stored as a single, the value stays empty.
                    values[i] = StoreSingle(e.operands[0].value * e.operands[1].value + e.operands[2].value);
                } catch (const Error&) {}
                break;
            }
            // Other lines match by step, node and link, and the first match counts. Deltas are
            // kept out so that Korvel's bare delta is never taken for the whole change.
            if (s.id == o.id && s.kind != TraceKind::Delta && s.node == o.node && s.linkIndex == o.linkIndex) {
                values[i] = e.value;
                break;
            }
        }
    }
    return values;
}

namespace {

Trace WorkedChain(const ExerciseStep& step, StepRule rule) {
    // The command changes the state it works on, so it gets a copy and the caller's starting state
    // stays as it was.
    NetworkState net = step.start;
    Trace trace;
    try {
        WorkCommand(rule, step.command, net, trace);
    } catch (const Error&) {
        // The trace ends with the store that raised, which is no blank.
    }
    return trace;
}

}  // namespace

Exercise::Exercise(const ExerciseStep& step, std::set<BlankGroup> groups, Tolerance tolerance, TraceNotation notation)
    : rule_(step.rule), chainRule_(ChainRule(step.rule, notation)), tolerance_(tolerance), notation_(notation) {
    chain_ = WorkedChain(step, chainRule_);
    // The order matters: the other rule's values are matched to the chain, so the chain must exist
    // first, and Build comes last because it needs both. With a single rule other_ stays empty
    // here and Build fills it with empty values.
    if (rule_ == Rule::Either) other_ = OtherRuleValues(chain_, chainRule_, step);
    Build(std::move(groups));
}

Exercise::Exercise(const Trace& trace, std::set<BlankGroup> groups, Tolerance tolerance, TraceNotation notation)
    : chain_(trace), tolerance_(tolerance), notation_(notation) {
    Build(std::move(groups));
}

void Exercise::Build(std::set<BlankGroup> groups) {
    const std::vector<TraceEntry>& entries = chain_.Entries();
    // Judge reads other_ by entry index without a check, so there must be one element per entry,
    // if only an empty one.
    if (other_.size() != entries.size()) other_.assign(entries.size(), std::nullopt);
    sources_.resize(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TraceEntry& e = entries[i];
        for (const TraceOperand& o : e.operands) {
            Source source;
            float NetworkState::*const field = FieldOf(o);
            // The one kept value an error term reads is its net input's derivative.
            const bool derivative = field == nullptr && e.step->id == StepId::ErrorTerm;
            // Walking back from the line finds the latest store before it, which is the value the
            // operand really had. The line itself is left out, so a weight line that reads and
            // stores the same field is not its own source.
            for (std::size_t j = i; j-- > 0;) {
                const TraceStep& s = *entries[j].step;
                if (field != nullptr ? StoredField(s) == field : MakesLocal(s, *e.step)) {
                    // A copy stands for the line it copies: a net input summed
                    // again is the student's own sum, or "?" while that is open.
                    std::size_t line = j;
                    while (const std::optional<std::size_t> copied = CopiedEntry(chain_, line)) line = *copied;
                    source = {line, derivative};
                    break;
                }
            }
            // A source is added even when no earlier line was found, so that sources_[i][k] always
            // belongs to operand k of entry i. Without a line, the operand is simply a given
            // value.
            sources_[i].push_back(source);
        }
        // Entries are visited in rising order, which leaves marks_ sorted. Find's binary search
        // and the order of judging in MarkAll both depend on that.
        if (IsBlankEntry(chain_, i, groups)) {
            blanks_.push_back(i);
            marks_.push_back({i, "", {}});
        }
    }
}

Exercise::Blank* Exercise::Find(std::size_t entry) {
    auto it = std::lower_bound(marks_.begin(), marks_.end(), entry,
                               [](const Blank& blank, std::size_t e) { return blank.entry < e; });
    return it != marks_.end() && it->entry == entry ? &*it : nullptr;
}

// Casting const away is harmless because the other Find only searches and changes nothing.
const Exercise::Blank* Exercise::Find(std::size_t entry) const { return const_cast<Exercise*>(this)->Find(entry); }

bool Exercise::IsBlank(std::size_t entry) const { return Find(entry) != nullptr; }

const Mark& Exercise::MarkOf(std::size_t entry) const {
    // A static value gives lines that are not blanks something lasting to refer to.
    static const Mark kNone;
    const Blank* blank = Find(entry);
    return blank != nullptr ? blank->mark : kNone;
}

const std::string& Exercise::Answer(std::size_t entry) const {
    static const std::string kNone;
    const Blank* blank = Find(entry);
    return blank != nullptr ? blank->answer : kNone;
}

std::string Exercise::NameOf(std::size_t entry) const { return LineName(*chain_.Entries()[entry].step, notation_); }

std::string Exercise::Expected(std::size_t entry) const { return FormatFieldNumber(chain_.Entries()[entry].value); }

std::optional<long double> Exercise::StudentValue(std::size_t line) const {
    const Blank* blank = Find(line);
    // A line that isn't a blank, or was revealed, counts with the chain's own value. An open or
    // unreadable blank has none, and a wrong one still gives what the student typed, so that later
    // lines can be judged from it.
    if (blank == nullptr || blank->mark.kind == MarkKind::Revealed) return chain_.Entries()[line].value;
    if (blank->mark.kind == MarkKind::Open || blank->mark.kind == MarkKind::NotANumber) return std::nullopt;
    return ReadBlank(blank->answer).value;
}

// Tries three ways in turn: the chain's value, then the other rule's value if either rule is
// allowed, then the line's formula worked again from the student's own earlier values. The earlier
// blanks must already be marked, since their marks decide whose values are used and what the
// message says.
Mark Exercise::Judge(const Blank& blank) const {
    const BlankReading reading = ReadBlank(blank.answer);
    if (reading.empty) return {MarkKind::Open, ""};
    if (!reading.value)
        return {MarkKind::NotANumber, "not a number: read \xE2\x80\x9C" + reading.read + "\xE2\x80\x9D"};
    const long double typed = *reading.value;
    const TraceEntry& e = chain_.Entries()[blank.entry];
    const TraceStep& step = *e.step;
    // The old weight, for a line that adds a change to it: the tolerance is
    // of the change, so the old weight typed again is never right.
    std::optional<long double> old;
    // With an old weight of 0.5 and a change of 0.001, 1% allows 0.00001 around the new weight and
    // not 0.005, so typing 0.5 again misses by 0.001 and is wrong.
    for (const TraceOperand& o : e.operands) {
        if (step.kind == TraceKind::WeightChange && FieldOf(o) == StoredField(step)) old = Long(o.value);
    }
    const auto accepts = [&](long double target, const std::vector<long double>* operands) {
        const long double share = tolerance_ == Tolerance::TenthPercent ? 0.001L : 0.01L;
        const auto allowance = [&](long double at) {
            return tolerance_ == Tolerance::FieldText ? HalfUnit(at) : share * std::fabs(old ? at - *old : at);
        };
        // The target itself is tried first. Only then come the results reachable from operands
        // rounded to 7 digits, as a student working from the form would have them, with the
        // allowance added at each end. Without operands the direct test is the only one.
        const long double direct = allowance(target);
        if (std::fabs(typed - target) <= direct + direct * 1e-8L) return true;
        if (operands == nullptr) return false;
        const auto range = RangeOver(step, *operands);
        if (!range) return false;
        const long double below = allowance(range->first), above = allowance(range->second);
        return typed >= range->first - below - below * 1e-8L && typed <= range->second + above + above * 1e-8L;
    };
    // The operands as the form shows them, and as the student has them.
    std::vector<long double> shown, own;
    std::vector<std::string> slips;  // the blanks behind the student's values that are not the rule's
    bool differs = false;
    for (std::size_t k = 0; k < e.operands.size(); ++k) {
        shown.push_back(Shown(Long(e.operands[k].value)));
        // The student's operand starts as the shown one and changes only if its source is a blank
        // with a readable answer. An open blank therefore doesn't hinder the marking of later
        // lines.
        long double value = shown.back();
        if (const Source& s = sources_[blank.entry][k]; s.line) {
            const Blank* source = Find(*s.line);
            if (source != nullptr && source->entry < blank.entry) {
                if (const std::optional<long double> theirs = StudentValue(*s.line)) {
                    // The source line holds the net input, while the error term needs the
                    // derivative there, so the student's value is converted before use.
                    value = s.derivative ? Long(DrvSigmoid(static_cast<float>(*theirs))) : *theirs;
                    // Only sources marked wrong or carried are named. A right answer that was
                    // merely rounded may change the operand too, but it then leads to a plain
                    // right mark.
                    if (source->mark.kind == MarkKind::Wrong || source->mark.kind == MarkKind::Carried) {
                        const std::string name = NameOf(*s.line);
                        if (std::find(slips.begin(), slips.end(), name) == slips.end()) slips.push_back(name);
                    }
                }
            }
        }
        differs = differs || value != shown.back();
        own.push_back(value);
    }
    const bool either = rule_ == Rule::Either;
    const std::optional<float> other = other_[blank.entry];
    if (accepts(e.value, &shown)) {
        if (!either) return {MarkKind::Right, "✓ right"};
        // The other rule's value is tested without operands, because the shown operands belong to
        // the chain's rule.
        const bool both = other && accepts(*other, nullptr);
        return {MarkKind::Right, both ? "✓ right, by both rules" : "✓ right, by " + std::string(RuleName(chainRule_))};
    }
    if (either && other && accepts(*other, nullptr)) {
        const StepRule otherRule = chainRule_ == StepRule::Korvel ? StepRule::Textbook : StepRule::Korvel;
        return {MarkKind::Right, "✓ right, by " + std::string(RuleName(otherRule))};
    }
    // If no operand differs from the shown one, working the formula again would only repeat the
    // first test.
    if (differs) {
        const std::optional<long double> wide = Worked(step, own);
        // Converting a value beyond the range of a single is undefined, so the limit is set just
        // under its maximum of about 3.4028e38.
        if (wide && std::isfinite(*wide) && std::fabs(*wide) < 3.4e38L) {
            const long double target = static_cast<float>(*wide);
            if (accepts(target, &own)) {
                if (slips.empty()) return {MarkKind::Right, "✓ right"};
                std::string names;
                for (const std::string& n : slips) names += (names.empty() ? "" : " and ") + n;
                return {MarkKind::Carried, "✓ right, from your value of " + names};
            }
        }
    }
    return {MarkKind::Wrong, "✗ not yet"};
}

void Exercise::MarkAll() {
    for (Blank& blank : marks_) {
        // Revealed marks are kept. All others are judged afresh, each seeing the new marks of the
        // blanks before it.
        if (blank.mark.kind != MarkKind::Revealed) blank.mark = Judge(blank);
    }
}

const Mark& Exercise::Answer(std::size_t entry, const std::string& text) {
    Blank* blank = Find(entry);
    if (blank == nullptr) throw ERangeError();
    // A revealed value stays revealed: typing over it earns nothing.
    if (blank->mark.kind == MarkKind::Revealed) return blank->mark;
    // Every blank is marked again and not just this one, since later lines may have been carried
    // from the old value.
    blank->answer = text;
    MarkAll();
    return blank->mark;
}

std::string Exercise::Hint(std::size_t entry) const {
    const TraceEntry& e = chain_.Entries()[entry];
    const TraceStep& step = *e.step;
    std::vector<std::string> texts;
    for (std::size_t k = 0; k < e.operands.size(); ++k) {
        std::optional<long double> value = Long(e.operands[k].value);
        // An operand that comes from a blank is shown with the student's value, or as ? while that
        // is open, so the hint never gives away another line's answer.
        if (const Source& s = sources_[entry][k]; s.line && Find(*s.line) != nullptr) {
            value = StudentValue(*s.line);
            if (value && s.derivative) value = Long(DrvSigmoid(static_cast<float>(*value)));
        }
        std::string text = value ? FormatFieldNumber(static_cast<float>(*value)) : "?";
        // Brackets keep a minus sign from running into the operator before it, as in 0.5 × (-0.2).
        if (text.front() == '-') text = "(" + text + ")";
        texts.push_back(text);
    }
    const bool symbols = notation_ == TraceNotation::Textbook;
    const std::string formula = symbols ? TextbookFormula(step) : std::string(step.formula);
    std::string filled;
    // The output is a function of its single operand, so the filled-in text is written directly
    // and needs at least one operand.
    if (step.kind == TraceKind::Output) {
        filled = std::string(symbols ? "σ(" : "sigmoid(") + texts[0] + ")";
    } else {
        // Each name in the formula is replaced by the text of the first operand so named, and a
        // name that matches no operand stays as it is.
        filled = SubstituteOperands(step, [&](std::string_view name) {
            for (std::size_t k = 0; k < e.operands.size(); ++k) {
                if (e.operands[k].name == name) return texts[k];
            }
            return std::string(name);
        });
    }
    return NameOf(entry) + " = " + formula + " = " + filled;
}

void Exercise::ShowAnswer(std::size_t entry) {
    Blank* blank = Find(entry);
    if (blank == nullptr) throw ERangeError();
    // The answer is put in as text for display, but later lines take the chain's unrounded value,
    // because StudentValue looks at the mark first.
    blank->answer = Expected(entry);
    blank->mark = {MarkKind::Revealed, "revealed"};
    MarkAll();
}

void Exercise::Reveal() {
    for (Blank& blank : marks_) {
        // Answers already right or carried keep the student's text. The marks are all changed
        // before MarkAll runs, so later lines are judged with every reveal in place.
        if (blank.mark.kind == MarkKind::Open || blank.mark.kind == MarkKind::NotANumber ||
            blank.mark.kind == MarkKind::Wrong) {
            blank.answer = Expected(blank.entry);
            blank.mark = {MarkKind::Revealed, "revealed"};
        }
    }
    MarkAll();
}

void Exercise::SetTolerance(Tolerance tolerance) {
    tolerance_ = tolerance;
    // Marks given under the old tolerance no longer hold, and a changed mark can affect the lines
    // that follow from it.
    MarkAll();
}

Exercise::Counts Exercise::Count() const {
    Counts counts;
    for (const Blank& blank : marks_) {
        switch (blank.mark.kind) {
            case MarkKind::Right:
                ++counts.right;
                break;
            case MarkKind::Carried:
                ++counts.carried;
                break;
            case MarkKind::Wrong:
                ++counts.wrong;
                break;
            case MarkKind::Open:
                ++counts.open;
                break;
            case MarkKind::Revealed:
                ++counts.revealed;
                break;
            case MarkKind::NotANumber:
                ++counts.notANumber;
                break;
        }
    }
    return counts;
}

std::string Exercise::CountLine() const {
    const Counts c = Count();
    // Unreadable entries are counted as open: 2 open blanks and 1 that is no number are reported
    // as 3 open.
    return std::to_string(c.right) + " right, " + std::to_string(c.carried) + " right from an earlier value, " +
           std::to_string(c.wrong) + " wrong, " + std::to_string(c.revealed) + " revealed, " +
           std::to_string(c.open + c.notANumber) + " open";
}

}  // namespace korvel
