#include "text/Exercise.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "engine/Errors.h"
#include "text/FieldNumber.h"
#include "text/TraceText.h"

namespace korvel {

namespace {

constexpr std::array<WordRow<BlankGroup>, 5> kGroupWords{{
    {BlankGroup::NetInputs, "net-inputs"},
    {BlankGroup::Outputs, "outputs"},
    {BlankGroup::ErrorTerms, "error-terms"},
    {BlankGroup::WeightChanges, "weight-changes"},
    {BlankGroup::NewWeights, "new-weights"},
}};
constexpr std::array<BlankGroup, 5> kAllGroups{BlankGroup::NetInputs, BlankGroup::Outputs, BlankGroup::ErrorTerms,
                                               BlankGroup::WeightChanges, BlankGroup::NewWeights};

constexpr std::array<WordRow<Tolerance>, 3> kToleranceWords{{
    {Tolerance::FieldText, "digits"},
    {Tolerance::TenthPercent, "0.1%"},
    {Tolerance::OnePercent, "1%"},
}};

bool IsBlankText(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](unsigned char c) { return c == ' ' || c == '\t'; });
}

}  // namespace

std::optional<BlankGroup> GroupOf(TraceKind kind) {
    switch (kind) {
        case TraceKind::NetInput: return BlankGroup::NetInputs;
        case TraceKind::Output: return BlankGroup::Outputs;
        case TraceKind::ErrorTerm: return BlankGroup::ErrorTerms;
        // A link's new delta and the change it remembers are both changes of the weight.
        case TraceKind::Delta:
        case TraceKind::OldDelta: return BlankGroup::WeightChanges;
        case TraceKind::WeightChange: return BlankGroup::NewWeights;
        case TraceKind::Sample:
        case TraceKind::ErrorPoint: return std::nullopt;
    }
    return std::nullopt;
}

WordTable<BlankGroup> GroupWords() { return kGroupWords; }

std::string_view GroupWord(BlankGroup group) { return WordOf(GroupWords(), group); }

std::optional<BlankGroup> GroupFromWord(std::string_view word) { return FromWord(GroupWords(), word); }

std::span<const BlankGroup> AllGroups() { return kAllGroups; }

WordTable<Tolerance> ToleranceWords() { return kToleranceWords; }

std::string_view ToleranceWord(Tolerance tolerance) { return WordOf(ToleranceWords(), tolerance); }

std::optional<Tolerance> ToleranceFromWord(std::string_view word) { return FromWord(ToleranceWords(), word); }

long double Allowance(float stored, Tolerance tolerance) {
    const long double magnitude = std::fabs(static_cast<long double>(stored));
    if (magnitude == 0.0L || !std::isfinite(magnitude)) return 0.0L;
    switch (tolerance) {
        case Tolerance::FieldText: {
            // The field shows 7 significant digits: half a unit of the 7th.
            const int firstDigit = static_cast<int>(std::floor(std::log10(magnitude)));
            return 0.5L * std::pow(10.0L, firstDigit - 6);
        }
        case Tolerance::TenthPercent: return magnitude * 0.001L;
        case Tolerance::OnePercent: return magnitude * 0.01L;
    }
    return 0.0L;
}

Mark CheckAnswer(const std::string& typed, float stored, Tolerance tolerance) {
    if (IsBlankText(typed)) return {MarkKind::Open, ""};
    double value = 0.0;
    try {
        value = ParseFieldNumber(typed);
    } catch (const Error&) {
        // Not a value at all (or beyond any single): a slip of the keyboard,
        // not a wrong calculation.
        return {MarkKind::NotANumber, "not a number"};
    }
    const long double difference = std::fabs(static_cast<long double>(value) - static_cast<long double>(stored));
    // The typed text is read into a double, whose rounding (at most 2^-53 of
    // the value: some 1e-9 of half a unit of the 7th digit) must not push a
    // value that lies on the edge past it. The field's own text of a single
    // that is a tie does: 112106.75 shows as 112106.8, which reads as a
    // little more than 112106.8.
    const long double allowance = Allowance(stored, tolerance);
    if (difference <= allowance + allowance * 1e-8L) return {MarkKind::Right, "✓ right"};
    return {MarkKind::Wrong, "✗ " + typed + " expected " + FormatFieldNumber(stored)};
}

bool IsBlankEntry(const TraceEntry& entry, const std::set<BlankGroup>& groups) {
    if (!entry.error.empty()) return false;
    const std::optional<BlankGroup> group = GroupOf(entry.step->kind);
    return group && groups.contains(*group);
}

std::vector<FormLine> FormLines(const Trace& trace, const std::set<BlankGroup>& groups, TraceNotation notation,
                                char32_t separator) {
    std::vector<FormLine> lines;
    const std::vector<TraceEntry>& entries = trace.Entries();
    const std::vector<TraceWording> words = TraceWordings(trace, notation, separator);
    lines.reserve(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TraceEntry& e = entries[i];
        FormLine line;
        line.entry = i;
        line.block = e.step->block;
        line.startsBlock = i == 0 || !SameBlock(*entries[i - 1].step, *e.step);
        line.label = words[i].label;
        line.formula = words[i].formula;
        line.withValues = FormulaWithValues(e, separator);
        line.failed = !e.error.empty();
        line.value = line.failed ? "not stored: " + e.error : FormatFieldNumber(e.value, separator);
        line.note = words[i].note;
        line.blank = IsBlankEntry(e, groups);
        lines.push_back(std::move(line));
    }
    return lines;
}

Exercise::Exercise(const Trace& trace, std::set<BlankGroup> groups, Tolerance tolerance)
    : trace_(trace), tolerance_(tolerance) {
    const std::vector<TraceEntry>& entries = trace.Entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (IsBlankEntry(entries[i], groups)) {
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

const Exercise::Blank* Exercise::Find(std::size_t entry) const { return const_cast<Exercise*>(this)->Find(entry); }

bool Exercise::IsBlank(std::size_t entry) const { return Find(entry) != nullptr; }

const Mark& Exercise::MarkOf(std::size_t entry) const {
    static const Mark kNone;
    const Blank* blank = Find(entry);
    return blank != nullptr ? blank->mark : kNone;
}

const std::string& Exercise::Answer(std::size_t entry) const {
    static const std::string kNone;
    const Blank* blank = Find(entry);
    return blank != nullptr ? blank->answer : kNone;
}

const Mark& Exercise::Answer(std::size_t entry, const std::string& text) {
    Blank* blank = Find(entry);
    if (blank == nullptr) throw ERangeError();
    // A revealed value stays revealed: typing over it earns nothing.
    if (blank->mark.kind == MarkKind::Revealed) return blank->mark;
    blank->answer = text;
    blank->mark = CheckAnswer(text, trace_.Entries()[entry].value, tolerance_);
    return blank->mark;
}

void Exercise::Reveal() {
    for (Blank& blank : marks_) {
        if (blank.mark.kind == MarkKind::Open || blank.mark.kind == MarkKind::NotANumber) {
            const std::string text = FormatFieldNumber(trace_.Entries()[blank.entry].value);
            blank.answer = text;
            blank.mark = {MarkKind::Revealed, "revealed " + text};
        }
    }
}

Exercise::Counts Exercise::Count() const {
    Counts counts;
    for (const Blank& blank : marks_) {
        switch (blank.mark.kind) {
            case MarkKind::Right: ++counts.right; break;
            case MarkKind::Wrong: ++counts.wrong; break;
            case MarkKind::Open: ++counts.open; break;
            case MarkKind::Revealed: ++counts.revealed; break;
            case MarkKind::NotANumber: ++counts.notANumber; break;
        }
    }
    return counts;
}

std::string Exercise::CountLine() const {
    const Counts c = Count();
    std::string line = std::to_string(c.right) + " right, " + std::to_string(c.wrong) + " wrong, " +
                       std::to_string(c.open + c.notANumber) + " open";
    if (c.revealed > 0) line += ", " + std::to_string(c.revealed) + " revealed";
    return line;
}

}  // namespace korvel
