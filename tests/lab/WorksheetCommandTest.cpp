// korvel-lab worksheet as a teacher runs it: the built program, the files it
// writes read back (the PDF through pdftotext and pdfinfo), its messages and
// its exit status, for a class set and for each mistake.
#include <unistd.h>

#include <gtest/gtest.h>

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
    const std::string command = tool + " '" + file + "' " + (tool == "pdftotext" ? "- " : "") + "2>/dev/null";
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
std::vector<std::string> BlankValues(const korvel::NetworkState& start, std::string_view command) {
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
    const std::vector<std::string> values = BlankValues(start, "cycle");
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
        EXPECT_GE(CountOf(sheetText, korvel::kWorksheetBlank), values.size());
        EXPECT_NE(sheetText.find("Name:"), std::string::npos);
        for (const std::string& value : values) EXPECT_NE(keyText.find(value), std::string::npos) << value;
        if (pdf) {
            EXPECT_EQ(Pages(sheet), 1);
            EXPECT_EQ(Pages(key), 1);
        }
    }
}

TEST(WorksheetCommand, AClassSetHasAStartStateAndAPageForEverySeedInTheSheetsAndTheKey) {
    const std::string sheet = In("class.pdf");
    const std::string key = In("class-key.pdf");
    const LabResult run = RunWorksheet({"--random-start", "11", "--count", "30", "--command", "cycle", "--format",
                                        "pdf", "--output", sheet, "--answers", key});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(Pages(sheet), 30);
    EXPECT_EQ(Pages(key), 30);
    const std::string sheetText = Poppler("pdftotext", sheet);
    const std::string keyText = Poppler("pdftotext", key);
    std::set<std::string> starts;
    std::size_t keyAt = 0;
    for (std::uint32_t seed = 11; seed < 41; ++seed) {
        const korvel::NetworkState start = korvel::RandomStart(korvel::NetworkState(), seed);
        std::string state;
        for (float w : {start.Weight1, start.Weight2, start.Weight3, start.Weight4, start.Weight5, start.Weight6,
                        start.BiasWeight3, start.BiasWeight4, start.BiasWeight5}) {
            state += korvel::FormatFieldNumber(w) + " ";
        }
        starts.insert(state);
        const std::string title = "Cycle, seed " + std::to_string(seed) + "\n";
        EXPECT_EQ(CountOf(sheetText, "Korvel worksheet: " + title), 1u) << seed;
        // The key's pages in the sheets' order, each with that start's values.
        const std::size_t page = keyText.find("Korvel answer key: " + title, keyAt);
        ASSERT_NE(page, std::string::npos) << seed;
        keyAt = page;
        const std::size_t next = keyText.find("Korvel answer key:", page + 1);
        const std::string keyPage = keyText.substr(page, next == std::string::npos ? std::string::npos : next - page);
        EXPECT_NE(keyPage.find(korvel::FormatFieldNumber(start.Weight5)), std::string::npos) << seed;
        EXPECT_NE(keyPage.find(BlankValues(start, "cycle").back()), std::string::npos) << seed;
    }
    EXPECT_EQ(starts.size(), 30u);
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
    const std::string sheet = In("together.html");
    const std::string key = In("together-key.html");
    ASSERT_EQ(RunWorksheet({"--format", "html", "--output", sheet, "--answers", key}).status, 0);
    const auto sheetSize = std::filesystem::file_size(sheet);
    const auto keySize = std::filesystem::file_size(key);
    // The key, prepared second, is the one that must not fit.
    ASSERT_GT(keySize, sheetSize) << "the key of an html sheet holds more than the sheet";
    std::ofstream(sheet) << "old sheets\n";
    std::ofstream(key) << "old key\n";
    korvel::test::LabRunOptions limited;
    limited.fileSizeLimit = static_cast<long>((sheetSize + keySize) / 2);
    const LabResult run =
        korvel::test::RunLab({"worksheet", "--format", "html", "--output", sheet, "--answers", key}, limited);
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
        Mistake{"BadSeed",
                {"--random-start", "-1", "--format", "pdf", "--output", "@never.pdf"},
                "--random-start '-1' is not a whole number from 0 to 4294967295"},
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
