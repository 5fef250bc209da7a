#include "text/TraceText.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <ostream>
#include <sstream>
#include <utility>

#include "text/FieldNumber.h"
#include "text/FormulaText.h"
#include "text/Markdown.h"
#include "text/NumberText.h"

namespace korvel {

namespace {

// The rows count runs from 1; a command shown on its own is its first run.
int RunNumber(const TracedCommand& c) { return c.repeat > 0 ? c.repeat : 1; }

std::string Title(const TracedCommand& c) {
    std::string title(CommandTitle(c.command));
    if (c.command == NetworkCommand::Train) title += " " + std::string(c.trainingSet) + ", last sample";
    // A walk through a set says which set.
    if (c.command == NetworkCommand::NextRow || c.command == NetworkCommand::Epoch) {
        title += " of " + std::string(c.trainingSet);
    }
    if (c.repeat > 0) title += ", run " + std::to_string(c.repeat);
    return title;
}

// A displayed number is the single the field would show; a wide operand is
// rounded for display only.
std::string Number(Wide value, char32_t separator) { return FormatFieldNumber(ToSingle(value), separator); }

// The formula with each operand's name replaced by its value; a negative
// value inside the formula gets parentheses so its sign does not read as an
// operator.
std::string WithValues(const TraceEntry& e, char32_t separator) {
    const std::string_view formula = e.step->formula;
    std::vector<std::string_view> names;
    names.reserve(e.operands.size());
    for (const TraceOperand& o : e.operands) names.push_back(o.name);
    return SubstituteNames(formula, names, [&](std::size_t name, std::size_t at) {
        const std::string text = Number(e.operands[name].value, separator);
        // Already inside brackets of its own, as in sigmoid(sum), it needs none.
        const bool bracketed = at > 0 && formula[at - 1] == '(';
        return text.front() == '-' && at > 0 && !bracketed ? "(" + text + ")" : text;
    });
}

std::string StoredText(const TraceEntry& e, char32_t separator) {
    return e.error.empty() ? Number(e.value, separator) : "not stored: " + e.error;
}

// Columns are counted in characters, not bytes: the textbook's symbols are
// several bytes each.
std::size_t Width(std::string_view text) {
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void PadTo(std::string& text, std::size_t width) { text.append(width - std::min(width, Width(text)), ' '); }

bool IsTextbook(const TracedCommand& c) { return c.notation == TraceNotation::Textbook; }

// The textbook's rules stand once above its view: over the first command,
// when it is shown on its own or is the first run.
bool HasPreamble(const TracedCommand& c, bool first) { return first && IsTextbook(c) && c.repeat <= 1; }

// A textbook note says what two rules do and gives a value: long, so it is
// folded to stay beside the working, after a comma or a semicolon only, so
// that no formula of it is cut in two.
constexpr std::size_t kNoteWidth = 96;
void AppendNote(const std::string& indent, const std::string& note, bool fold, std::vector<std::string>& lines) {
    const std::string open = indent + "  (";
    std::string line = open;
    std::size_t i = 0;
    while (i < note.size()) {
        const std::size_t cut = fold ? note.find_first_of(",;", i) : std::string::npos;
        const std::size_t end = cut == std::string::npos ? note.size() : cut + 1;
        const std::string phrase = note.substr(i, end - i);
        if (line.size() > open.size() && Width(line) + Width(phrase) > kNoteWidth) {
            lines.push_back(line);
            line = indent + "  " + phrase;  // the phrase keeps its leading space, under the bracket's text
        } else {
            line += phrase;
        }
        i = end;
    }
    lines.push_back(line + ")");
}

// The blocks: runs of entries of one node or part, in the order stored.
template <class BlockFunction>
void ForEachBlock(const Trace& trace, BlockFunction block) {
    const std::vector<TraceEntry>& entries = trace.Entries();
    std::size_t begin = 0;
    while (begin < entries.size()) {
        std::size_t end = begin + 1;
        while (end < entries.size() && SameBlock(*entries[end].step, *entries[begin].step)) ++end;
        block(entries.data() + begin, entries.data() + end);
        begin = end;
    }
}

// The formula with its values, in the notation's words where the formula
// names more than its operands: "σ(0.23)", "x₁ of XOR row 2".
std::string ValuesText(const TraceEntry& e, const TraceWording& w, bool textbook, char32_t separator) {
    std::string values = WithValues(e, separator);
    if (!textbook) return values;
    if (e.step->kind == TraceKind::Output && values.starts_with("sigmoid(")) values.replace(0, 7, "σ");
    if (e.step->kind == TraceKind::Sample && values.starts_with(std::string(e.step->name) + " ")) {
        values.replace(0, e.step->name.size(), w.symbol);
    }
    return values;
}

void AppendEntryLines(const TraceEntry& e, const TraceWording& w, bool textbook, const std::string& head,
                      std::size_t labelWidth, char32_t separator, std::vector<std::string>& lines) {
    std::string label = w.label;
    PadTo(label, labelWidth);
    const std::string indent(head.size() + labelWidth + 1, ' ');
    const std::string first = head + label + " = ";
    const std::string stored = StoredText(e, separator);
    if (e.operands.empty()) {
        lines.push_back(first + (e.error.empty() ? stored : w.formula + "  " + stored));
    } else if (e.step->kind == TraceKind::Output) {
        // sigmoid(x) = 1 / (1 + e^-x), with the sign of x folded into the exponent.
        const Wide x = e.operands.front().value;
        const std::string power = x < 0 ? Number(-x, separator) : "−" + Number(x, separator);
        const std::string sigmoid =
            textbook ? w.formula + " = " + ValuesText(e, w, textbook, separator) : WithValues(e, separator);
        lines.push_back(first + sigmoid + " = 1 / (1 + e^" + power + ") = " + stored);
    } else if (e.operands.size() == 1 && e.step->formula == e.operands.front().name) {
        lines.push_back(first + w.formula + " = " + stored);  // a copy: OldDelta5 = delta
    } else if (e.operands.size() == 1) {
        lines.push_back(first + w.formula + " = " + ValuesText(e, w, textbook, separator) + " = " + stored);
    } else {
        lines.push_back(first + w.formula);
        lines.push_back(indent + "= " + WithValues(e, separator));
        if (e.step->kind == TraceKind::WeightChange && e.operands.size() == 4) {
            lines.push_back(indent + "  momentum share " + Number(e.operands[0].value, separator) + " × " +
                            Number(e.operands[1].value, separator) + ", new delta " +
                            Number(e.operands[2].value, separator) + ", old value " +
                            Number(e.operands[3].value, separator));
        }
        lines.push_back(indent + "= " + stored);
    }
    if (!w.note.empty()) AppendNote(indent, w.note, textbook, lines);
}

std::string CsvCell(std::string_view text) {
    if (text.find_first_of(",\"\n\r") == std::string_view::npos) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        if (c == '"') out.push_back('"');
        out.push_back(c);
    }
    return out + "\"";
}

std::string JsonString(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
            out += escape;
        } else {
            out.push_back(c);
        }
    }
    return out + "\"";
}

// A command's heading, its blocks, and the line that names its error; the
// first command of a textbook view has its rules under the heading.
void AppendCommandLines(const TracedCommand& c, bool first, std::vector<std::string>& lines) {
    const char32_t separator = DecimalSeparator();
    lines.push_back(Title(c));
    if (HasPreamble(c, first)) {
        lines.emplace_back();
        for (const std::string& line : TextbookPreamble()) lines.push_back(line);
    }
    const std::vector<TraceWording> words = TraceWordings(*c.trace, c.notation, separator);
    const TraceEntry* const entries = c.trace->Entries().data();
    ForEachBlock(*c.trace, [&](const TraceEntry* begin, const TraceEntry* end) {
        std::size_t labelWidth = 0;
        for (const TraceEntry* e = begin; e != end; ++e) {
            labelWidth = std::max(labelWidth, Width(words[e - entries].label));
        }
        std::string head(begin->step->block);
        head.resize(std::max<std::size_t>(head.size() + 3, 9), ' ');
        lines.emplace_back();
        for (const TraceEntry* e = begin; e != end; ++e) {
            AppendEntryLines(*e, words[e - entries], IsTextbook(c), e == begin ? head : std::string(head.size(), ' '),
                             labelWidth, separator, lines);
        }
    });
    if (c.trace->Failed()) {
        lines.emplace_back();
        lines.push_back(StoppedText(Title(c), c.trace->Entries().back().error));
    }
}

void WriteMarkdown(std::ostream& out, const TracedCommand& c, bool first) {
    const char32_t separator = DecimalSeparator();
    out << "## " << Title(c) << "\n";
    if (HasPreamble(c, first)) {
        out << "\n";
        // Its rules as a block of code, which a paragraph must end before.
        bool code = false;
        for (const std::string& line : TextbookPreamble()) {
            const bool rule = line.starts_with("  ");
            out << (rule && !code ? "\n    " : rule ? "    " : "") << line << "\n";
            code = rule;
        }
    }
    const bool textbook = IsTextbook(c);
    const std::vector<TraceWording> words = TraceWordings(*c.trace, c.notation, separator);
    const TraceEntry* const entries = c.trace->Entries().data();
    ForEachBlock(*c.trace, [&](const TraceEntry* begin, const TraceEntry* end) {
        out << "\n### " << begin->step->block
            << (textbook ? "\n\n| name | symbol | formula | with values | value | textbook value | note |\n"
                           "|---|---|---|---|---|---|---|\n"
                         : "\n\n| name | formula | with values | value | note |\n|---|---|---|---|---|\n");
        for (const TraceEntry* e = begin; e != end; ++e) {
            const TraceWording& w = words[e - entries];
            out << "| " << MarkdownCell(std::string(e->step->name)) << " | ";
            if (textbook) out << MarkdownCell(w.symbol) << " | ";
            out << MarkdownCell(w.plainFormula) << " | " << MarkdownCell(ValuesText(*e, w, textbook, separator))
                << " | " << MarkdownCell(StoredText(*e, separator)) << " | ";
            if (textbook) out << (w.textbookValue ? Number(*w.textbookValue, separator) : std::string()) << " | ";
            out << MarkdownCell(w.note) << " |\n";
        }
    });
    if (c.trace->Failed()) out << "\n**" << StoppedText(Title(c), c.trace->Entries().back().error) << "**\n";
}

// One store as a row of the CSV or an object of the JSON.
struct Row {
    const TracedCommand& command;
    std::size_t index;  // from 1
    const TraceEntry& entry;
    const TraceWording& wording;
    bool Stored() const { return entry.error.empty(); }
};

// The columns of the CSV and the keys of the JSON, in their order. A cell is
// text (quoted in the JSON) or a number; a failed store has no value and no
// field text: empty in the CSV, null in the JSON.
struct Column {
    std::string_view key;
    bool isText;
    std::optional<std::string> (*cell)(const Row&);
    bool csvOnly = false;  // the JSON says it its own way
};
constexpr std::array<Column, 7> kColumns{{
    {"command", true,
     [](const Row& r) -> std::optional<std::string> { return std::string(CommandWord(r.command.command)); }},
    {"repeat", false, [](const Row& r) -> std::optional<std::string> { return std::to_string(RunNumber(r.command)); }},
    {"index", false, [](const Row& r) -> std::optional<std::string> { return std::to_string(r.index); }},
    {"name", true, [](const Row& r) -> std::optional<std::string> { return std::string(r.entry.step->name); }},
    {"formula", true, [](const Row& r) -> std::optional<std::string> { return r.wording.plainFormula; }},
    {"value", false,
     [](const Row& r) -> std::optional<std::string> {
         if (!r.Stored()) return std::nullopt;
         return ShortestNumber(r.entry.value);
     }},
    {"field_text", true,
     [](const Row& r) -> std::optional<std::string> {
         if (!r.Stored()) return std::nullopt;
         return FormatFieldNumber(r.entry.value, U'.');
     }},
}};
// After those, in the textbook's notation. An empty textbook_value is "the
// same" unless textbook_error says the textbook's rule raised there.
constexpr std::array<Column, 3> kTextbookColumns{{
    {"symbol", true, [](const Row& r) -> std::optional<std::string> { return r.wording.symbol; }},
    {"textbook_value", false,
     [](const Row& r) -> std::optional<std::string> {
         if (!r.wording.textbookValue) return std::nullopt;
         return ShortestNumber(*r.wording.textbookValue);
     }},
    {"textbook_error", true,
     [](const Row& r) -> std::optional<std::string> {
         if (r.wording.textbookError.empty()) return std::nullopt;
         return r.wording.textbookError;
     },
     true},
}};

// The columns of a stream: the listing's, and the textbook's after them.
template <class ColumnFunction>
void ForEachColumn(TraceNotation notation, ColumnFunction column) {
    for (const Column& c : kColumns) column(c, &c == kColumns.data());
    if (notation == TraceNotation::Textbook) {
        for (const Column& c : kTextbookColumns) column(c, false);
    }
}

void WriteCsvRow(std::ostream& out, const Row& row, TraceNotation notation) {
    ForEachColumn(notation, [&](const Column& column, bool first) {
        if (!first) out << ',';
        if (const std::optional<std::string> cell = column.cell(row)) out << CsvCell(*cell);
    });
    out << "\n";
}

void WriteJsonObject(std::ostream& out, const Row& row, TraceNotation notation) {
    out << "  {";
    ForEachColumn(notation, [&](const Column& column, bool first) {
        if (column.csvOnly) return;
        const std::optional<std::string> cell = column.cell(row);
        out << (first ? "" : ", ") << '"' << column.key << "\": "
            << (!cell           ? std::string("null")
                : column.isText ? JsonString(*cell)
                                : *cell);
    });
    // Why the value is null: the text form's "not stored" line, for a program.
    if (!row.Stored()) out << ", \"error\": " << JsonString(row.entry.error);
    // Why textbook_value is null where the rules do not agree.
    if (!row.wording.textbookError.empty()) out << ", \"textbook_error\": " << JsonString(row.wording.textbookError);
    out << "}";
}

constexpr std::array<WordRow<TraceFormat>, 4> kFormatNames{{
    {TraceFormat::Text, "text"},
    {TraceFormat::Markdown, "markdown"},
    {TraceFormat::Csv, "csv"},
    {TraceFormat::Json, "json"},
}};

// A whole trace is the stream of its commands into a string.
std::string Whole(TraceFormat format, const std::vector<TracedCommand>& commands) {
    std::ostringstream out;
    TraceStream stream(out, format, commands.empty() ? TraceNotation::Listing : commands.front().notation);
    stream.Begin();
    for (const TracedCommand& c : commands) stream.Add(c);
    stream.End();
    return out.str();
}

}  // namespace

std::vector<std::string> TraceTextLines(const std::vector<TracedCommand>& commands) {
    std::vector<std::string> lines;
    for (const TracedCommand& c : commands) {
        if (!lines.empty()) lines.emplace_back();
        AppendCommandLines(c, lines.empty(), lines);
    }
    return lines;
}

std::string FormulaWithValues(const TraceEntry& entry, char32_t separator) { return WithValues(entry, separator); }

std::string TraceText(const std::vector<TracedCommand>& commands) { return Whole(TraceFormat::Text, commands); }

std::string TraceMarkdown(const std::vector<TracedCommand>& commands) { return Whole(TraceFormat::Markdown, commands); }

std::string TraceCsv(const std::vector<TracedCommand>& commands) { return Whole(TraceFormat::Csv, commands); }

std::string TraceJson(const std::vector<TracedCommand>& commands) { return Whole(TraceFormat::Json, commands); }

WordTable<TraceFormat> TraceFormatWords() { return kFormatNames; }

std::optional<TraceFormat> TraceFormatNamed(std::string_view name) { return FromWord(TraceFormatWords(), name); }

TraceStream::TraceStream(std::ostream& out, TraceFormat format, TraceNotation notation)
    : out_(out), format_(format), notation_(notation) {}

void TraceStream::Begin() {
    if (format_ == TraceFormat::Csv) {
        ForEachColumn(notation_, [&](const Column& column, bool first) { out_ << (first ? "" : ",") << column.key; });
        out_ << "\n";
    } else if (format_ == TraceFormat::Json) {
        out_ << "[";
    }
}

void TraceStream::Add(const TracedCommand& command) {
    switch (format_) {
        case TraceFormat::Text: {
            std::vector<std::string> lines;
            AppendCommandLines(command, commands_ == 0, lines);
            if (commands_ > 0) out_ << "\n";
            for (const std::string& line : lines) out_ << line << "\n";
            break;
        }
        case TraceFormat::Markdown:
            if (commands_ > 0) out_ << "\n";
            WriteMarkdown(out_, command, commands_ == 0);
            break;
        case TraceFormat::Csv:
        case TraceFormat::Json: {
            const std::vector<TraceWording> words = TraceWordings(*command.trace, command.notation, U'.');
            std::size_t index = 0;
            for (const TraceEntry& entry : command.trace->Entries()) {
                const Row row{command, index + 1, entry, words[index]};
                ++index;
                if (format_ == TraceFormat::Csv) {
                    WriteCsvRow(out_, row, notation_);
                } else {
                    out_ << (rows_ == 0 ? "\n" : ",\n");
                    WriteJsonObject(out_, row, notation_);
                }
                ++rows_;
            }
            break;
        }
    }
    ++commands_;
}

void TraceStream::End(const TraceVerdict* verdict) {
    switch (format_) {
        case TraceFormat::Text:
            if (verdict != nullptr) out_ << (commands_ > 0 ? "\n" : "") << verdict->text << "\n";
            break;
        case TraceFormat::Markdown:
            if (verdict != nullptr) out_ << (commands_ > 0 ? "\n" : "") << "**" << verdict->text << "**\n";
            break;
        case TraceFormat::Csv:
            break;  // rows only: a verdict is no store
        case TraceFormat::Json:
            if (verdict != nullptr) {
                out_ << (rows_ == 0 ? "\n" : ",\n")
                     << "  {\"verdict\": {\"outcome\": " << JsonString(OutcomeWord(verdict->run.Outcome))
                     << ", \"converged_at\": "
                     << (verdict->run.ConvergedAt ? std::to_string(*verdict->run.ConvergedAt) : "null")
                     << ", \"text\": " << JsonString(verdict->text) << "}}";
                ++rows_;
            }
            out_ << (rows_ == 0 ? "]\n" : "\n]\n");
            break;
    }
}

std::string StoppedText(std::string_view who, std::string_view message) {
    std::string text = who.empty() ? std::string("Stopped: ") : std::string(who) + " stopped: ";
    text += message;
    if (!message.empty() && message.back() > '.') text += '.';
    return text;
}

}  // namespace korvel
