#include "text/Worksheet.h"

#include <algorithm>
#include <sstream>
#include <utility>

#include "engine/Errors.h"
#include "engine/NetworkFields.h"
#include "engine/StateBefore.h"
#include "engine/Training.h"
#include "text/FieldNumber.h"
#include "text/Markdown.h"
#include "text/TraceText.h"

namespace korvel {

namespace {

// The five the sheet always names first, whatever the command reads.
constexpr std::string_view kHeadline[] = {"Input1", "Input2", "ExpectedOutput", "LearningRate", "Momentum"};

std::string Number(float value) { return FormatFieldNumber(value, DecimalSeparator()); }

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

std::string Base64(std::string_view bytes) {
    static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    out.reserve((bytes.size() + 2) / 3 * 4);
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
        std::uint32_t chunk = 0;
        for (std::size_t k = 0; k < 3; ++k) {
            chunk = (chunk << 8) | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
        }
        for (std::size_t k = 0; k < 4; ++k) {
            out.push_back(k <= n ? kDigits[(chunk >> (18 - 6 * k)) & 0x3f] : '=');
        }
    }
    return out;
}

std::string SeedLine(const WorksheetPage& page) {
    return page.seed ? "Start weights drawn with seed " + std::to_string(*page.seed) + "."
                     : "Start values as the record holds them.";
}

// The failing store's message, or an error from outside the trace's stores.
std::string StopLine(const WorksheetPage& page) {
    if (page.trace.Failed()) return StoppedText(CommandTitle(page.command), page.trace.Entries().back().error);
    if (!page.error.empty()) return StoppedText(CommandTitle(page.command), page.error);
    return {};
}

// The blocks of a form: runs of lines of one node or part, in the order stored.
template <class BlockFunction>
void ForEachBlock(const std::vector<FormLine>& lines, BlockFunction block) {
    std::size_t begin = 0;
    while (begin < lines.size()) {
        std::size_t end = begin + 1;
        while (end < lines.size() && !lines[end].startsBlock) ++end;
        block(lines.data() + begin, lines.data() + end);
        begin = end;
    }
}

void WriteGivenTable(std::ostream& out, const WorksheetPage& page, std::size_t perRow) {
    out << "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n";
    const std::vector<GivenValue> given = GivenValues(page);
    for (std::size_t i = 0; i < given.size(); i += perRow) {
        out << "<tr>";
        for (std::size_t k = i; k < i + perRow; ++k) {
            if (k < given.size()) {
                out << "<td>" << Html(given[k].name) << "</td><td style=\"white-space: nowrap\">"
                    << Html(Number(given[k].value)) << "</td>";
            } else {
                out << "<td></td><td></td>";
            }
        }
        out << "</tr>\n";
    }
    out << "</table>\n";
}

// A run of the steps as a table: a row naming each part, then its stores.
void WriteStepsTable(std::ostream& out, const FormLine* begin, const FormLine* end, bool key) {
    out << "<table width=\"100%\" border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n";
    std::string block;
    for (const FormLine* line = begin; line != end; ++line) {
        if (line == begin || line->block != block) {
            block = line->block;
            out << "<tr><td colspan=\"3\" bgcolor=\"#eeeeee\"><b>" << Html(block) << "</b></td></tr>\n";
        }
        out << "<tr><td>" << Html(line->label) << "</td><td>" << Html(line->formula)
            << "</td><td width=\"30%\" style=\"white-space: nowrap\">";
        if (!line->blank) {
            out << Html(line->value);
        } else if (key) {
            out << "<b>" << Html(line->value) << "</b>";
        } else {
            out << kWorksheetBlank;
        }
        out << "</td></tr>\n";
    }
    out << "</table>\n";
}

// Where the steps go on in a second column: the start of the part nearest
// the middle, so that no part is cut in two.
std::size_t ColumnBreak(const std::vector<FormLine>& lines) {
    std::size_t best = lines.size();
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (!lines[i].startsBlock) continue;
        const auto distance = [&](std::size_t at) {
            return at > lines.size() / 2 ? at - lines.size() / 2 : lines.size() / 2 - at;
        };
        if (best == lines.size() || distance(i) < distance(best)) best = i;
    }
    return best;
}

void WriteHtmlPage(std::ostream& out, const WorksheetPage& page, const WorksheetChoices& choices, bool first) {
    const std::vector<FormLine> lines = FormLines(page.trace, choices.groups, choices.notation, DecimalSeparator());
    out << "<h1" << (first ? "" : " style=\"page-break-before: always\"") << ">"
        << Html(WorksheetTitle(page, choices.key)) << "</h1>\n";
    out << "<p>Name: " << kWorksheetBlank << kWorksheetBlank << kWorksheetBlank << "&nbsp;&nbsp; "
        << Html(SeedLine(page)) << "</p>\n";
    // The drawing beside the values given, so that the steps keep the page's length.
    out << "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>";
    if (!page.drawingPng.empty()) {
        out << "<td width=\"55%\"><img width=\"380\" alt=\"The network with its start values\" "
               "src=\"data:image/png;base64,"
            << Base64(page.drawingPng) << "\"></td>";
    }
    out << "<td><h2>Given</h2>\n";
    WriteGivenTable(out, page, page.drawingPng.empty() ? 4 : 2);
    out << "</td></tr></table>\n";
    out << "<h2>" << Html(std::string(CommandTitle(page.command))) << "</h2>\n";
    out << "<p>"
        << (choices.key ? "Every blank filled in with Korvel's value (in bold)."
                        : "Fill in each blank. Work with Korvel's values above a blank, not with an "
                          "earlier answer of yours: each blank is marked on its own.")
        << "</p>\n";
    const std::size_t split = ColumnBreak(lines);
    out << "<table width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr><td width=\"50%\">\n";
    WriteStepsTable(out, lines.data(), lines.data() + split, choices.key);
    out << "</td><td width=\"2%\"></td><td width=\"48%\">\n";
    if (split < lines.size()) WriteStepsTable(out, lines.data() + split, lines.data() + lines.size(), choices.key);
    out << "</td></tr></table>\n";
    if (const std::string stop = StopLine(page); !stop.empty()) out << "<p><b>" << Html(stop) << "</b></p>\n";
}

void WriteMarkdownPage(std::ostream& out, const WorksheetPage& page, const WorksheetChoices& choices) {
    const std::vector<FormLine> lines = FormLines(page.trace, choices.groups, choices.notation, DecimalSeparator());
    out << "# " << WorksheetTitle(page, choices.key) << "\n\n";
    out << "Name: " << kWorksheetBlank << kWorksheetBlank << "\n\n";
    out << SeedLine(page) << "\n\n";
    out << "*The drawing of the network is left out here; the HTML and PDF sheets have it.*\n\n";
    out << "## Given\n\n| value | |\n|---|---|\n";
    for (const GivenValue& given : GivenValues(page)) {
        out << "| " << MarkdownCell(given.name) << " | " << MarkdownCell(Number(given.value)) << " |\n";
    }
    out << "\n## " << CommandTitle(page.command) << "\n\n";
    out << (choices.key ? "Every blank filled in with Korvel's value (in bold)."
                        : "Fill in each blank. Work with Korvel's values above a blank, not with an earlier answer "
                          "of yours: each blank is marked on its own.")
        << "\n";
    ForEachBlock(lines, [&](const FormLine* begin, const FormLine* end) {
        out << "\n### " << begin->block << "\n\n| name | formula | value |\n|---|---|---|\n";
        for (const FormLine* line = begin; line != end; ++line) {
            out << "| " << MarkdownCell(line->label) << " | " << MarkdownCell(line->formula) << " | ";
            if (!line->blank) {
                out << MarkdownCell(line->value);
            } else if (choices.key) {
                out << "**" << MarkdownCell(line->value) << "**";
            } else {
                out << kWorksheetBlank;  // a run of underscores alone is no emphasis
            }
            out << " |\n";
        }
    });
    if (const std::string stop = StopLine(page); !stop.empty()) out << "\n**" << stop << "**\n";
}

}  // namespace

WorksheetPage MakeWorksheetPage(const NetworkState& start, NetworkCommand command, std::optional<std::uint32_t> seed) {
    WorksheetPage page;
    page.command = command;
    page.start = start;
    page.seed = seed;
    NetworkState net = start;
    try {
        CommandRow(command).run(net, nullptr, page.trace);
    } catch (const Error& error) {
        page.error = error.what();
    }
    return page;
}

WorksheetPage PageOfTrace(NetworkCommand command, const Trace& trace, const NetworkState& now) {
    WorksheetPage page;
    page.command = command;
    page.start = StateBeforeOf(trace.Entries(), now).state;
    page.trace = trace;
    return page;
}

NetworkState RandomStart(const NetworkState& base, std::uint32_t seed) {
    NetworkState net = base;
    Random random;
    random.Seed(seed);
    RandomizeWeights(net, random, static_cast<std::time_t>(seed));
    return net;
}

std::vector<GivenValue> GivenValues(const WorksheetPage& page) {
    std::vector<GivenValue> given;
    const auto listed = [&](std::string_view name) {
        return std::any_of(given.begin(), given.end(), [&](const GivenValue& g) { return g.name == name; });
    };
    for (std::string_view name : kHeadline)
        given.push_back({std::string(name), page.start.*FindNetworkField(name)->field});
    // A value the command stored before reading it is an answer, not a given.
    for (const NetworkField* field : StateBeforeOf(page.trace.Entries()).read) {
        if (!listed(field->name)) given.push_back({std::string(field->name), page.start.*field->field});
    }
    return given;
}

std::string WorksheetTitle(const WorksheetPage& page, bool key) {
    return std::string(key ? "Korvel answer key: " : "Korvel worksheet: ") + std::string(CommandTitle(page.command)) +
           (page.seed ? ", seed " + std::to_string(*page.seed) : "");
}

std::string WorksheetHtml(const std::vector<WorksheetPage>& pages, const WorksheetChoices& choices) {
    std::ostringstream out;
    out << "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>"
        << Html(pages.empty() ? "Korvel worksheet" : WorksheetTitle(pages.front(), choices.key))
        << "</title>\n<style>body { font-family: sans-serif; font-size: 7pt; } h1 { font-size: 12pt; } "
           "h2 { font-size: 9pt; } table { border-collapse: collapse; } td, th { padding: 1px 6px; }"
           "</style></head><body>\n";
    for (std::size_t i = 0; i < pages.size(); ++i) WriteHtmlPage(out, pages[i], choices, i == 0);
    out << "</body></html>\n";
    return out.str();
}

std::string WorksheetMarkdown(const std::vector<WorksheetPage>& pages, const WorksheetChoices& choices) {
    std::ostringstream out;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) out << "\n---\n\n";
        WriteMarkdownPage(out, pages[i], choices);
    }
    return out.str();
}

}  // namespace korvel
