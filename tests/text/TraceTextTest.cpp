// The trace's renderers, on a small hand-made trace whose every number and
// failure is known: the reading layout, and the exact CSV and JSON.
#include "text/TraceText.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Training.h"
#include "text/FieldNumber.h"
#include "text/FormulaText.h"
#include "text/Markdown.h"
#include "text/TraceNotation.h"

namespace korvel {
namespace {

// Trace entries point at their step rather than holding it, so these steps sit at namespace scope
// and outlive the traces built from them. The link is empty because this store belongs to a node.
// The reading layout labels the step "net input", while CSV and Markdown keep the name "sum".
const TraceStep kSum{"sum",
                     "Node 3",
                     "",
                     TraceKind::NetInput,
                     "Input1 × Weight1 + BiasInput × BiasWeight3",
                     {"Input1", "Weight1", "BiasInput", "BiasWeight3"},
                     "",
                     StepId::Sum,
                     3};
const TraceStep kOut{"Output3", "Node 3", "", TraceKind::Output, "sigmoid(sum)", {"sum"}, "", StepId::Output, 3};
// Its note shows up in the reading layout, in brackets below the value. The CSV and JSON rows
// expected below have no column for it, so its comma never splits a CSV row.
const TraceStep kWeight{"Weight5",
                        "Node 5",
                        "Weight5",
                        TraceKind::WeightChange,
                        "OldDelta5 × Momentum + delta + Weight5",
                        {"OldDelta5", "Momentum", "delta", "Weight5"},
                        "a note, with a comma",
                        StepId::Weight,
                        5,
                        LinkNamed("Weight5")};
// With a formula of a single name there is nothing to work out between formula and result, so the
// text puts it all on one line: "delta = 0,1".
const TraceStep kOld{"OldDelta5", "Node 5",         "Weight5", TraceKind::OldDelta, "delta", {"delta"},
                     "",          StepId::OldDelta, 5,         LinkNamed("Weight5")};

// Node 3 forward, then a weight change whose store fails (no value).
Trace Fixture(bool failing) {
    // Both variants hold four entries and share the first three, so index 4 is where a test sees
    // them differ. Each entry gives the step, its operands by name in formula order, the stored
    // value and an error text that stays empty on success.
    Trace t;
    // 1 × 0.5 + 1 × (-0.25) = 0.25, and that sum is the operand of the next entry.
    t.Append({&kSum, {{"Input1", 1}, {"Weight1", 0.5f}, {"BiasInput", 1}, {"BiasWeight3", -0.25f}}, 0.25f, {}});
    t.Append({&kOut, {{"sum", 0.25f}}, 0.5621765f, {}});
    // -0.02 × 0.3 + 0.1 + 0.333 = -0.006 + 0.433 = 0.427.
    t.Append({&kWeight, {{"OldDelta5", -0.02f}, {"Momentum", 0.3f}, {"delta", 0.1f}, {"Weight5", 0.333f}}, 0.427f, {}});
    if (failing) {
        // 3e38 + 3e38 is past the largest float, about 3.4e38. The error text is what marks the
        // store as failed: the renderers then leave the value out and do not print the 0.0f.
        t.Append({&kWeight,
                  {{"OldDelta5", 0}, {"Momentum", 0.3f}, {"delta", 3e38f}, {"Weight5", 3e38f}},
                  0.0f,
                  "Floating point overflow"});
    } else {
        t.Append({&kOld, {{"delta", 0.1f}}, 0.1f, {}});
    }
    return t;
}

TEST(TraceText, OneBlockPerNodeWithNamesValuesAndTheStoredValue) {
    // The separator is global and TraceText reads it while rendering, so the text has to be made
    // before the "." is put back for the tests that follow.
    SetDecimalSeparator(U',');  // the fields' separator, as the window shows it
    const Trace trace = Fixture(false);
    const std::string text = TraceText({{NetworkCommand::Cycle, 2, &trace}});
    SetDecimalSeparator(U'.');
    // The equals signs line up behind the longest label of a block. A negative number gets
    // brackets after an operator, as in 1 × (-0,25), but not at the start, as in -0,02 × 0,3. A
    // weight change has an extra line that names its three shares.
    EXPECT_EQ(text,
              "Cycle, run 2\n"
              "\n"
              "Node 3   net input = Input1 × Weight1 + BiasInput × BiasWeight3\n"
              "                   = 1 × 0,5 + 1 × (-0,25)\n"
              "                   = 0,25\n"
              "         Output3   = sigmoid(0,25) = 1 / (1 + e^−0,25) = 0,5621765\n"
              "\n"
              "Node 5   Weight5   = OldDelta5 × Momentum + delta + Weight5\n"
              "                   = -0,02 × 0,3 + 0,1 + 0,333\n"
              "                     momentum share -0,02 × 0,3, new delta 0,1, old value 0,333\n"
              "                   = 0,427\n"
              "                     (a note, with a comma)\n"
              "         OldDelta5 = delta = 0,1\n");
}

TEST(TraceText, FailedStoreSaysSoAndTheCommandStops) {
    const Trace trace = Fixture(true);
    // Repeat 0 leaves the run number out of the heading: "BackProp" here, against "Cycle, run 2"
    // above.
    const std::vector<std::string> lines = TraceTextLines({{NetworkCommand::BackProp, 0, &trace}});
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines.front(), "BackProp");
    // The padding is worked out per block: nine columns, then Weight5's seven and a space make 17.
    // In the other fixture OldDelta5 widens the same block to 19.
    EXPECT_EQ(lines[lines.size() - 4], "                 = not stored: Floating point overflow");
    EXPECT_EQ(lines.back(), "BackProp stopped: Floating point overflow.");
}

TEST(TraceText, CsvAndJsonHoldEveryStoreWithShortestAndFieldText) {
    SetDecimalSeparator(U',');  // the files keep "." whatever the window shows
    const Trace ok = Fixture(false);
    const Trace failed = Fixture(true);
    // The index starts again at 1 in every run, so a CSV row is identified by repeat and index
    // together. The command column comes from the TracedCommand, not from the trace, which is why
    // the same trace can be rendered as "forward" below.
    const std::vector<TracedCommand> runs{{NetworkCommand::Cycle, 1, &ok}, {NetworkCommand::Cycle, 2, &failed}};
    const std::string csv = TraceCsv(runs);
    const std::string json = TraceJson({{NetworkCommand::Forward, 1, &ok}});
    SetDecimalSeparator(U'.');
    // The failed store keeps its row, with value and field_text both empty, so the row count still
    // matches the trace.
    EXPECT_EQ(csv,
              "command,repeat,index,name,formula,value,field_text\n"
              "cycle,1,1,sum,Input1 × Weight1 + BiasInput × BiasWeight3,0.25,0.25\n"
              "cycle,1,2,Output3,sigmoid(sum),0.5621765,0.5621765\n"
              "cycle,1,3,Weight5,OldDelta5 × Momentum + delta + Weight5,0.427,0.427\n"
              "cycle,1,4,OldDelta5,delta,0.1,0.1\n"
              "cycle,2,1,sum,Input1 × Weight1 + BiasInput × BiasWeight3,0.25,0.25\n"
              "cycle,2,2,Output3,sigmoid(sum),0.5621765,0.5621765\n"
              "cycle,2,3,Weight5,OldDelta5 × Momentum + delta + Weight5,0.427,0.427\n"
              "cycle,2,4,Weight5,OldDelta5 × Momentum + delta + Weight5,,\n");
    EXPECT_NE(json.find("{\"command\": \"forward\", \"repeat\": 1, \"index\": 2, \"name\": \"Output3\", \"formula\": "
                        "\"sigmoid(sum)\", \"value\": 0.5621765, \"field_text\": \"0.5621765\"}"),
              std::string::npos)
        << json;
    EXPECT_EQ(json.front(), '[');
    EXPECT_EQ(json.substr(json.size() - 4), "}\n]\n");
    // A failed store has no value, and says why, as the text's "not stored" line does;
    // a stored one has no error key at all.
    const std::string failedJson = TraceJson({{NetworkCommand::Forward, 1, &failed}});
    // The searched text runs on to the closing bracket, which also proves that the last object has
    // no comma after it.
    EXPECT_NE(failedJson.find("{\"command\": \"forward\", \"repeat\": 1, \"index\": 4, \"name\": \"Weight5\", "
                              "\"formula\": \"OldDelta5 × Momentum + delta + Weight5\", \"value\": null, "
                              "\"field_text\": null, \"error\": \"Floating point overflow\"}\n]\n"),
              std::string::npos)
        << failedJson;
    EXPECT_EQ(json.find("error"), std::string::npos) << json;
    // First and last occurrence being the same means a single error key, so the three stored rows
    // of the failed run carry none.
    EXPECT_EQ(failedJson.find("\"error\""), failedJson.rfind("\"error\"")) << failedJson;
    // Shortest text: a value with more digits than the field shows keeps them all.
    Trace precise;
    // The value column has the shortest text that reads back as the same float, 0.12345679. The
    // field text is rounded to seven significant digits, 0.1234568.
    precise.Append({&kOld, {{"delta", 0.1f}}, 0.123456789f, {}});
    EXPECT_EQ(
        TraceCsv({{NetworkCommand::BackProp, 1, &precise}}),
        "command,repeat,index,name,formula,value,field_text\nbackprop,1,1,OldDelta5,delta,0.12345679,0.1234568\n");
}

TEST(TraceText, MarkdownHasAHeadingPerCommandAndATablePerBlock) {
    const Trace trace = Fixture(false);
    const std::string md = TraceMarkdown({{NetworkCommand::Forward, 1, &trace}});
    // Cutting at "| sum" leaves exactly what stands above the first row: command heading, block
    // heading and table head.
    EXPECT_EQ(
        md.substr(0, md.find("| sum")),
        "## Forward, run 1\n\n### Node 3\n\n| name | formula | with values | value | note |\n|---|---|---|---|---|\n");
    EXPECT_NE(md.find("\n### Node 5\n"), std::string::npos);
    EXPECT_NE(md.find("| Output3 | sigmoid(sum) | sigmoid(0.25) | 0.5621765 |  |\n"), std::string::npos) << md;
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// A negative net input reads as sigmoid(-0.75), not sigmoid((-0.75)), and a
// training run's heading names the set it trained on.
TEST(TraceText, NegativeArgumentOfTheSigmoidAndTheTrainingSetInTheHeading) {
    SetDecimalSeparator(U'.');
    Trace t;
    // The exponent is the negated argument, so sigmoid(-0.75) is written with e^0.75, and the
    // value is 1 / (1 + e^0.75) = 0.3208213.
    t.Append({&kOut, {{"sum", -0.75f}}, 0.3208213f, {}});
    const std::string text = TraceText({TracedCommand{NetworkCommand::Train, 0, &t, "AND"}});
    EXPECT_NE(text.find("Train AND, last sample"), std::string::npos) << text;
    EXPECT_NE(text.find("sigmoid(-0.75) = 1 / (1 + e^0.75)"), std::string::npos) << text;
    EXPECT_EQ(text.find("(("), std::string::npos) << text;
}

}  // namespace
}  // namespace korvel

namespace korvel {
namespace {

// What one command alone makes, without what only a whole trace has once
// (the CSV header, the JSON brackets): the pieces a stream must join.
std::string Piece(TraceFormat format, const TracedCommand& command) {
    const std::vector<TracedCommand> one{command};
    switch (format) {
        case TraceFormat::Text:
            return TraceText(one);
        case TraceFormat::Markdown:
            return TraceMarkdown(one);
        case TraceFormat::Csv: {
            const std::string csv = TraceCsv(one);
            // For an empty trace the header is the whole CSV. The cut then falls at the very end
            // and gives an empty string.
            return csv.substr(csv.find('\n') + 1);
        }
        case TraceFormat::Json: {
            const std::string json = TraceJson(one);  // "[\n  {...},\n  {...}\n]\n", or "[]\n"
            // Three characters or fewer is "[]\n", a trace without entries. Otherwise two
            // characters go at the front ("[\n") and three at the back ("\n]\n"), five in all. The
            // piece therefore ends without a newline, and the joining code has to supply it.
            return json.size() <= 3 ? std::string() : json.substr(2, json.size() - 5);
        }
    }
    return {};
}

// Three runs, one of them empty (a run that raised before its first store)
// and one failed, streamed one at a time with the output read between them:
// each format joins the pieces its own way, and the stream's bytes are the
// whole trace's.
TEST(TraceStream, StreamsRunByRunWhatTheWholeTraceHolds) {
    SetDecimalSeparator(U'.');
    const Trace ok = Fixture(false);
    const Trace empty;
    const Trace failed = Fixture(true);
    // The position of the empty run matters for JSON: in the middle it must not leave a doubled
    // comma, in front it must not put a comma before the first object, and with nothing but empty
    // runs the result must be "[]\n".
    const struct {
        const char* name;
        std::vector<TracedCommand> commands;
    } series[] = {
        {"stored, empty, failed",
         {{NetworkCommand::Cycle, 1, &ok}, {NetworkCommand::Cycle, 2, &empty}, {NetworkCommand::Cycle, 3, &failed}}},
        {"empty first",
         {{NetworkCommand::Train, 1, &empty}, {NetworkCommand::Train, 2, &ok}, {NetworkCommand::Train, 3, &ok}}},
        {"nothing stored at all",
         {{NetworkCommand::Train, 1, &empty}, {NetworkCommand::Train, 2, &empty}, {NetworkCommand::Train, 3, &empty}}},
    };
    const struct {
        const char* name;
        TraceFormat format;
        std::string (*whole)(const std::vector<TracedCommand>&);
    } formats[] = {{"text", TraceFormat::Text, TraceText},
                   {"markdown", TraceFormat::Markdown, TraceMarkdown},
                   {"csv", TraceFormat::Csv, TraceCsv},
                   {"json", TraceFormat::Json, TraceJson}};
    for (const auto& s : series) {
        for (const auto& f : formats) {
            SCOPED_TRACE(std::string(s.name) + ", " + f.name);
            std::ostringstream out;
            TraceStream stream(out, f.format);
            stream.Begin();
            std::string streamed = out.str();
            for (const TracedCommand& c : s.commands) {
                // The buffer is emptied before each call, so the stream has to remember by itself
                // whether something was written before and a separator is due.
                out.str({});
                stream.Add(c);
                streamed += out.str();
            }
            out.str({});
            stream.End();
            streamed += out.str();
            EXPECT_EQ(streamed, f.whole(s.commands));

            // A second check, independent of the whole-trace renderers' own joining: the expected
            // text is built from one-run pieces with the joining rules spelled out here.
            std::string joined;
            for (const TracedCommand& c : s.commands) {
                const std::string piece = Piece(f.format, c);
                switch (f.format) {
                    case TraceFormat::Text:
                    case TraceFormat::Markdown:
                        joined += (joined.empty() ? "" : "\n") + piece;  // a blank line between runs
                        break;
                    case TraceFormat::Csv:
                        joined += piece;
                        break;
                    case TraceFormat::Json:
                        // An empty run adds neither object nor separator. The first object follows
                        // the bracket's newline, later ones a comma and a newline.
                        if (!piece.empty()) joined += (joined.empty() ? "\n" : ",\n") + piece;
                        break;
                }
            }
            // The header is added once after the loop, so it is there even when no run stored a
            // row.
            if (f.format == TraceFormat::Csv) joined = "command,repeat,index,name,formula,value,field_text\n" + joined;
            if (f.format == TraceFormat::Json) joined = "[" + joined + (joined.empty() ? "]\n" : "\n]\n");
            EXPECT_EQ(streamed, joined);
        }
    }
}

TEST(TraceStream, FormatsByName) {
    EXPECT_EQ(TraceFormatNamed("text"), TraceFormat::Text);
    EXPECT_EQ(TraceFormatNamed("markdown"), TraceFormat::Markdown);
    EXPECT_EQ(TraceFormatNamed("csv"), TraceFormat::Csv);
    EXPECT_EQ(TraceFormatNamed("json"), TraceFormat::Json);
    // Names match by exact case, and an unknown or empty name gives no format instead of a
    // default.
    EXPECT_EQ(TraceFormatNamed("JSON"), std::nullopt);
    EXPECT_EQ(TraceFormatNamed(""), std::nullopt);
}

TEST(FormulaText, ReplacesWholeNamesTheLongestFirst) {
    const std::array<std::string_view, 4> names{"delta", "OldDelta5", "DrvSigmoid(net)", "net"};
    // The callback gets the name's index in the list and its byte offset in the original formula,
    // not in the growing result. In the first case delta is at 24 because × takes two bytes in
    // UTF-8.
    const auto marked = [&](std::string_view formula) {
        return SubstituteNames(formula, names, [&](std::size_t n, std::size_t at) {
            return "<" + std::string(names[n]) + "@" + std::to_string(at) + ">";
        });
    };
    const struct {
        const char* name;
        std::string_view formula;
        std::string expected;
    } cases[] = {
        {"each name where it stands", "OldDelta5 × Momentum + delta", "<OldDelta5@0> × Momentum + <delta@24>"},
        {"not inside a longer word", "deltas + netto + delta", "deltas + netto + <delta@17>"},
        {"the longest where one begins another", "DrvSigmoid(net) × net", "<DrvSigmoid(net)@0> × <net@19>"},
        {"a name ending in a bracket before a letter", "DrvSigmoid(net)x", "<DrvSigmoid(net)@0>x"},
        {"nothing to replace", "200 × SquaredError", "200 × SquaredError"},
    };
    for (const auto& c : cases) EXPECT_EQ(marked(c.formula), c.expected) << c.name;
}

// One escaping for every Markdown table the program writes: the trace's
// and the worksheet's cells alike.
TEST(Markdown, ACellEscapesWhatWouldEndItOrStartEmphasis) {
    // In the C++ literals each backslash is doubled: the cell itself reads a\|b.
    EXPECT_EQ(MarkdownCell("a|b"), "a\\|b");
    EXPECT_EQ(MarkdownCell("Δw₅₃_prev"), "Δw₅₃\\_prev");
    EXPECT_EQ(MarkdownCell("2*3 \\ 4"), "2\\*3 \\\\ 4");
    // Brackets, primes and the multiplication sign pass unchanged, so ordinary textbook formulas
    // stay readable in the Markdown source.
    EXPECT_EQ(MarkdownCell("σ′(net₃) × (t − o)"), "σ′(net₃) × (t − o)");

    NetworkState net;
    Trace trace;
    Cycle(
        net, [](int) {}, trace);
    const std::string markdown = TraceMarkdown({{NetworkCommand::Cycle, 0, &trace, "XOR", TraceNotation::Textbook}});
    // A previous change's symbol has no character a cell must escape.
    EXPECT_NE(markdown.find("| Δw₅₃(t−1) |"), std::string::npos);
}

}  // namespace
}  // namespace korvel
