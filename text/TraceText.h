#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/Trace.h"
#include "text/TraceNotation.h"

namespace korvel {

// One command's trace as a reader sees it: which command, which run of it.
struct TracedCommand {
    std::string_view command;  // "forward", "backprop", "cycle" or "train"
    int repeat;                // counts the runs from 1; 0 for a command shown on its own (no run number)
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
// textbook's notation the formula is in its symbols, and two columns follow:
// symbol, and textbook_value, what the textbook's rule would have stored
// from the same state, empty where it would store the same.
std::string TraceCsv(const std::vector<TracedCommand>& commands);
// An array of objects with the CSV's keys; value and textbook_value are
// numbers, null when failed or the same.
std::string TraceJson(const std::vector<TracedCommand>& commands);

}  // namespace korvel
