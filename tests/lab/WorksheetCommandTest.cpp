// korvel-lab worksheet as a teacher runs it: the built program, the files it
// writes read back (the PDF through pdftotext and pdfinfo), its messages and
// its exit status, for a class set and for each mistake.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "engine/Topology.h"
#include "engine/Trace.h"
#include "tests/support/RunLab.h"
#include "text/Exercise.h"
#include "text/FieldNumber.h"
#include "text/Worksheet.h"

namespace {

using korvel::test::LabResult;
using korvel::test::ReadWholeFile;

// One folder is shared by every test here, so each test uses file names of its own; the tests that
// loop write the same names again on each pass.
const std::string& Scratch() { return korvel::test::LabScratch(); }

// Takes the arguments by value because it puts the subcommand in front of them; callers give only
// what follows "worksheet".
LabResult RunWorksheet(std::vector<std::string> args) {
    args.insert(args.begin(), "worksheet");
    return korvel::test::RunLab(args);
}

// Gives a path inside the scratch folder, so the program gets full paths and writes nothing into
// the folder the tests run from.
std::string In(const std::string& name) { return Scratch() + "/" + name; }

// What a poppler tool prints about a file.
std::string Poppler(const std::string& tool, const std::string& file) {
    // The tool is left unquoted so that it can carry its own options, as in "pdftotext -layout",
    // while the file is quoted. pdftotext needs "-" after the file to print to standard output;
    // pdfinfo prints there without it. The tools' own messages are dropped.
    const std::string command =
        tool + " '" + file + "' " + (tool.rfind("pdftotext", 0) == 0 ? "- " : "") + "2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        // A tool that is not installed or cannot read the file ends with a non-zero status, and
        // this records it with the command. The failure is not fatal: the caller goes on with
        // whatever text came back.
        EXPECT_EQ(::pclose(pipe), 0) << command;
    }
    return out;
}

// Returns -1 when pdfinfo gave no "Pages:" line, which matches no page count a test expects. The 6
// is the length of "Pages:", and stoi skips the spaces that pad the number.
int Pages(const std::string& pdf) {
    const std::string info = Poppler("pdfinfo", pdf);
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

std::size_t CountOf(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    // Each search resumes after the whole match, so matches never overlap: "____" holds "__"
    // twice, not three times. The text searched for must not be empty, or the position would never
    // advance.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The values of the blanks of one command worked from a start, as Korvel stores them.
std::vector<std::string> BlankValues(const korvel::NetworkState& start, korvel::NetworkCommand command) {
    // The page is worked in this process by the library rather than by running the program, so the
    // tests have expected values that do not come from the files they check.
    const korvel::WorksheetPage page = korvel::MakeWorksheetPage(start, command, std::nullopt);
    std::vector<std::string> values;
    // Every group is asked for as a blank, so each line that can be blanked is marked so and still
    // carries its value. The values keep the order of the form's lines, which a caller that takes
    // the last one relies on.
    for (const korvel::FormLine& line :
         korvel::FormLines(page.trace, {korvel::AllGroups().begin(), korvel::AllGroups().end()},
                           korvel::TraceNotation::Listing, U'.')) {
        if (line.blank) values.push_back(line.value);
    }
    return values;
}

// Sets the same two inputs in a state here and through --set on the command line, then looks in
// the written files for the values worked here. A change to one side's inputs must be made to the
// other.
TEST(WorksheetCommand, TheKeysValuesAreTheTracesInEveryFormatAndTheSheetHasTheBlanks) {
    korvel::NetworkState start;
    start.Input1 = 1.0f;
    start.ExpectedOutput = 1.0f;
    const std::vector<std::string> values = BlankValues(start, korvel::NetworkCommand::Cycle);
    // With no values the searches below would pass without checking anything, so an empty list
    // stops the test here.
    ASSERT_FALSE(values.empty());
    for (const char* format : {"pdf", "html", "md"}) {
        SCOPED_TRACE(format);
        const std::string sheet = In(std::string("sheet.") + format);
        const std::string key = In(std::string("key.") + format);
        const LabResult run = RunWorksheet({"--set", "Input1=1", "--set", "ExpectedOutput=1", "--format", format,
                                            "--output", sheet, "--answers", key});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        // Compared as a string_view because format is a char pointer, and == between two pointers
        // would compare addresses, not letters.
        const bool pdf = std::string_view(format) == "pdf";
        const std::string sheetText = pdf ? Poppler("pdftotext", sheet) : ReadWholeFile(sheet);
        const std::string keyText = pdf ? Poppler("pdftotext", key) : ReadWholeFile(key);
        // A PDF's blanks are boxes; the other formats' are underscores.
        if (!pdf) {
            // At least as many blanks as values, not exactly as many, so a blank elsewhere on the
            // sheet does no harm.
            EXPECT_GE(CountOf(sheetText, korvel::kWorksheetBlank), values.size());
        }
        EXPECT_NE(sheetText.find("Name:"), std::string::npos);
        // Searches the key for the bare value, wherever it stands, because the three formats lay
        // their lines out differently.
        for (const std::string& value : values) EXPECT_NE(keyText.find(value), std::string::npos) << value;
        if (pdf) {
            EXPECT_EQ(Pages(sheet), 2);  // a Cycle takes two pages, and its key the same
            EXPECT_EQ(Pages(key), 2);
        }
    }
}

// The row, put into the sheet's record, as pdftotext reads it back.
int RowOf(const std::string& page) {
    // Reads the one digit after the first "Row ", which is enough for rows 0 to 3: "Row 2" gives
    // '2' - '0' = 2. A page without the word gives -1.
    const std::size_t at = page.find("Row ");
    return at == std::string::npos ? -1 : page[at + 4] - '0';
}

// Cuts the text at each heading: a piece runs from one heading up to the next, and the last one to
// the end. Text before the first heading is dropped, and no heading at all gives an empty list. A
// sheet of two pages stays one piece only while its second page does not repeat the heading.
std::vector<std::string> SheetsOf(const std::string& text, const std::string& heading) {
    std::vector<std::string> sheets;
    for (std::size_t at = text.find(heading); at != std::string::npos;) {
        const std::size_t next = text.find(heading, at + 1);
        sheets.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return sheets;
}

// Runs one set of 30 sheets and then draws each seed's start again in this process, so every sheet
// is matched against the seed its title names. A Cycle takes two pages, hence 60 for the sheets
// and 60 for the key.
TEST(WorksheetCommand, AClassSetHasAStartStateAndARowForEverySeedInTheSheetsAndTheKey) {
    const std::string sheet = In("class.pdf");
    const std::string key = In("class-key.pdf");
    const LabResult run = RunWorksheet({"--random-start", "11", "--count", "30", "--command", "cycle", "--format",
                                        "pdf", "--output", sheet, "--answers", key});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Pages(sheet), 60);
    EXPECT_EQ(Pages(key), 60);
    const std::vector<std::string> sheets = SheetsOf(Poppler("pdftotext", sheet), "Korvel worksheet: ");
    const std::vector<std::string> keys = SheetsOf(Poppler("pdftotext", key), "Korvel answer key: ");
    // Both sizes must be right before the loop, which indexes the lists by seed without a check.
    ASSERT_EQ(sheets.size(), 30u);
    ASSERT_EQ(keys.size(), 30u);
    std::set<std::string> starts;
    std::set<int> rows;
    // The set starts at seed 11 and takes one seed a sheet, so its 30 sheets are seeds 11 to 40:
    // seed 11 is at index 0 and seed 40 at index 29.
    for (std::uint32_t seed = 11; seed < 41; ++seed) {
        SCOPED_TRACE(seed);
        int row = -1;
        const korvel::NetworkState start = korvel::RandomStartAndRow(korvel::NetworkState(), seed, row);
        std::string state;
        for (float w : {start.Weight1, start.Weight2, start.Weight3, start.Weight4, start.Weight5, start.Weight6,
                        start.BiasWeight3, start.BiasWeight4, start.BiasWeight5}) {
            // The nine weights are joined as they would be printed, with a space after each so
            // that neighbouring numbers cannot run together and make two different starts look
            // alike.
            state += korvel::FormatFieldNumber(w) + " ";
        }
        starts.insert(state);
        rows.insert(row);
        const std::string& page = sheets[seed - 11];
        const std::string& keyPage = keys[seed - 11];
        // The line break belongs to the title: without it, "seed 11" would also match a sheet
        // headed "seed 110".
        const std::string title = "Cycle, seed " + std::to_string(seed) + "\n";
        EXPECT_EQ(page.rfind("Korvel worksheet: " + title, 0), 0u);
        EXPECT_EQ(keyPage.rfind("Korvel answer key: " + title, 0), 0u);
        // The seed gives the whole sheet: its weights and its row.
        EXPECT_EQ(RowOf(page), row);
        EXPECT_EQ(RowOf(keyPage), row);
        EXPECT_NE(keyPage.find(korvel::FormatFieldNumber(start.Weight5)), std::string::npos);
        // The last blank comes at the end of the Cycle, so finding it shows that the key was
        // worked through to its end from this seed's start.
        EXPECT_NE(keyPage.find(BlankValues(start, korvel::NetworkCommand::Cycle).back()), std::string::npos);
    }
    // A set holds no duplicates, so 30 entries mean that no two seeds gave the same nine weights.
    EXPECT_EQ(starts.size(), 30u);
    // The seeds are fixed, so this does not vary from run to run; another first seed or a smaller
    // count might miss a row.
    EXPECT_EQ(rows.size(), 4u) << "30 sheets draw every row of the set";
}

// With "each", the rows go round in the order of the sheets: six sheets get 0, 1, 2, 3, 0, 1. With
// "2", every sheet has row 2. In both cases the choice, not the seed, settles the row.
TEST(WorksheetCommand, EachRowInTurnOrOneRowForTheWholeSet) {
    for (const char* choice : {"each", "2"}) {
        SCOPED_TRACE(choice);
        const std::string sheet = In("rows.pdf");
        const LabResult run = RunWorksheet({"--random-start", "3", "--count", "6", "--row", choice, "--command",
                                            "forward", "--format", "pdf", "--output", sheet});
        ASSERT_EQ(run.status, 0) << run.err;
        const std::vector<std::string> sheets = SheetsOf(Poppler("pdftotext", sheet), "Korvel worksheet: ");
        ASSERT_EQ(sheets.size(), 6u);
        for (std::size_t i = 0; i < sheets.size(); ++i) {
            EXPECT_EQ(RowOf(sheets[i]), std::string_view(choice) == "each" ? static_cast<int>(i % 4) : 2) << i;
        }
    }
}

// What a PDF sheet says, read back as a student would read it: the rule and
// its definitions in a box, a line for every store with its own name, and
// no value that a blank asks for anywhere else on the sheet.
TEST(WorksheetCommand, APdfSheetDefinesItsTermsNamesEveryLineAndLeaksNoAnswer) {
    // One run of the test for each pairing of a notation with its rule, and the phrases its sheet
    // must hold.
    struct Case {
        const char* notation;
        const char* rule;
        std::vector<std::string> says;  // on the first page
    };
    const Case cases[] = {
        {"listing",
         "korvel",
         {"Worked by Korvel's rule", "sigmoid(x) = 1 / (1 + e^(−x))", "DrvSigmoid(x) = sigmoid(x) × (1 − sigmoid(x))",
          "Weight = OldDelta × Momentum + delta + Weight", "ExpectedOutput"}},
        {"textbook",
         "textbook",
         {"Worked by the textbook's rule", "σ(x) = 1 / (1 + e^(−x))", "σ′(x) = σ(x) · (1 − σ(x))",
          "Δw(t) = η · δ · x + α · Δw(t−1)", "Δw₅₃(t−1) OldDelta5",
          "from your own earlier answers: a slip is marked once"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.notation);
        const std::string sheet = In("read.pdf");
        const std::string key = In("read-key.pdf");
        const LabResult run =
            RunWorksheet({"--random-start", "5", "--notation", c.notation, "--rule", c.rule, "--blank",
                          "outputs,error-terms,new-weights", "--format", "pdf", "--output", sheet, "--answers", key});
        ASSERT_EQ(run.status, 0) << run.err;
        std::string text = Poppler("pdftotext", sheet);
        std::replace(text.begin(), text.end(), '\n', ' ');  // a sentence read across its lines
        for (const std::string& words : c.says) EXPECT_NE(text.find(words), std::string::npos) << words;
        // The page as laid out: every line of the steps begins with its own name.
        const std::string layout = Poppler("pdftotext -layout", sheet);
        int row = -1;
        const korvel::NetworkState start = korvel::RandomStartAndRow(korvel::NetworkState(), 5, row);
        // Works in this process the page that the program makes for seed 5, under the same rule,
        // so that its lines can be compared with the PDF's text.
        korvel::WorksheetPage page = korvel::MakeWorksheetPage(
            start, korvel::NetworkCommand::Cycle, 5u,
            std::string_view(c.rule) == "korvel" ? korvel::StepRule::Korvel : korvel::StepRule::Textbook);
        // These choices must say the same as the --blank, --notation and --rule options given to
        // the program above; otherwise the lines marked blank here would not be the ones left
        // blank in the file.
        const korvel::WorksheetChoices choices{
            {korvel::BlankGroup::Outputs, korvel::BlankGroup::ErrorTerms, korvel::BlankGroup::NewWeights},
            false,
            *korvel::FindNotation(c.notation),
            korvel::RuleFromWord(c.rule)};
        const korvel::SheetContent content = korvel::ContentOf(page, choices);
        std::set<std::string> names;
        for (const korvel::SheetLine& line : content.lines) {
            // The squared error would give Output5 away: with the outputs, it is a blank.
            if (line.block == "Error graph") {
                EXPECT_TRUE(line.blank) << line.name;
            }
            // insert reports false for a name already in the set, so a repeated name fails on its
            // second line.
            EXPECT_TRUE(names.insert(line.name).second) << "two lines named " << line.name;
            // The line break before the name and the two spaces after it make it match only as the
            // whole first column: a name in the middle of a line, or one that merely begins a
            // longer name, does not count.
            EXPECT_NE(layout.find("\n" + line.name + "  "), std::string::npos) << line.name;
        }
        // No blank's value shows on the sheet, and its key has every one.
        const std::string keyText = Poppler("pdftotext", key);
        for (const korvel::SheetLine& line : content.lines) {
            if (!line.blank || line.value.size() < 5) continue;  // a short number shows inside others
            // The value must be missing from the whole sheet, not just from its own line, since a
            // value repeated in a later step would give the answer away.
            EXPECT_EQ(text.find(line.value), std::string::npos) << line.name << " = " << line.value;
            EXPECT_NE(keyText.find(line.value), std::string::npos) << line.name;
        }
    }
}

// A word of a PDF page as pdftotext -bbox places it, in points from the top left.
struct PlacedWord {
    // The y values grow downwards, so y0 is the top edge of the word and y1 the bottom, and y1 -
    // y0 is its height.
    double x0, y0, x1, y1;
    std::string text;
    // Two boxes overlap only if they do so both across and down. The comparisons are strict, so
    // words that merely touch are clear of each other: one from x 10 to 20 and one from 20 to 30
    // do not overlap.
    bool Overlaps(const PlacedWord& o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};

// Hands back the words in the order pdftotext lists them, and the page's width through pageWidth,
// which is 0 if the output has no page tag.
std::vector<PlacedWord> FirstPageWords(const std::string& pdf, double& pageWidth) {
    const std::string bbox = Poppler("pdftotext -f 1 -l 1 -bbox", pdf);
    std::smatch m;
    pageWidth = std::regex_search(bbox, m, std::regex(R"re(<page width="([\d.]+)")re")) ? std::stod(m[1]) : 0;
    std::vector<PlacedWord> words;
    const std::regex word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(bbox.begin(), bbox.end(), word); it != std::sregex_iterator(); ++it) {
        const std::smatch& w = *it;
        // The matches point into bbox, which ends with this function, so the numbers and the text
        // are copied out here.
        words.push_back({std::stod(w[1]), std::stod(w[2]), std::stod(w[3]), std::stod(w[4]), w[5]});
    }
    return words;
}

// The drawing stands beside the definitions box, on the right of the page,
// above the givens. Its every word is at least as large as the sheet's
// 10 pt body type (measured by the height pdftotext gives a word of the same
// font, "Name:"), names the links and nodes in the sheet's notation, and
// stands clear of the others; in the sheet and in the key, for a one-page and
// a two-page command.
TEST(WorksheetCommand, TheDrawingIsLabelledInTheSheetsNotationAtTheBodysSize) {
    struct Case {
        const char* notation;
        const char* command;
        std::vector<std::string> labels;  // each must be a word of the drawing
        std::vector<std::string> absent;  // the other notation's names, and the weights' values
    };
    // The link names come from the topology table rather than being typed here, so the labels
    // expected in the drawing follow that table.
    std::vector<std::string> symbols, shortNames;
    for (const korvel::TopologyLink& l : korvel::kLinks) {
        symbols.emplace_back(l.symbol);
        shortNames.emplace_back(l.shortName);
    }
    std::vector<std::string> textbook = symbols, listing = shortNames;
    for (const char* node : {"x₁", "x₂", "h₃", "h₄", "o"}) textbook.emplace_back(node);
    for (const char* node : {"Input1", "Input2", "Bias", "Node"}) listing.emplace_back(node);
    // The runs below set no weights and draw none, so the program works from the default state,
    // and this is the Weight1 whose value must not appear in the drawing.
    const korvel::NetworkState start;
    const std::string weight1 = korvel::FormatFieldNumber(start.Weight1);
    const Case cases[] = {
        {"textbook", "cycle", textbook, {"W1", "BW3", weight1}},
        {"listing", "cycle", listing, {"w₃₁", "h₃", weight1}},
        {"textbook", "forward", textbook, {"W5", weight1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.notation) + " " + c.command);
        const std::string sheet = In("drawn.pdf");
        const std::string key = In("drawn-key.pdf");
        const LabResult run = RunWorksheet(
            {"--notation", c.notation, "--command", c.command, "--format", "pdf", "--output", sheet, "--answers", key});
        ASSERT_EQ(run.status, 0) << run.err;
        for (const std::string& file : {sheet, key}) {
            SCOPED_TRACE(file);
            double pageWidth = 0;
            const std::vector<PlacedWord> words = FirstPageWords(file, pageWidth);
            // The title's "fi" may come back as one ligature.
            const auto first = [&](const std::string& begins, const std::string& ends) {
                const auto at = std::find_if(words.begin(), words.end(), [&](const PlacedWord& w) {
                    // The length is tested before the ending is compared: for a shorter word the
                    // unsigned subtraction would wrap round and compare would throw.
                    return w.text.rfind(begins, 0) == 0 && w.text.size() >= begins.size() + ends.size() &&
                           w.text.compare(w.text.size() - ends.size(), ends.size(), ends) == 0;
                });
                return at == words.end() ? PlacedWord{0, 0, 0, 0, ""} : *at;
            };
            const PlacedWord body = first("Name:", ""), definitions = first("De", "nitions"),
                             given = first("Given", "");
            // A word that was not found has all its edges at 0, which would put the drawing's area
            // in the wrong place, so the test stops here instead.
            ASSERT_FALSE(body.text.empty() || definitions.text.empty() || given.text.empty());
            std::vector<PlacedWord> drawing;
            for (const PlacedWord& w : words) {
                // A word belongs to the drawing if it starts in the right 45 percent of the page,
                // no higher than the definitions heading, and ends above "Given". On a page 600
                // points wide that means from x 330 on.
                if (w.x0 > 0.55 * pageWidth && w.y0 >= definitions.y0 && w.y1 <= given.y0) drawing.push_back(w);
            }
            std::set<std::string> texts;
            for (const PlacedWord& w : drawing) {
                texts.insert(w.text);
                // The small allowance is for rounding in the printed coordinates; a type size
                // really below the body's still fails.
                EXPECT_GE(w.y1 - w.y0, (body.y1 - body.y0) * 0.999) << "'" << w.text << "' is smaller than 10 pt";
            }
            // The texts are in a set, so the count is 1 however often a label is drawn.
            for (const std::string& label : c.labels) EXPECT_EQ(texts.count(label), 1u) << label;
            for (const std::string& other : c.absent) EXPECT_EQ(texts.count(other), 0u) << other;
            for (std::size_t i = 0; i < drawing.size(); ++i) {
                // Starting from i + 1 takes each pair once and never compares a word with itself.
                for (std::size_t j = i + 1; j < drawing.size(); ++j) {
                    EXPECT_FALSE(drawing[i].Overlaps(drawing[j])) << drawing[i].text << " on " << drawing[j].text;
                }
            }
        }
    }
}

// However the sheet is asked for, a Cycle and a BackProp keep to two pages a
// sheet, a Forward to one, with the drawing's large type: the either-rule key
// has the longest values, and every group blanked the tallest rows.
TEST(WorksheetCommand, EachCommandKeepsToItsPagesInEveryNotationAndChoice) {
    // Pages for one sheet. Twelve sheets are made, so a Forward file must have 12 pages and the
    // other two 24; twelve seeds also give values of different lengths to fit.
    const std::pair<const char*, int> commands[] = {{"forward", 1}, {"backprop", 2}, {"cycle", 2}};
    for (const char* notation : {"listing", "textbook"}) {
        for (const auto& [command, pages] : commands) {
            SCOPED_TRACE(std::string(notation) + " " + command);
            const std::string sheet = In("pages.pdf");
            const std::string key = In("pages-key.pdf");
            const LabResult run = RunWorksheet({"--random-start", "1", "--count", "12", "--notation", notation,
                                                "--command", command, "--rule", "either", "--blank", "all", "--format",
                                                "pdf", "--output", sheet, "--answers", key});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(Pages(sheet), 12 * pages);
            EXPECT_EQ(Pages(key), 12 * pages);
        }
    }
}

TEST(WorksheetCommand, ACommandThatRaisesGivesASheetThatStopsThereAndExitsOne) {
    const std::string sheet = In("stops.md");
    // The rate is accepted as a setting and the overflow comes only while the Cycle is worked.
    // That is why the status is 1 and both files are still written, where a mistake in the options
    // gives 2.
    const LabResult run = RunWorksheet(
        {"--set", "LearningRate=1e30", "--format", "md", "--output", sheet, "--answers", In("stops-key.md")});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "korvel-lab worksheet: sheet 1 stopped: Floating point overflow.\n");
    const std::string text = ReadWholeFile(sheet);
    EXPECT_NE(text.find("**Cycle stopped: Floating point overflow.**"), std::string::npos);
    EXPECT_NE(ReadWholeFile(In("stops-key.md")).find("not stored: Floating point overflow"), std::string::npos);
}

TEST(WorksheetCommand, AnExistingSheetIsReplacedWhole) {
    const std::string sheet = In("again.md");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the program runs.
    std::ofstream(sheet) << "an old sheet, longer than any line the new one begins with\n";
    ASSERT_EQ(RunWorksheet({"--command", "forward", "--format", "md", "--output", sheet}).status, 0);
    EXPECT_EQ(ReadWholeFile(sheet).rfind("# Korvel worksheet: Forward\n", 0), 0u);
    EXPECT_EQ(ReadWholeFile(sheet).find("an old sheet"), std::string::npos);
}

TEST(WorksheetCommand, ADashIsStandardOutputAsForTheSurveysCsv) {
    const LabResult run = RunWorksheet({"--command", "forward", "--format", "md", "--output", "-"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("# Korvel worksheet: Forward\n", 0), 0u);
    // Not a file of that name in the folder it ran in.
    EXPECT_FALSE(std::filesystem::exists(In("-")));
    // Two outputs cannot share standard output. The empty output shows that the command was
    // refused before any sheet was printed.
    const LabResult both = RunWorksheet({"--format", "md", "--output", "-", "--answers", "-"});
    EXPECT_EQ(both.status, 2);
    EXPECT_EQ(both.out, "");
}

// Sheets and key are saved both or neither: a key that cannot be written
// (here past a file size limit, as on a full disk) leaves the old sheets, not
// new sheets beside an old key.
TEST(WorksheetCommand, TheSheetsAndTheirKeyAreSavedTogether) {
    const std::string sheet = In("together.pdf");
    const std::string key = In("together-key.pdf");
    // A first run without a limit measures both files; the limit for the second run is worked out
    // from their sizes.
    ASSERT_EQ(RunWorksheet({"--format", "pdf", "--output", sheet, "--answers", key}).status, 0);
    const auto sheetSize = std::filesystem::file_size(sheet);
    const auto keySize = std::filesystem::file_size(key);
    // The key, prepared second, is the one that must not fit.
    ASSERT_GT(keySize, sheetSize) << "the key of a sheet holds more than the sheet";
    // Short, known contents take the place of both files, so a later read shows at once whether
    // either was touched.
    std::ofstream(sheet) << "old sheets\n";
    std::ofstream(key) << "old key\n";
    korvel::test::LabRunOptions limited;
    // Halfway between the two sizes: with a sheet of 30,000 bytes and a key of 40,000 the limit is
    // 35,000, so the sheet fits and the key does not.
    limited.fileSizeLimit = static_cast<long>((sheetSize + keySize) / 2);
    const LabResult run =
        korvel::test::RunLab({"worksheet", "--format", "pdf", "--output", sheet, "--answers", key}, limited);
    EXPECT_EQ(run.status, 1);
    // The message names the key, which shows that the sheet was prepared without trouble and the
    // failure came at the second file.
    EXPECT_EQ(run.err, "korvel-lab worksheet: Cannot save worksheet to '" + key + "': File too large\n");
    EXPECT_EQ(ReadWholeFile(sheet), "old sheets\n");
    EXPECT_EQ(ReadWholeFile(key), "old key\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(Scratch())) {
        // Looks for names that begin with ".kvl", and compares the list, not a count, so that a
        // failure shows which files were left.
        if (entry.path().filename().string().rfind(".kvl", 0) == 0) left.push_back(entry.path().filename());
    }
    EXPECT_EQ(left, std::vector<std::string>{}) << "no temporary file left";
}

// With --random-start, a weight given with --set is kept on every sheet and
// only the others are drawn; a note says so.
TEST(WorksheetCommand, ASetWeightIsKeptOnEverySheetOfAClassSet) {
    const std::string sheet = In("kept.md");
    const LabResult run = RunWorksheet({"--set", "Weight1=5", "--set", "Input1=1", "--random-start", "3", "--count",
                                        "2", "--format", "md", "--output", sheet});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err,
              "korvel-lab worksheet: --set Weight1 is kept on every sheet; --random-start draws the other weights\n");
    const std::string text = ReadWholeFile(sheet);
    for (const std::uint32_t seed : {3u, 4u}) {
        // Drawn from a plain default state, without the kept weight. Finding this Weight2 on the
        // sheet shows that keeping Weight1 does not shift what the seed gives the other weights.
        const korvel::NetworkState drawn = korvel::RandomStart(korvel::NetworkState(), seed);
        EXPECT_NE(text.find("| Weight2 | " + korvel::FormatFieldNumber(drawn.Weight2) + " |"), std::string::npos)
            << seed;
    }
    // Exactly two, one for each sheet. A failure prints only the start of the text.
    EXPECT_EQ(CountOf(text, "| Weight1 | 5 |"), 2u) << text.substr(0, 1500);
    // Without --random-start there is nothing to keep, and nothing to say.
    EXPECT_EQ(RunWorksheet({"--set", "Weight1=5", "--format", "md", "--output", sheet}).err, "");
}

// One wrong command line. An argument that begins with "@" stands for a file in the scratch
// folder, and message is only the part between the program's prefix and the line that points to
// the help.
struct Mistake {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

// GoogleTest finds this by the argument's type and prints the name for a failing case, where it
// would otherwise dump the struct's bytes.
void PrintTo(const Mistake& m, std::ostream* out) { *out << m.name; }

class WorksheetUsage : public ::testing::TestWithParam<Mistake> {};

TEST_P(WorksheetUsage, OneLineThenWhereTheHelpIsAndNothingWritten) {
    const Mistake& m = GetParam();
    // The cases share this file name, so one left by an earlier case would make the last check
    // fail for the wrong case.
    std::filesystem::remove(In("never.pdf"));
    std::vector<std::string> args = m.args;
    for (std::string& a : args) {
        // "@never.pdf" becomes the scratch path of never.pdf. "@./never.pdf" becomes another
        // spelling of the same file, which a plain comparison of the two strings would miss.
        if (a.rfind("@", 0) == 0) a = In(a.substr(1));
    }
    const LabResult run = RunWorksheet(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string("korvel-lab worksheet: ") + m.message + "\nTry 'korvel-lab worksheet --help'.\n");
    EXPECT_FALSE(std::filesystem::exists(In("never.pdf")));
}

// The counts 0 and 501 lie just outside the range on either side. In SeedsPastTheLast the first
// seed is the largest that 32 bits hold, so the second sheet would need 4294967296. The last
// argument names each case in the test list; GoogleTest wants these names unique, made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Worksheet, WorksheetUsage,
    ::testing::Values(
        Mistake{"NoOutput", {"--format", "pdf"}, "--output is missing: the file the sheets are written to"},
        Mistake{"NoFormat", {"--output", "@never.pdf"}, "--format is missing: pdf, html or md"},
        Mistake{
            "UnknownFormat", {"--format", "docx", "--output", "@never.pdf"}, "--format 'docx' is not pdf, html or md"},
        Mistake{"UnknownGroup",
                {"--blank", "outputs,weights", "--format", "pdf", "--output", "@never.pdf"},
                "--blank 'weights' is not a group: all, or any of net-inputs, outputs, error-terms, weight-changes, "
                "new-weights with commas between"},
        Mistake{"SameFile",
                {"--format", "pdf", "--output", "@never.pdf", "--answers", "@./never.pdf"},
                "--output and --answers name the same file: one output would write over the other"},
        Mistake{"CountWithoutSeed",
                {"--count", "3", "--format", "pdf", "--output", "@never.pdf"},
                "--count needs --random-start: a class set has a start state a sheet"},
        Mistake{"CountZero",
                {"--random-start", "1", "--count", "0", "--format", "pdf", "--output", "@never.pdf"},
                "--count '0' is not a whole number from 1 to 500"},
        Mistake{"CountAboveFiveHundred",
                {"--random-start", "1", "--count", "501", "--format", "pdf", "--output", "@never.pdf"},
                "--count '501' is not a whole number from 1 to 500"},
        Mistake{"SeedsPastTheLast",
                {"--random-start", "4294967295", "--count", "2", "--format", "pdf", "--output", "@never.pdf"},
                "--random-start with --count goes past the last seed, 4294967295"},
        Mistake{"UnknownRule",
                {"--rule", "mine", "--format", "pdf", "--output", "@never.pdf"},
                "--rule 'mine' is not korvel, textbook or either"},
        Mistake{"RowPastTheSet",
                {"--row", "4", "--format", "pdf", "--output", "@never.pdf"},
                "--row '4' is not a row of the XOR set (0 to 3), random or each"},
        Mistake{"RandomRowWithoutSeed",
                {"--row", "random", "--format", "pdf", "--output", "@never.pdf"},
                "--row random needs --random-start: the row is drawn from the sheet's generator"},
        Mistake{"BadSeed",
                {"--random-start", "-1", "--format", "pdf", "--output", "@never.pdf"},
                "--random-start '-1' is not a whole number from 0 to 4294967295"},
        Mistake{
            "NoBlankInTheCommand",
            {"--blank", "new-weights,error-terms", "--command", "forward", "--format", "md", "--output", "@never.pdf"},
            "--blank new-weights,error-terms: --command forward stores none of it, so the sheet would have no "
            "blank"},
        Mistake{"TrainIsNoSheet",
                {"--command", "train", "--format", "pdf", "--output", "@never.pdf"},
                "--command 'train' is not forward, backprop or cycle"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(WorksheetCommand, TheSameFileThroughALinkIsAUsageError) {
    const std::string target = In("linked.md");
    const std::string link = In("link-to-linked.md");
    // A link left by an earlier run would make create_symlink throw. remove takes away the link
    // itself, not the file it points to.
    std::filesystem::remove(link);
    std::ofstream(target) << "kept\n";
    std::filesystem::create_symlink(target, link);
    // The two paths differ as text and only the file system shows that they are one file, so the
    // program has to look past the names. The old contents must survive the refusal.
    const LabResult run = RunWorksheet({"--format", "md", "--output", target, "--answers", link});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(ReadWholeFile(target), "kept\n");
}

}  // namespace
