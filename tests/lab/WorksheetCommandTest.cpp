// korvel-lab worksheet as a teacher runs it: the built program, the files it
// writes read back (the PDF through pdftotext and pdfinfo), its messages and
// its exit status, for a class set and for each mistake.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine/Network.h"
#include "engine/Trace.h"
#include "tests/support/RunLab.h"
#include "text/Exercise.h"
#include "text/FieldNumber.h"
#include "text/Worksheet.h"

namespace {

using korvel::test::LabResult;
using korvel::test::ReadWholeFile;

const std::string& Scratch() { return korvel::test::LabScratch(); }

LabResult RunWorksheet(std::vector<std::string> args) {
    args.insert(args.begin(), "worksheet");
    return korvel::test::RunLab(args);
}

std::string In(const std::string& name) { return Scratch() + "/" + name; }

// What a poppler tool prints about a file.
std::string Poppler(const std::string& tool, const std::string& file) {
    const std::string command =
        tool + " '" + file + "' " + (tool.rfind("pdftotext", 0) == 0 ? "- " : "") + "2>/dev/null";
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        EXPECT_EQ(::pclose(pipe), 0) << command;
    }
    return out;
}

int Pages(const std::string& pdf) {
    const std::string info = Poppler("pdfinfo", pdf);
    const std::size_t at = info.find("Pages:");
    return at == std::string::npos ? -1 : std::stoi(info.substr(at + 6));
}

std::size_t CountOf(const std::string& text, std::string_view what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size())) ++n;
    return n;
}

// The values of the blanks of one command worked from a start, as Korvel stores them.
std::vector<std::string> BlankValues(const korvel::NetworkState& start, korvel::NetworkCommand command) {
    const korvel::WorksheetPage page = korvel::MakeWorksheetPage(start, command, std::nullopt);
    std::vector<std::string> values;
    for (const korvel::FormLine& line :
         korvel::FormLines(page.trace, {korvel::AllGroups().begin(), korvel::AllGroups().end()},
                           korvel::TraceNotation::Listing, U'.')) {
        if (line.blank) values.push_back(line.value);
    }
    return values;
}

TEST(WorksheetCommand, TheKeysValuesAreTheTracesInEveryFormatAndTheSheetHasTheBlanks) {
    korvel::NetworkState start;
    start.Input1 = 1.0f;
    start.ExpectedOutput = 1.0f;
    const std::vector<std::string> values = BlankValues(start, korvel::NetworkCommand::Cycle);
    ASSERT_FALSE(values.empty());
    for (const char* format : {"pdf", "html", "md"}) {
        SCOPED_TRACE(format);
        const std::string sheet = In(std::string("sheet.") + format);
        const std::string key = In(std::string("key.") + format);
        const LabResult run = RunWorksheet({"--set", "Input1=1", "--set", "ExpectedOutput=1", "--format", format,
                                            "--output", sheet, "--answers", key});
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.err, "");
        const bool pdf = std::string_view(format) == "pdf";
        const std::string sheetText = pdf ? Poppler("pdftotext", sheet) : ReadWholeFile(sheet);
        const std::string keyText = pdf ? Poppler("pdftotext", key) : ReadWholeFile(key);
        // A PDF's blanks are boxes; the other formats' are underscores.
        if (!pdf) {
            EXPECT_GE(CountOf(sheetText, korvel::kWorksheetBlank), values.size());
        }
        EXPECT_NE(sheetText.find("Name:"), std::string::npos);
        for (const std::string& value : values) EXPECT_NE(keyText.find(value), std::string::npos) << value;
        if (pdf) {
            EXPECT_EQ(Pages(sheet), 2);  // a Cycle takes two pages, and its key the same
            EXPECT_EQ(Pages(key), 2);
        }
    }
}

// The row, put into the sheet's record, as pdftotext reads it back.
int RowOf(const std::string& page) {
    const std::size_t at = page.find("Row ");
    return at == std::string::npos ? -1 : page[at + 4] - '0';
}

std::vector<std::string> SheetsOf(const std::string& text, const std::string& heading) {
    std::vector<std::string> sheets;
    for (std::size_t at = text.find(heading); at != std::string::npos;) {
        const std::size_t next = text.find(heading, at + 1);
        sheets.push_back(text.substr(at, next == std::string::npos ? std::string::npos : next - at));
        at = next;
    }
    return sheets;
}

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
    ASSERT_EQ(sheets.size(), 30u);
    ASSERT_EQ(keys.size(), 30u);
    std::set<std::string> starts;
    std::set<int> rows;
    for (std::uint32_t seed = 11; seed < 41; ++seed) {
        SCOPED_TRACE(seed);
        int row = -1;
        const korvel::NetworkState start = korvel::RandomStartAndRow(korvel::NetworkState(), seed, row);
        std::string state;
        for (float w : {start.Weight1, start.Weight2, start.Weight3, start.Weight4, start.Weight5, start.Weight6,
                        start.BiasWeight3, start.BiasWeight4, start.BiasWeight5}) {
            state += korvel::FormatFieldNumber(w) + " ";
        }
        starts.insert(state);
        rows.insert(row);
        const std::string& page = sheets[seed - 11];
        const std::string& keyPage = keys[seed - 11];
        const std::string title = "Cycle, seed " + std::to_string(seed) + "\n";
        EXPECT_EQ(page.rfind("Korvel worksheet: " + title, 0), 0u);
        EXPECT_EQ(keyPage.rfind("Korvel answer key: " + title, 0), 0u);
        // The seed gives the whole sheet: its weights and its row.
        EXPECT_EQ(RowOf(page), row);
        EXPECT_EQ(RowOf(keyPage), row);
        EXPECT_NE(keyPage.find(korvel::FormatFieldNumber(start.Weight5)), std::string::npos);
        EXPECT_NE(keyPage.find(BlankValues(start, korvel::NetworkCommand::Cycle).back()), std::string::npos);
    }
    EXPECT_EQ(starts.size(), 30u);
    EXPECT_EQ(rows.size(), 4u) << "30 sheets draw every row of the set";
}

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
        korvel::WorksheetPage page = korvel::MakeWorksheetPage(
            start, korvel::NetworkCommand::Cycle, 5u,
            std::string_view(c.rule) == "korvel" ? korvel::StepRule::Korvel : korvel::StepRule::Textbook);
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
            EXPECT_TRUE(names.insert(line.name).second) << "two lines named " << line.name;
            EXPECT_NE(layout.find("\n" + line.name + "  "), std::string::npos) << line.name;
        }
        // No blank's value shows on the sheet, and its key has every one.
        const std::string keyText = Poppler("pdftotext", key);
        for (const korvel::SheetLine& line : content.lines) {
            if (!line.blank || line.value.size() < 5) continue;  // a short number shows inside others
            EXPECT_EQ(text.find(line.value), std::string::npos) << line.name << " = " << line.value;
            EXPECT_NE(keyText.find(line.value), std::string::npos) << line.name;
        }
    }
}

TEST(WorksheetCommand, ACommandThatRaisesGivesASheetThatStopsThereAndExitsOne) {
    const std::string sheet = In("stops.md");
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
    ASSERT_EQ(RunWorksheet({"--format", "pdf", "--output", sheet, "--answers", key}).status, 0);
    const auto sheetSize = std::filesystem::file_size(sheet);
    const auto keySize = std::filesystem::file_size(key);
    // The key, prepared second, is the one that must not fit.
    ASSERT_GT(keySize, sheetSize) << "the key of a sheet holds more than the sheet";
    std::ofstream(sheet) << "old sheets\n";
    std::ofstream(key) << "old key\n";
    korvel::test::LabRunOptions limited;
    limited.fileSizeLimit = static_cast<long>((sheetSize + keySize) / 2);
    const LabResult run =
        korvel::test::RunLab({"worksheet", "--format", "pdf", "--output", sheet, "--answers", key}, limited);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "korvel-lab worksheet: Cannot save worksheet to '" + key + "': File too large\n");
    EXPECT_EQ(ReadWholeFile(sheet), "old sheets\n");
    EXPECT_EQ(ReadWholeFile(key), "old key\n");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(Scratch())) {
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
        const korvel::NetworkState drawn = korvel::RandomStart(korvel::NetworkState(), seed);
        EXPECT_NE(text.find("| Weight2 | " + korvel::FormatFieldNumber(drawn.Weight2) + " |"), std::string::npos)
            << seed;
    }
    EXPECT_EQ(CountOf(text, "| Weight1 | 5 |"), 2u) << text.substr(0, 1500);
    // Without --random-start there is nothing to keep, and nothing to say.
    EXPECT_EQ(RunWorksheet({"--set", "Weight1=5", "--format", "md", "--output", sheet}).err, "");
}

struct Mistake {
    const char* name;
    std::vector<std::string> args;
    const char* message;
};

void PrintTo(const Mistake& m, std::ostream* out) { *out << m.name; }

class WorksheetUsage : public ::testing::TestWithParam<Mistake> {};

TEST_P(WorksheetUsage, OneLineThenWhereTheHelpIsAndNothingWritten) {
    const Mistake& m = GetParam();
    std::filesystem::remove(In("never.pdf"));
    std::vector<std::string> args = m.args;
    for (std::string& a : args) {
        if (a.rfind("@", 0) == 0) a = In(a.substr(1));
    }
    const LabResult run = RunWorksheet(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, std::string("korvel-lab worksheet: ") + m.message + "\nTry 'korvel-lab worksheet --help'.\n");
    EXPECT_FALSE(std::filesystem::exists(In("never.pdf")));
}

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
    std::filesystem::remove(link);
    std::ofstream(target) << "kept\n";
    std::filesystem::create_symlink(target, link);
    const LabResult run = RunWorksheet({"--format", "md", "--output", target, "--answers", link});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(ReadWholeFile(target), "kept\n");
}

}  // namespace
