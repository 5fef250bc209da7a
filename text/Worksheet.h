#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Network.h"
#include "engine/NetworkCommands.h"
#include "engine/Textbook.h"
#include "engine/Trace.h"
#include "text/Exercise.h"

namespace korvel {

// One sheet: a command worked from a start state, as the student gets it.
struct WorksheetPage {
    NetworkCommand command = NetworkCommand::Cycle;  // one of StepCommands()
    NetworkState start;                              // the record before the command
    std::optional<std::uint32_t> seed;               // the seed its start weights were drawn with, if they were
    std::optional<int> row;                          // the row of the training set it works, when one was chosen
    StepRule rule = StepRule::Korvel;                // the rule its trace was worked by
    Trace trace;                                     // every store the command made
    std::string error;       // the message of the error that stopped it; empty when it ran to its end
    std::string drawingPng;  // the network drawn from the start values, as PNG bytes; empty for none
};

// Runs the command on a copy of `start` by the rule, with a trace; an error
// ends the trace at the store that raised and is kept as the page's error.
WorksheetPage MakeWorksheetPage(const NetworkState& start, NetworkCommand command, std::optional<std::uint32_t> seed,
                                StepRule rule = StepRule::Korvel);

// The page of a command already run, from its trace and the record as it
// is now: every value the steps read before they stored it is taken back
// from the trace, so the page starts where the command started.
WorksheetPage PageOfTrace(NetworkCommand command, const Trace& trace, const NetworkState& now);

// A class set's starts: the record with its nine weights drawn by the
// Randomize Weights rule from a generator seeded with each seed in turn.
NetworkState RandomStart(const NetworkState& base, std::uint32_t seed);
// The same, and then a row of the XOR set drawn from the same generator,
// after the weights, so that the seed gives the whole sheet: the row's
// inputs and expected output go into the record.
NetworkState RandomStartAndRow(const NetworkState& base, std::uint32_t seed, int& row);
// A row of the XOR set put into the record.
void PutRow(NetworkState& net, int row);

struct WorksheetChoices {
    std::set<BlankGroup> groups;                      // what is blanked
    bool key = false;                                 // the answer key: the same sheets with every blank filled in
    TraceNotation notation = TraceNotation::Listing;  // the listing's names or the textbook's symbols
    std::optional<Rule> rule = std::nullopt;          // nothing: the notation's own
};
Rule SheetRule(const WorksheetChoices& choices);

// What a sheet gives the student: the inputs, the expected output, the rate
// and the momentum, then every other value of the record that the steps read
// before they store it (the weights, and for a BackProp the outputs), in the
// order first read.
struct GivenValue {
    std::string name;
    float value;
};
std::vector<GivenValue> GivenValues(const WorksheetPage& page);

// "Korvel worksheet: Cycle" or "Korvel answer key: Cycle".
std::string WorksheetTitle(const WorksheetPage& page, bool key);

// A sheet as every format lays it out: the texts, in their order.
struct SheetGiven {
    std::string name;     // in the sheet's notation: "x₁", "Δw₅₃(t−1)"; the listing's "Input1"
    std::string listing;  // the listing's name beside a textbook symbol, in small type; empty in the listing
    std::string value;
    // In the listing's notation, the trainer's label that the drawing names a
    // weight by ("W1" beside "Weight1"), in small type where there is a drawing.
    std::string drawingLabel;
};
struct SheetLine {
    std::string block;  // "Node 3"
    std::string name;   // the line's own name: "delta (Weight5)", "Δw₅₃"
    std::string formula;
    std::string value;  // the rule's value, or "not stored: <message>"
    bool blank = false;
    bool copy = false;         // only copies a value worked above, and is given
    bool startsBlock = false;  // the first line of its part: the block's text names the part, not tells it apart
};
struct SheetContent {
    std::string title;
    std::string startLine;     // the seed and the row
    std::string ruleSentence;  // the rule, and where it differs
    std::string definitionsTitle;
    std::vector<std::string> definitions;  // σ, σ′, the net input, the rule's update
    std::string instruction;
    std::string commandTitle;  // "Cycle"
    std::vector<SheetGiven> given;
    std::vector<SheetLine> lines;
    std::string stop;  // what stopped the command, if anything did
};
// What the sheet, or its key, asks of the student.
std::string WorksheetInstruction(bool key);
SheetContent ContentOf(const WorksheetPage& page, const WorksheetChoices& choices);

// One HTML file, a sheet a page (each after the first starts a new page when
// printed), each drawing inlined as a data: PNG. The numbers are in the
// fields' text with the current separator.
std::string WorksheetHtml(const std::vector<WorksheetPage>& pages, const WorksheetChoices& choices);
// The same in pieces, for a file written sheet by sheet.
std::string WorksheetHtmlHead(std::string_view title);
std::string WorksheetHtmlPage(const WorksheetPage& page, const WorksheetChoices& choices, bool first);
std::string WorksheetHtmlTail();
std::string WorksheetMarkdownPage(const WorksheetPage& page, const WorksheetChoices& choices, bool first);
// Markdown, blanks of underscores; it has no drawing and says so.
std::string WorksheetMarkdown(const std::vector<WorksheetPage>& pages, const WorksheetChoices& choices);

// How wide the HTML shows a sheet's drawing, in CSS pixels.
inline constexpr int kWorksheetHtmlDrawingWidth = 380;

// What a blank looks like on the sheet.
inline constexpr std::string_view kWorksheetBlank = "__________";

}  // namespace korvel
