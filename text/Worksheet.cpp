/*
 * Makes practice sheets for one network command at a time: a start state, the stores the command
 * makes from it, and each value either left blank or filled in as an answer key. A page is made
 * first, by running the command on a copy of the state or from a trace already recorded. ContentOf
 * then turns page and choices into plain words, and the HTML and Markdown writers add markup and
 * escaping to that one result, so both say the same. A document is the head, the pages in order
 * with the first one flagged, then the tail; Markdown has pages alone.
 */
#include "text/Worksheet.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "engine/Errors.h"
#include "engine/NetworkFields.h"
#include "engine/StateBefore.h"
#include "engine/Topology.h"
#include "engine/Training.h"
#include "text/FieldNumber.h"
#include "text/Markdown.h"
#include "text/TraceText.h"

namespace korvel {

namespace {

// The five the sheet always names first, whatever the command reads.
constexpr std::string_view kHeadline[] = {"Input1", "Input2", "ExpectedOutput", "LearningRate", "Momentum"};

// The separator is asked for at each call, so a sheet follows the setting in force when it is
// rendered, not when its page was made.
std::string Number(float value) { return FormatFieldNumber(value, DecimalSeparator()); }

// Fit for element text and for attributes in double quotes; a single quote passes through
// unchanged. Working byte by byte is sound for UTF-8, whose multi-byte characters hold no byte
// below 0x80. Pass plain text: an entity already written would have its & escaped again.
std::string Html(std::string_view text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out.push_back(c);
        }
    }
    return out;
}

// Each three bytes become four digits of six bits, and a short last group is padded with "=". The
// two bytes "Ma" make the chunk 0x4D6100, whose first three digits are T, W and E, so the result
// is "TWE=".
std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // The exact final length, the division rounding up to whole groups: 4 bytes give 6 / 3 * 4 = 8
    // characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t chunk = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            // Without the cast to unsigned char, a byte from 0x80 up would be sign-extended where
            // char is signed and overwrite the bytes already shifted in. Places past the end count
            // as zero bits.
            chunk = (chunk << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            // n bytes reach into n + 1 digits, hence k <= n: one byte gives two digits and two
            // "=".
            out.push_back(k <= n ? kDigits[(chunk >> (18 - 6 * k)) & 0x3f] : '=');
        }
    }
    return out;
}

// Tests whether a seed is held, not its value, so seed 0 is named like any other.
std::string SeedLine(const WorksheetPage& page) {
    return page.seed ? "Start weights drawn with seed " + std::to_string(*page.seed) + "."
                     : "Start values as the record holds them.";
}

// The failing store's message, or an error from outside the trace's stores.
std::string StopLine(const WorksheetPage& page) {
    // The trace's own failure comes before page.error, since a failing store can leave both set.
    // The failing store is taken to be the last entry. An empty result means the command ran
    // through, and the writers then leave the line out.
    if (page.trace.Failed()) return StoppedText(CommandTitle(page.command), page.trace.Entries().back().error);
    if (!page.error.empty()) return StoppedText(CommandTitle(page.command), page.error);
    return {};
}

// The definitions a sheet stands on, in its notation, with the update of
// its rule.
std::vector<std::string> Definitions(TraceNotation notation, StepRule rule) {
    // Notation and rule are independent: the notation picks symbols or field names, the rule picks
    // the last lines, so all four pairings occur.
    if (notation == TraceNotation::Textbook) {
        std::vector<std::string> lines{
            "σ(x) = 1 / (1 + e^(−x)), and σ′(x) = σ(x) · (1 − σ(x)), so σ′(net) = o · (1 − o)",
            "net: a node's net input, its inputs times their weights, summed: net₃ = x₁·w₃₁ + x₂·w₃₂ + b·w₃b",
            "δ₅ = (t − o) · σ′(net₅);  δ₃ = σ′(net₃) · δ₅ · w₅₃;  δ₄ = σ′(net₄) · δ₅ · w₅₄",
        };
        // The rules also differ in what they carry over. With η · δ · x = 0.1, α = 0.9 and Δw(t−1)
        // = 0.2, both move the weight by 0.28, but the textbook's keeps 0.28 for the next step and
        // the other keeps 0.1.
        if (rule == StepRule::Textbook) {
            lines.push_back("every δ takes the weights from before the step");
            lines.push_back("Δw(t) = η · δ · x + α · Δw(t−1);  w ← w + Δw(t);  Δw(t) is kept for the next step");
        } else {
            lines.push_back("δ₃ and δ₄ take w₅₃ and w₅₄ as just changed; Korvel's σ′ is worked from net");
            lines.push_back("w ← α · Δw(t−1) + η · δ · x + w;  only η · δ · x is kept for the next step");
        }
        return lines;
    }
    std::vector<std::string> lines{
        "sigmoid(x) = 1 / (1 + e^(−x)), and DrvSigmoid(x) = sigmoid(x) × (1 − sigmoid(x))",
        "sum and net: a node's net input, its inputs times their weights, summed, BiasInput × its bias weight "
        "among them",
    };
    if (rule == StepRule::Textbook) {
        lines.push_back(
            "OutError = (ExpectedOutput − Output5) × Output5 × (1 − Output5); ErrorTop and ErrorBot "
            "take Weight5 and Weight6 from before the step");
        lines.push_back(
            "delta = LearningRate × error term × input + Momentum × OldDelta;  Weight = Weight + delta;  "
            "OldDelta = delta");
    } else {
        // On paper DrvSigmoid(net) equals Output5 × (1 − Output5); worked in single precision the
        // two can differ in the last digits, so each rule's form is spelled out.
        lines.push_back(
            "OutError = DrvSigmoid(net) × (ExpectedOutput − Output5); ErrorTop and ErrorBot take "
            "Weight5 and Weight6 as just changed");
        lines.push_back(
            "delta = LearningRate × error term × input;  Weight = OldDelta × Momentum + delta + Weight;  "
            "OldDelta = delta");
    }
    return lines;
}

// The values come from the start state, not from the pattern table, so they agree with the givens.
// The row number is printed as held: whoever sets page.row decides whether it counts from 0 or 1.
std::string RowLine(const WorksheetPage& page) {
    const auto n = [](float v) { return Number(v); };
    const std::string values = "Input1 = " + n(page.start.Input1) + ", Input2 = " + n(page.start.Input2) +
                               ", ExpectedOutput = " + n(page.start.ExpectedOutput);
    return page.row ? "Row " + std::to_string(*page.row) + " of the XOR set: " + values + "." : values + ".";
}

// All words from ContentOf go through Html here, while kWorksheetBlank and the Base64 text are
// written raw and so must hold no markup characters. The first page gets no page break, which
// would otherwise print an empty sheet ahead of it.
void WriteHtmlPage(std::ostream& out, const WorksheetPage& page, const WorksheetChoices& choices, bool first) {
    const SheetContent c = ContentOf(page, choices);
    out << "<h1" << (first ? "" : " style=\"page-break-before: always\"") << ">" << Html(c.title) << "</h1>\n";
    out << "<p>Name: " << kWorksheetBlank << kWorksheetBlank << kWorksheetBlank << "&nbsp;&nbsp; " << Html(c.startLine)
        << "</p>\n";
    out << "<p>" << Html(c.ruleSentence) << "</p>\n";
    out << "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" width=\"100%\"><tr><td><b>"
        << Html(c.definitionsTitle) << "</b>";
    for (const std::string& d : c.definitions) out << "<br>\n" << Html(d);
    out << "</td></tr></table>\n";
    out << "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>";
    // The picture is embedded as a data URI, so the sheet stays a single file. With no picture the
    // cell is dropped and the givens have the row to themselves.
    if (!page.drawingPng.empty()) {
        out << "<td width=\"55%\"><img width=\"" << kWorksheetHtmlDrawingWidth
            << "\" alt=\"The network with its start values\" "
               "src=\"data:image/png;base64,"
            << Base64(page.drawingPng) << "\"></td>";
    }
    out << "<td><h2>Given</h2>\n<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n";
    for (const SheetGiven& g : c.given) {
        out << "<tr><td style=\"white-space: nowrap\">" << Html(g.name);
        if (!g.listing.empty()) out << " <small>" << Html(g.listing) << "</small>";
        if (!g.drawingLabel.empty()) out << " <small>" << Html(g.drawingLabel) << "</small>";
        out << "</td><td style=\"white-space: nowrap\">" << Html(g.value) << "</td></tr>\n";
    }
    out << "</table></td></tr></table>\n";
    out << "<h2>" << Html(c.commandTitle) << "</h2>\n<p>" << Html(c.instruction) << "</p>\n";
    out << "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"4\">\n";
    for (const SheetLine& line : c.lines) {
        if (line.startsBlock) {
            out << "<tr><td colspan=\"3\" bgcolor=\"#eeeeee\"><b>" << Html(line.block) << "</b></td></tr>\n";
        }
        out << "<tr><td style=\"white-space: nowrap\">" << Html(line.name) << "</td><td>" << Html(line.formula)
            << "</td><td width=\"30%\" style=\"white-space: nowrap\">";
        // Three cases: a line that is no blank shows its value on sheet and key alike, a blank
        // shows its answer in bold on a key, and otherwise the space to write in.
        if (!line.blank) {
            out << Html(line.value);
        } else if (choices.key) {
            out << "<b>" << Html(line.value) << "</b>";
        } else {
            out << kWorksheetBlank;
        }
        out << "</td></tr>\n";
    }
    out << "</table>\n";
    if (!c.stop.empty()) out << "<p><b>" << Html(c.stop) << "</b></p>\n";
}

void WriteMarkdownPage(std::ostream& out, const WorksheetPage& page, const WorksheetChoices& choices) {
    const SheetContent c = ContentOf(page, choices);
    out << "# " << c.title << "\n\n";
    out << "Name: " << kWorksheetBlank << kWorksheetBlank << "\n\n";
    out << c.startLine << "\n\n" << c.ruleSentence << "\n\n";
    out << "*The drawing of the network is left out here; the HTML and PDF sheets have it.*\n\n";
    out << "**" << c.definitionsTitle << "**\n\n";
    for (const std::string& d : c.definitions) out << "- " << MarkdownCell(d) << "\n";
    out << "\n## Given\n\n| value | |\n|---|---|\n";
    for (const SheetGiven& g : c.given) {
        // The drawing label is left off, as there is no drawing here for it to point to.
        out << "| " << MarkdownCell(g.name) << (g.listing.empty() ? "" : " (" + MarkdownCell(g.listing) + ")") << " | "
            << MarkdownCell(g.value) << " |\n";
    }
    out << "\n## " << c.commandTitle << "\n\n" << c.instruction << "\n";
    for (const SheetLine& line : c.lines) {
        // Each block opens a table of its own, so the first line must start a block or its rows
        // would stand without a header. The leading empty line ends the table before.
        if (line.startsBlock) {
            out << "\n### " << line.block << "\n\n| name | formula | value |\n|---|---|---|\n";
        }
        out << "| " << MarkdownCell(line.name) << " | " << MarkdownCell(line.formula) << " | ";
        if (!line.blank) {
            out << MarkdownCell(line.value);
        } else if (choices.key) {
            out << "**" << MarkdownCell(line.value) << "**";
        } else {
            out << kWorksheetBlank;  // a run of underscores alone is no emphasis
        }
        out << " |\n";
    }
    if (!c.stop.empty()) out << "\n**" << c.stop << "**\n";
}

}  // namespace

// The seed is only recorded for the title and the start line; nothing is drawn here. The caller
// passes a start already drawn with it, as RandomStart returns.
WorksheetPage MakeWorksheetPage(const NetworkState& start, NetworkCommand command, std::optional<std::uint32_t> seed,
                                StepRule rule) {
    WorksheetPage page;
    page.command = command;
    page.start = start;
    page.seed = seed;
    page.rule = rule;
    // The command changes this copy, so page.start keeps the values the reader begins from.
    NetworkState net = start;
    try {
        // The trace is filled in place, so the stores recorded before an error stay on the page
        // and the sheet shows the work up to the stop. Exceptions other than Error pass to the
        // caller.
        WorkCommand(rule, command, net, page.trace);
    } catch (const Error& error) {
        page.error = error.what();
    }
    return page;
}

// For a command that has already run: the start is worked back from the trace and the present
// state instead of being given. Rule, seed and row keep the page's defaults.
WorksheetPage PageOfTrace(NetworkCommand command, const Trace& trace, const NetworkState& now) {
    WorksheetPage page;
    page.command = command;
    page.start = StateBeforeOf(trace.Entries(), now).state;
    page.trace = trace;
    return page;
}

// A new generator is seeded on each call and the seed also stands in for the time argument, so the
// same base and seed give the same start whatever the clock says.
NetworkState RandomStart(const NetworkState& base, std::uint32_t seed) {
    NetworkState net = base;
    Random random;
    random.Seed(seed);
    RandomizeWeights(net, random, static_cast<std::time_t>(seed));
    return net;
}

// The row is drawn after the weights, so the weights are those RandomStart gives for the same
// seed. Drawing the row earlier would break that match.
NetworkState RandomStartAndRow(const NetworkState& base, std::uint32_t seed, int& row) {
    NetworkState net = base;
    Random random;
    random.Seed(seed);
    RandomizeWeights(net, random, static_cast<std::time_t>(seed));
    // The remainder keeps the row from 0 to the number of patterns less one, the range PutRow
    // accepts.
    row = static_cast<int>(random.Next15() % XorPatterns.size());
    PutRow(net, row);
    return net;
}

// Rows count from 0. A row out of range throws before any field is written; a negative one turns
// into a huge index and throws too. The weights are left alone.
void PutRow(NetworkState& net, int row) {
    const XorPattern& p = XorPatterns.at(static_cast<std::size_t>(row));
    net.Input1 = p.Input1;
    net.Input2 = p.Input2;
    net.ExpectedOutput = p.ExpectedOutput;
}

// The key's wording promises bold answers, which both writers supply for blank lines; change them
// together.
std::string WorksheetInstruction(bool key) {
    return key ? "Every blank filled in with the value of the rule above (in bold)."
               : "Fill in each blank. Work from the values given and from your own earlier answers: a slip is "
                 "marked once, and a later value worked rightly from your own answer counts as right.";
}

// This is the rule answers are marked by, falling back to the notation's default. It is distinct
// from page.rule, the rule the page's values were worked with.
Rule SheetRule(const WorksheetChoices& choices) { return choices.rule.value_or(DefaultRule(choices.notation)); }

SheetContent ContentOf(const WorksheetPage& page, const WorksheetChoices& choices) {
    SheetContent c;
    const Rule rule = SheetRule(choices);
    const bool symbols = choices.notation == TraceNotation::Textbook;
    c.title = WorksheetTitle(page, choices.key);
    c.startLine = SeedLine(page) + " " + RowLine(page);
    c.ruleSentence = RuleSentence(rule, choices.notation);
    c.definitionsTitle =
        symbols ? "Definitions (t is the expected output, η the learning rate, α the momentum)" : "Definitions";
    // The definitions follow page.rule, so they describe how the values on this page came about,
    // even where the sheet accepts either rule.
    c.definitions = Definitions(choices.notation, page.rule);
    c.commandTitle = std::string(CommandTitle(page.command));
    c.instruction = WorksheetInstruction(choices.key);
    // A given is a value of the record, whose symbol is no step's own.
    static constexpr TraceStep kRecord{};
    for (const GivenValue& g : GivenValues(page)) {
        SheetGiven given{g.name, "", Number(g.value), ""};
        if (symbols) {
            // The listing name is added beside the symbol only where the two differ, so a name
            // without a symbol of its own is not printed twice.
            given.name = TextbookSymbol(kRecord, g.name);
            if (given.name != g.name) given.listing = g.name;
        } else {
            const std::size_t link = LinkNamed(g.name);
            // The index is checked before use, and the link's name must be the given's own, so a
            // field that is not itself a link's gets no drawing label.
            if (link < kLinkCount && kLinks[link].name == g.name) given.drawingLabel = kLinks[link].shortName;
        }
        c.given.push_back(std::move(given));
    }
    // A key for either rule gives the other rule's value too, where it differs.
    std::vector<std::optional<float>> other;
    // In every other case the list stays empty, and the size test in the loop below then keeps the
    // notes off.
    if (choices.key && rule == Rule::Either) {
        other = OtherRuleValues(page.trace, page.rule, ExerciseStep{page.command, page.start, rule});
    }
    const std::string otherName = page.rule == StepRule::Korvel ? "textbook's " : "Korvel's ";
    for (const FormLine& line : FormLines(page.trace, choices.groups, choices.notation, DecimalSeparator())) {
        const TraceEntry& e = page.trace.Entries()[line.entry];
        const std::string formula = symbols ? TextbookFormula(*e.step) : std::string(e.step->formula);
        std::string value = choices.key ? line.copiedValue : line.value;
        // The note needs a blank line and a stored value that differs as a float. On a page worked
        // by Korvel's rule, 0.5 against 0.25 reads "0.5 (textbook's 0.25)".
        if (line.blank && line.entry < other.size() && other[line.entry] && *other[line.entry] != e.value) {
            value += " (" + otherName + Number(*other[line.entry]) + ")";
        }
        c.lines.push_back({line.block, line.name, formula, value, line.blank, line.copy, line.startsBlock});
    }
    c.stop = StopLine(page);
    return c;
}

// The headline five come first in fixed order, then the other fields the command read before
// storing them. A command reading Input1 and Weight5 that way lists six values, since Input1 is
// already there. Values are taken from page.start.
std::vector<GivenValue> GivenValues(const WorksheetPage& page) {
    std::vector<GivenValue> given;
    const auto listed = [&](std::string_view name) {
        return std::any_of(given.begin(), given.end(), [&](const GivenValue& g) { return g.name == name; });
    };
    // The lookup is dereferenced unchecked, so each headline name must match a network field
    // exactly.
    for (std::string_view name : kHeadline)
        given.push_back({std::string(name), page.start.*FindNetworkField(name)->field});
    // A value the command stored before reading it is an answer, not a given.
    for (const NetworkField* field : StateBeforeOf(page.trace.Entries()).read) {
        if (!listed(field->name)) given.push_back({std::string(field->name), page.start.*field->field});
    }
    return given;
}

// Serves as the page's heading and, for the first page, as the HTML document's title; with seed 7
// it ends in ", seed 7".
std::string WorksheetTitle(const WorksheetPage& page, bool key) {
    return std::string(key ? "Korvel answer key: " : "Korvel worksheet: ") + std::string(CommandTitle(page.command)) +
           (page.seed ? ", seed " + std::to_string(*page.seed) : "");
}

// Leaves the body open for the pages, and WorksheetHtmlTail must follow them to close it. The
// title is escaped here, so pass it plain.
std::string WorksheetHtmlHead(std::string_view title) {
    return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + Html(title) +
           "</title>\n<style>body { font-family: sans-serif; font-size: 10pt; } h1 { font-size: 14pt; } "
           "h2 { font-size: 11pt; } table { border-collapse: collapse; } td, th { padding: 3px 6px; }"
           "</style></head><body>\n";
}

std::string WorksheetHtmlPage(const WorksheetPage& page, const WorksheetChoices& choices, bool first) {
    std::ostringstream out;
    WriteHtmlPage(out, page, choices, first);
    return out.str();
}

std::string WorksheetHtmlTail() { return "</body></html>\n"; }

std::string WorksheetMarkdownPage(const WorksheetPage& page, const WorksheetChoices& choices, bool first) {
    std::ostringstream out;
    // The empty line before the dashes matters: straight under a line of text they would turn that
    // text into a heading.
    if (!first) out << "\n---\n\n";
    WriteMarkdownPage(out, page, choices);
    return out.str();
}

// An empty list still gives a complete document, with the general title and an empty body.
std::string WorksheetHtml(const std::vector<WorksheetPage>& pages, const WorksheetChoices& choices) {
    std::string out =
        WorksheetHtmlHead(pages.empty() ? "Korvel worksheet" : WorksheetTitle(pages.front(), choices.key));
    for (std::size_t i = 0; i < pages.size(); ++i) out += WorksheetHtmlPage(pages[i], choices, i == 0);
    return out + WorksheetHtmlTail();
}

// Three pages get a dividing line before the second and the third; no pages give an empty string.
std::string WorksheetMarkdown(const std::vector<WorksheetPage>& pages, const WorksheetChoices& choices) {
    std::string out;
    for (std::size_t i = 0; i < pages.size(); ++i) out += WorksheetMarkdownPage(pages[i], choices, i == 0);
    return out;
}

}  // namespace korvel
