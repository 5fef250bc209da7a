#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/NetworkCommands.h"
#include "engine/RunOutcome.h"
#include "engine/Trace.h"
#include "engine/Words.h"
#include "text/TraceNotation.h"

namespace korvel {

// One command's trace as a reader sees it: which command, which run of it.
struct TracedCommand {
    NetworkCommand command;
    int repeat;  // counts the runs from 1; 0 for a command shown on its own (no run number)
    const Trace* trace;
    std::string_view trainingSet = "XOR";  // a training run's set, as its button names it
    // The textbook's adds its rules above the first command shown on its own
    // or as run 1, a symbol column, and in CSV and JSON textbook_value.
    TraceNotation notation = TraceNotation::Listing;
};

// The trace laid out for reading: per command a heading, then one block per
// node in the order the routines work, each store as its formula with names,
// with the values, and the stored value, in the fields' own number text (the
// current separator). One string per line, for a view that reads them out
// one by one; the last line of a failed command names its error.
std::vector<std::string> TraceTextLines(const std::vector<TracedCommand>& commands);
std::string TraceText(const std::vector<TracedCommand>& commands);  // the lines, each ending in "\n"

// The same content as a Markdown worksheet: a heading per command and per
// block, a table of the stores.
std::string TraceMarkdown(const std::vector<TracedCommand>& commands);

// One row per store, header command,repeat,index,name,formula,value,field_text:
// value is the shortest text that reads back as the same single, field_text
// the field's text with "."; both are empty for a store that failed. In the
// textbook's notation (the first command's) the formula is in its symbols,
// and two columns follow: symbol, and textbook_value, what the textbook's
// rule would have stored from the same state, empty where it would store the
// same.
std::string TraceCsv(const std::vector<TracedCommand>& commands);
// An array of objects with the CSV's keys; value and textbook_value are
// numbers, null when failed or the same, and the failed store's object also
// holds its "error" message.
std::string TraceJson(const std::vector<TracedCommand>& commands);

// A store's formula with each operand's value in place of its name,
// "0.6038 × 1 + 0.5 × 0 + 0.3 × 1": the line a reader checks a hand
// calculation against.
std::string FormulaWithValues(const TraceEntry& entry, char32_t separator);

enum class TraceFormat { Text, Markdown, Csv, Json };

// What became of a training run, for the end of its trace.
struct TraceVerdict {
    std::string text;  // the verdict line as a person reads it
    RunVerdict run;    // its outcome and where it converged, for the JSON
};
// "text", "markdown", "csv" or "json"; nothing for any other name.
WordTable<TraceFormat> TraceFormatWords();
std::optional<TraceFormat> TraceFormatNamed(std::string_view name);

// A trace written as it is made, one traced command at a time, so that a
// long series holds one command's trace at a time: Begin, then Add for each
// command, then End. The bytes are those of the whole-trace functions above
// for the same commands, which are this stream into a string.
class TraceStream {
public:
    // The notation names the CSV's and the JSON's columns; each command's
    // own notation words its rows.
    TraceStream(std::ostream& out, TraceFormat format, TraceNotation notation = TraceNotation::Listing);

    void Begin();                            // the CSV header, the JSON array's opening
    void Add(const TracedCommand& command);  // the command's heading and stores, or its rows
    // The end: the JSON array's close. A training run's trace may end with
    // its verdict: the text's last line, the Markdown's last paragraph, the
    // JSON array's last object; the CSV keeps to its rows.
    void End(const TraceVerdict* verdict = nullptr);

private:
    std::ostream& out_;
    TraceFormat format_;
    TraceNotation notation_;
    std::size_t commands_ = 0;
    std::size_t rows_ = 0;
};

// The line that says a command ended on an error: "<who> stopped: <message>."
// or, with no one named, "Stopped: <message>."; the period is added as the
// error box adds it, so a message that ends in one keeps just that.
std::string StoppedText(std::string_view who, std::string_view message);

}  // namespace korvel
