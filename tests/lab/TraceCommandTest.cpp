// korvel-lab trace as a user runs it: the built program, its output, its
// messages and its exit status, for good arguments and for each mistake.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/RowCheck.h"
#include "engine/RunOutcome.h"
#include "engine/SetSteps.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"
#include "engine/Textbook.h"
#include "tests/support/RunLab.h"
#include "text/FieldNumber.h"
#include "text/TraceText.h"
#include "text/Verdict.h"

namespace {

using Result = korvel::test::LabResult;

const std::string& Scratch() { return korvel::test::LabScratch(); }

// korvel-lab trace with the arguments; as nobody when asked (see RunLab).
// `device` is standard output instead of the scratch file when given.
Result RunTrace(std::vector<std::string> args, bool unprivileged = false, const char* device = nullptr) {
    // Callers list the options alone. A run without a command, such as --version by itself, has to
    // call RunLab directly.
    args.insert(args.begin(), "trace");
    korvel::test::LabRunOptions options;
    options.unprivileged = unprivileged;
    // Without a device the option keeps its default, and the output is collected for the caller to
    // read.
    if (device != nullptr) options.outputTo = device;
    return korvel::test::RunLab(args, options);
}

// Writes a scratch file and returns its path; the CSV training sets are made with it too. The mode
// is set after the content, because an ordinary user could not open a file of mode 0000 for
// writing, and chmod, unlike file creation, is not narrowed by the umask.
std::string Kvl(const std::string& name, const std::string& content, mode_t mode = 0644) {
    const std::string path = Scratch() + "/" + name;
    std::ofstream(path) << content;
    ::chmod(path.c_str(), mode);
    return path;
}

// Text without a newline comes back whole, since find then gives npos and substr stops at the end.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// Counts newline characters, so a last line that is not ended does not count: "a\nb" gives 1. A
// check for one line therefore also checks that the message ends with a newline.
int Lines(const std::string& text) {
    int n = 0;
    for (char c : text) n += c == '\n';
    return n;
}

// An empty outContains is found at position 0 of any text, so leaving it empty switches that check
// off.
struct Good {
    const char* name;
    std::vector<std::string> args;
    std::string outStartsWith;
    std::string outContains;
    int lines;  // of stdout; 0: not checked
};

class GoodArguments : public ::testing::TestWithParam<Good> {};

// CTest names the cases by this, so each can be rerun by name.
void PrintTo(const Good& c, std::ostream* out) { *out << c.name; }

TEST_P(GoodArguments, RunAndPrint) {
    const Good& g = GetParam();
    const Result r = RunTrace(g.args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Cuts the output to the length of the expected start, so a failure shows the two texts side
    // by side. Output that is too short fails as well.
    EXPECT_EQ(r.out.substr(0, g.outStartsWith.size()), g.outStartsWith) << r.out;
    EXPECT_NE(r.out.find(g.outContains), std::string::npos) << r.out;
    if (g.lines > 0) {
        EXPECT_EQ(Lines(r.out), g.lines) << r.out;
    }
}

// The seven columns of the listing notation. The textbook notation adds three more after them,
// which a later test spells out.
const std::string kHeader = "command,repeat,index,name,formula,value,field_text\n";

// Forward has six steps, so its CSV is 7 lines with the header. Two BackProps of 33 steps give 66
// JSON lines, plus one for each bracket. With Input1=1 and Weight1=-5 the sum falls by 5, from
// 0.23 to -4.77. In the last case the file's Weight1 gives 1 × 0.5 and its Bias3 adds 0.25, which
// makes 0.75. That file is written while the table is built, before the tests run.
INSTANTIATE_TEST_SUITE_P(
    Trace, GoodArguments,
    ::testing::Values(
        Good{"Help", {"--help"}, "Usage: korvel-lab trace [OPTION]...\n", "--set <NAME=VALUE>", 0},
        Good{"HelpNamesTheTrainingOptions", {"--help"}, "Usage: ", "--patterns <NAME|FILE.csv>", 0},
        Good{"HelpNamesTheSeed", {"--help"}, "Usage: ", "--seed <S>", 0},
        Good{"HelpNamesTheNotation", {"--help"}, "Usage: ", "--notation <listing|textbook>", 0},
        Good{"TextbookNotation",
             {"--notation", "textbook"},
             "Cycle, run 1\n\nIn a textbook's symbols",
             "         δ₅ (OutError)   = σ′(net₅) (DrvSigmoid(net)) × (t − o)\n",
             0},
        Good{"ListingNotationIsTheDefault",
             {"--notation", "listing", "--command", "forward", "--format", "csv"},
             kHeader + "forward,1,1,sum,Input1 × Weight1 + Input2 × Weight2 + BiasInput × BiasWeight3,0.23,0.23\n",
             "",
             7},
        Good{"Version", {"--version"}, "korvel-lab 1.", "", 1}, Good{"ShortVersion", {"-v"}, "korvel-lab 1.", "", 1},
        Good{"ValueAfterEquals", {"--command=forward", "--format=csv"}, kHeader + "forward,1,1,sum,", "", 7},
        Good{"DefaultIsOneCycleAsText", {}, "Cycle, run 1\n\nNode 3   net input = Input1 × Weight1", "GraphPoint", 0},
        Good{"ForwardAsCsv",
             {"--command", "forward", "--format", "csv"},
             kHeader + "forward,1,1,sum,Input1 × Weight1 + Input2 × Weight2 + BiasInput × BiasWeight3,0.23,0.23\n",
             "forward,1,2,Output3,sigmoid(sum),",
             7},
        Good{"SetValuesByName",
             {"--command", "forward", "--format", "csv", "--set", "Input1=1", "--set", "Weight1=-0.5e1"},
             kHeader + "forward,1,1,sum,Input1 × Weight1 + Input2 × Weight2 + BiasInput × BiasWeight3,-4.77,-4.77\n",
             "",
             7},
        Good{"RepeatedBackPropAsJson",
             {"--command", "backprop", "--repeat", "2", "--format", "json"},
             "[\n  {\"command\": \"backprop\", \"repeat\": 1, \"index\": 1, \"name\": \"net\"",
             "{\"command\": \"backprop\", \"repeat\": 2, \"index\": 33, \"name\": \"OldDeltaBW4\"",
             2 + 66},
        Good{"MarkdownWorksheet",
             {"--command", "forward", "--format", "markdown"},
             "## Forward, run 1\n\n### Node 3\n",
             "| Output3 | sigmoid(sum) |",
             0},
        Good{"ConfigurationThenSet",
             {"--config", Kvl("good.kvl", "Weight1=0.5\nBias3=0.25\n"), "--set", "Input1=1", "--command", "forward",
              "--format", "csv"},
             kHeader + "forward,1,1,sum,Input1 × Weight1 + Input2 × Weight2 + BiasInput × BiasWeight3,0.75,0.75\n",
             "",
             7}),
    [](const auto& info) { return std::string(info.param.name); });

// A rate of 1e30 is a valid number, so the arguments are accepted and the failure comes from the
// arithmetic. That is why the status is 1 and not the 2 of a usage error.
TEST(TraceCommand, FailingCommandPrintsTheTraceUpToTheStoreThenTheError) {
    const Result r = RunTrace({"--set", "LearningRate=1e30", "--format", "csv"});
    EXPECT_EQ(r.status, 1);
    // Said by the command, as every message of korvel-lab trace is.
    EXPECT_EQ(r.err, "korvel-lab trace: Floating point overflow.\n");
    // The last row is the store that raised, without a value.
    const std::string last = r.out.substr(r.out.rfind('\n', r.out.size() - 2) + 1);
    // The search backwards starts at size - 2, just before the closing newline, and so finds the
    // newline that ends the line before. The two commas at the end of the row are the empty value
    // and the empty field_text.
    EXPECT_EQ(last, "cycle,1,29,delta,LearningRate × ErrorTop × BiasInput,,\n");
    // The run stops at the first failing repeat.
    const Result repeated = RunTrace({"--set", "LearningRate=1e30", "--repeat", "3", "--format", "csv"});
    EXPECT_EQ(repeated.status, 1);
    // No row of a second run may appear, although three were asked for.
    EXPECT_EQ(repeated.out.find("\ncycle,2,"), std::string::npos);
}

// Output that does not reach its reader is no success: a worksheet cut short
// on a full disk is reported, with the status of a failed run.
TEST(TraceCommand, OutputThatCannotBeWrittenIsReported) {
    if (::access("/dev/full", W_OK) != 0) GTEST_SKIP() << "needs /dev/full, a device that refuses every write";
    // A short trace may sit in a buffer until the end of the program, where the device's refusal
    // first shows. A check made after the single writes but not after the last flush would miss
    // it.
    for (const char* format : {"text", "csv", "json", "markdown"}) {
        const Result r = RunTrace({"--format", format}, false, "/dev/full");
        EXPECT_EQ(r.status, 1) << format;
        // The words after the colon are the system's own text for ENOSPC, the error /dev/full
        // gives to each write.
        EXPECT_EQ(r.err, "korvel-lab trace: cannot write the trace: No space left on device\n") << format;
    }
}

// With its standard output closed, the program keeps descriptor 1 for
// itself (on /dev/null), so no file it opens takes the number and gets the
// trace, and it says plainly that the trace has nowhere to go.
TEST(TraceCommand, AClosedStandardOutputIsSaidSo) {
    korvel::test::LabRunOptions closed;
    closed.closeOutput = true;
    // The first element names its type so that the list is deduced as one of string vectors; the
    // others can then be plain braces.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"trace"}, {"trace", "--format", "json"}, {"trace", "--help"}, {"--version"}}) {
        const Result r = korvel::test::RunLab(args, closed);
        // Help and version text are output like a trace, so they fail in the same way when there
        // is nowhere to print them.
        EXPECT_EQ(r.status, 1) << args.back();
        // With --version there is no command to speak, so the message carries the program's name
        // alone.
        const std::string speaker = args[0] == "trace" ? "korvel-lab trace" : "korvel-lab";
        EXPECT_EQ(r.err, speaker + ": standard output is closed\n") << args.back();
    }
}

// What a message shows of the arguments reaches the terminal quoted: no
// escape sequence of a --set value or a file name gets through.
TEST(TraceCommand, MessagesQuoteWhatTheyShowOfTheArguments) {
    // ESC ] 0 ; up to BEL is the sequence by which a terminal's window title is set, so a message
    // that let it through would change the title of the reader's terminal.
    const std::string escape = "\x1b]0;owned\x07";
    // A hex escape in a C++ literal takes in as many hex digits as follow. "\x9b" is therefore cut
    // off from "2J" by joining two strings: written together, the 2 would be read as part of the
    // escape.
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--set", escape}, "--set '\\x1B]0;owned\\x07' is not NAME=VALUE"},
        {{"--set", "Weight1=" + escape}, "--set Weight1: '\\x1B]0;owned\\x07' is not a valid floating point value"},
        {{"--format", escape}, "--format '\\x1B]0;owned\\x07' is not text, markdown, csv or json"},
        {{"--config", Scratch() + "/" + escape}, "Cannot open configuration '" + Scratch() + "/\\x1B]0;owned\\x07'"},
        {{"--command", "train", "--patterns", Scratch() + "/" + escape},
         "Cannot open training set '" + Scratch() + "/\\x1B]0;owned\\x07'"},
        {{"--\x1b[2J"}, "Unknown option '\\x1B[2J'."},
        // Bytes that are no UTF-8: a lone 0x9B is the 8-bit CSI of a terminal
        // that does not read UTF-8, and a cut character or an overlong form
        // is no text either. Well-formed characters stay as they are.
        {{"--set", std::string("Weight1=\x9b") + "2J\xff\xe2\x82"},
         "--set Weight1: '\\x9B2J\\xFF\\xE2\\x82' is not a valid"},
        {{"--format", "\xc0\xbb\xed\xa0\x80"}, "--format '\\xC0\\xBB\\xED\\xA0\\x80' is not text"},
        {{"--format", "δé€😀"}, "--format 'δé€😀' is not text"},
    };
    // Among the bytes that are no UTF-8, C0 BB is an overlong form of ';', ED A0 80 encodes a
    // surrogate, and E2 82 is the euro sign without its last byte. Each such byte is shown by
    // itself as \x and two digits.
    for (const auto& c : cases) {
        const Result r = RunTrace(c.args);
        EXPECT_EQ(r.status, 2) << c.message;
        // Only the start is compared, because more can follow the quoted part, such as the rest of
        // the sentence or the line about --help.
        EXPECT_TRUE(r.err.starts_with("korvel-lab trace: " + c.message)) << r.err;
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
        // This looks for the bare byte, which can also be part of a well-formed character: U+00DB
        // is C3 9B in UTF-8. None of the characters that pass through unchanged in the table holds
        // it, and a new row must keep to that.
        EXPECT_EQ(r.err.find('\x9b'), std::string::npos) << r.err;
    }
}

// The message stands between the "korvel-lab trace: " prefix and the line about --help, both of
// which the test adds.
struct Bad {
    const char* name;
    std::vector<std::string> args;
    std::string message;  // the first line of stderr
};

class UsageErrors : public ::testing::TestWithParam<Bad> {};

void PrintTo(const Bad& c, std::ostream* out) { *out << c.name; }

TEST_P(UsageErrors, OneClearLineThenWhereTheHelpIs) {
    const Bad& b = GetParam();
    const Result r = RunTrace(b.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.out, "");
    // Compares the whole of standard error, so an extra warning or a second message fails the test
    // too.
    EXPECT_EQ(r.err, "korvel-lab trace: " + b.message + "\nTry 'korvel-lab trace --help'.\n");
}

// Several cases sit just past a limit. 4294967295 is the largest 32-bit unsigned number, and the
// seed tried is one more. The largest single is about 3.4028e38, so -3.5e38 is barely outside and
// 1e39 well outside. Names are matched with their case, so 'Textbook' is refused. Bias3 is a key
// of the configuration file, accepted there in the table of good arguments, but it is not a name
// for --set.
INSTANTIATE_TEST_SUITE_P(
    Trace, UsageErrors,
    ::testing::Values(
        Bad{"UnknownOption", {"--colour"}, "Unknown option 'colour'."},
        Bad{"MissingValue", {"--config"}, "Missing value after '--config'."},
        Bad{"Positional", {"cycle"}, "unexpected argument 'cycle'"},
        Bad{"AfterTheEndOfOptions", {"--", "--help"}, "unexpected argument '--help'"},
        Bad{"ValueAfterAFlag", {"--help=yes"}, "Unexpected value after '--help'."},
        Bad{"UnknownShortOption", {"-x"}, "Unknown option 'x'."},
        Bad{"UnknownCommand",
            {"--command", "fit"},
            "--command 'fit' is not forward, backprop, cycle, next-row, epoch or train"},
        Bad{"PatternsWithoutASet", {"--patterns", "and"}, "--patterns is only for --command next-row, epoch or train"},
        Bad{"SeedForARowWalk", {"--command", "epoch", "--seed", "2"}, "--seed is only for --command train"},
        Bad{"SeedWithoutTrain", {"--command", "forward", "--seed", "2"}, "--seed is only for --command train"},
        Bad{"SeedNegative",
            {"--command", "train", "--seed", "-1"},
            "--seed '-1' is not a whole number from 0 to 4294967295"},
        Bad{"SeedBeyond32Bits",
            {"--command", "train", "--seed", "4294967296"},
            "--seed '4294967296' is not a whole number from 0 to 4294967295"},
        Bad{"UnknownFormat", {"--format", "xml"}, "--format 'xml' is not text, markdown, csv or json"},
        Bad{"UnknownNotation", {"--notation", "Textbook"}, "--notation 'Textbook' is not listing or textbook"},
        Bad{"RepeatZero", {"--repeat", "0"}, "--repeat '0' is not a whole number from 1 to 100000"},
        Bad{"RepeatText", {"--repeat", "two"}, "--repeat 'two' is not a whole number from 1 to 100000"},
        Bad{"SetWithoutEquals", {"--set", "Weight1"}, "--set 'Weight1' is not NAME=VALUE"},
        Bad{"SetUnknownName",
            {"--set", "Wieght1=1"},
            "--set: 'Wieght1' is not a value of the network (for example Weight1, Input2, "
            "ExpectedOutput, LearningRate, OldDelta5)"},
        Bad{"SetNameIsAFileKey",
            {"--set", "Bias3=1"},
            "--set: 'Bias3' is not a value of the network (for example Weight1, Input2, "
            "ExpectedOutput, LearningRate, OldDelta5)"},
        Bad{"SetInfinity", {"--set", "Weight1=inf"}, "--set Weight1: 'inf' is not a valid floating point value"},
        Bad{"SetNotANumber", {"--set", "Weight1=nan"}, "--set Weight1: 'nan' is not a valid floating point value"},
        Bad{"SetHex", {"--set", "Weight1=0x10"}, "--set Weight1: '0x10' is not a valid floating point value"},
        Bad{"SetCommaSeparator", {"--set", "Weight1=1,5"}, "--set Weight1: '1,5' is not a valid floating point value"},
        Bad{"SetEmpty", {"--set", "Weight1="}, "--set Weight1: '' is not a valid floating point value"},
        Bad{"SetBeyondSingle", {"--set", "Weight1=1e39"}, "--set Weight1: '1e39' is beyond the range of a single"},
        Bad{"SetBeyondSingleNegative",
            {"--set", "Input2=-3.5e38"},
            "--set Input2: '-3.5e38' is beyond the range of a single"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------- train

class Unheard final : public korvel::TrainingListener {
public:
    // The reports are dropped because the traces hold what these tests compare.
    void Report(const korvel::TrainingReport&) override {}
    void Finished() override {}
};

// What the trainer's button does from the start values once its generator is
// seeded: `repeats` runs on one generator, each traced, printed as CSV.
std::string DirectTrainCsv(std::span<const korvel::XorPattern> rows, std::string_view caption, std::uint32_t seed,
                           int repeats) {
    // The record and the generator are made once, outside the loop, and the seed is set once. Each
    // run so continues from the weights and the random state of the one before, as --repeat is
    // expected to do; a fresh start per run would print the same trace each time.
    korvel::NetworkState net;
    korvel::Random random;
    random.Seed(seed);
    Unheard unheard;
    // Sized in full before the loop because the commands keep pointers to its elements. Growing it
    // with push_back could move the traces and leave the earlier pointers dangling.
    std::vector<korvel::Trace> traces(static_cast<std::size_t>(repeats));
    std::vector<korvel::TracedCommand> commands;
    for (int run = 1; run <= repeats; ++run) {
        korvel::Trace& trace = traces[static_cast<std::size_t>(run - 1)];
        korvel::TrainRows(net, random, unheard, rows, trace);
        commands.push_back({korvel::NetworkCommand::Train, run, &trace, caption});
    }
    return korvel::TraceCsv(commands);
}

TEST(TraceCommand, TrainTracesTheLastSampleOfTheButtonsRun) {
    const korvel::TruthTable& andTable = *korvel::FindTruthTable("and");
    // The same rows as in the CSV text below. Their values, such as 0.5, 0.25 and 0.75, are exact
    // in binary, so the literals and the parsed text give the same floats.
    const std::vector<korvel::XorPattern> mine = {{0.5f, 0.25f, 1.0f}, {1.0f, 1.0f, 0.0f}, {0.0f, 0.75f, 0.5f}};
    const std::string csv = Kvl("rows.csv", "Input1,Input2,ExpectedOutput\n0.5,0.25,1\n1,1,0\n0,0.75,0.5\n");
    // The expected CSV is computed while this table is built, by training in this process with the
    // same rows, seed and number of runs as the arguments ask for.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string expected;
    } cases[] = {
        {"xor, seed 1 by default", {}, DirectTrainCsv(korvel::XorPatterns, "XOR", 1, 1)},
        {"and, seed 5", {"--patterns", "and", "--seed", "5"}, DirectTrainCsv(andTable.rows, "AND", 5, 1)},
        {"a file's rows, two runs on one generator",
         {"--patterns", csv, "--seed", "0", "--repeat", "2"},
         DirectTrainCsv(mine, "Custom", 0, 2)},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--command", "train", "--format", "csv"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = RunTrace(args);
        EXPECT_EQ(r.status, 0) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, c.expected) << c.name;
    }
    // Leaving --patterns out must mean xor, so the two outputs are compared in full.
    EXPECT_EQ(RunTrace({"--command", "train", "--patterns", "xor"}).out, RunTrace({"--command", "train"}).out);
    // Shows that the seed reaches the generator: if it were ignored, both runs would use the
    // default and print the same.
    EXPECT_NE(RunTrace({"--command", "train", "--seed", "2"}).out, RunTrace({"--command", "train"}).out);
    // The text names the set as its button does.
    EXPECT_EQ(FirstLine(RunTrace({"--command", "train", "--patterns", "nor"}).out), "Train NOR, last sample, run 1");
    // A set read from a file has no name of its own and is captioned Custom, not by its path.
    EXPECT_EQ(FirstLine(RunTrace({"--command", "train", "--patterns", csv}).out), "Train Custom, last sample, run 1");
}

// The walks through a set, traced by the engine itself: Next Row's repeats go
// on through the rows, wrapping after the last; an epoch is every row once.
TEST(TraceCommand, NextRowAndEpochTraceTheEnginesWalkThroughTheSet) {
    const korvel::TruthTable& andTable = *korvel::FindTruthTable("and");
    std::vector<korvel::Trace> traces(5);
    std::vector<korvel::TracedCommand> commands;
    korvel::NetworkState net;
    // NextRow returns the row to use next, and the loop hands it back in. The position lives here
    // and not in the network record.
    std::size_t row = 0;
    // A truth table of two inputs has four rows, so the fifth run is the one that must wrap: it
    // trains on rows 0, 1, 2, 3 and then 0 again.
    for (int run = 1; run <= 5; ++run) {
        row = korvel::NextRow(
            net, andTable.rows, row, [](int) {}, traces[run - 1]);
        commands.push_back({korvel::NetworkCommand::NextRow, run, &traces[run - 1], "AND"});
    }
    const Result walked = RunTrace({"--command", "next-row", "--patterns", "and", "--repeat", "5", "--format", "csv"});
    EXPECT_EQ(walked.status, 0) << walked.err;
    EXPECT_EQ(walked.out, korvel::TraceCsv(commands));

    korvel::NetworkState epochNet;
    korvel::Trace epochTrace;
    // The rows of the whole set go into a single trace, which is then printed as one command with
    // repeat 1. The program is run without --patterns, so this also holds the default set to XOR.
    korvel::OneEpoch(
        epochNet, korvel::XorPatterns, [](int) {}, epochTrace);
    const Result epoch = RunTrace({"--command", "epoch", "--format", "csv"});
    EXPECT_EQ(epoch.status, 0) << epoch.err;
    EXPECT_EQ(epoch.out, korvel::TraceCsv({{korvel::NetworkCommand::Epoch, 1, &epochTrace, "XOR"}}));

    EXPECT_EQ(FirstLine(RunTrace({"--command", "next-row", "--patterns", "and"}).out), "Next Row of AND, run 1");
    EXPECT_EQ(FirstLine(RunTrace({"--command", "epoch"}).out), "One Epoch of XOR, run 1");
}

// A training set that cannot be had is reported with its own message alone,
// naming the line of a bad file, and nothing runs.
TEST(TraceCommand, TrainingSetThatCannotBeRead) {
    const std::string bad = Kvl("bad.csv", "Input1,Input2,ExpectedOutput\n0,0,0\n1,0,nan\n");
    // What a message quotes of a file reaches the terminal as text: no
    // control character of the file's (an escape sequence, a NUL that would
    // end the message there) and no line of any length.
    const std::string escapes = Kvl("escapes.csv", "\x1b]0;hi\x07Input1,Input2,ExpectedOutput\n");
    // The length has to be given, because a string made from a plain literal would end at the NUL.
    // It is 29 characters for the header with its newline, 4 for "1,0,", the NUL and the last
    // newline: 35.
    const std::string nul = Kvl("nul.csv", std::string("Input1,Input2,ExpectedOutput\n1,0,\0\n", 35));
    // The message is expected to show the first 40 of these 5000 characters and then three dots.
    const std::string longHeader = Kvl("long.csv", std::string(5000, 'x') + "\n");
    const struct {
        std::string patterns;
        std::string message;
    } cases[] = {
        {bad, bad + ":3: ExpectedOutput: 'nan' is not a valid floating point value"},
        {"andd", "'andd' is neither a training set (xor, and, or, nand, nor, xnor) nor a file"},
        {Scratch() + "/none.csv", "Cannot open training set '" + Scratch() + "/none.csv': No such file or directory"},
        {escapes, escapes + ":1: the header is '\\x1B]0;hi\\x07Input1,Input2,ExpectedOutput', not "
                            "Input1,Input2,ExpectedOutput"},
        {nul, nul + ":2: ExpectedOutput: '\\x00' is not a valid floating point value"},
        {longHeader,
         longHeader + ":1: the header is '" + std::string(40, 'x') + "...', not Input1,Input2,ExpectedOutput"},
    };
    for (const auto& c : cases) {
        const Result r = RunTrace({"--command", "train", "--patterns", c.patterns});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_EQ(r.out, "");
        // The comparison is exact, so it also shows that no line about --help follows, unlike
        // after a mistake in the options themselves. The status is 2 in both cases.
        EXPECT_EQ(r.err, "korvel-lab trace: " + c.message + "\n");
    }
}

// A configuration that cannot be read is reported with the loader's message
// alone, and nothing runs.
TEST(TraceCommand, ConfigurationThatCannotBeRead) {
    // One case runs unprivileged because root can read a file whatever its mode; as root the 0000
    // file would open and the test would fail.
    struct Case {
        const char* name;
        std::string path;
        bool unprivileged;
        std::string messageStart;
    };
    // The folder is a case of its own because Linux lets a directory be opened for reading and
    // refuses only the read that follows. The loader must still report it as a configuration that
    // cannot be opened.
    const Case cases[] = {
        {"missing", Scratch() + "/missing.kvl", false, "korvel-lab trace: Cannot open configuration '"},
        {"a folder", Scratch(), false, "korvel-lab trace: Cannot open configuration '"},
        {"no read permission", Kvl("secret.kvl", "Weight1=0.5\n", 0000), true,
         "korvel-lab trace: Cannot open configuration '"},
    };
    for (const Case& c : cases) {
        const Result r = RunTrace({"--config", c.path}, c.unprivileged);
        EXPECT_EQ(r.status, 2) << c.name << ": " << r.err;
        EXPECT_EQ(r.out, "") << c.name;
        // The path and the system's reason come after this start and differ from case to case, so
        // they are left out of the comparison.
        EXPECT_EQ(r.err.substr(0, c.messageStart.size()), c.messageStart) << c.name << ": " << r.err;
        // Exactly one ended line: the loader's message, with no hint about --help after it.
        EXPECT_EQ(Lines(r.err), 1) << c.name << ": " << r.err;
    }
}

}  // namespace

namespace {

// Several runs print, in every format, what the renderer makes of all of them
// at once: the program writes run by run, and the joins must not show. The
// third run of the raising case stops the command, so its partial trace ends
// the output.
TEST(TraceCommand, SeveralRunsPrintWhatTheRendererMakesOfThemAll) {
    using Renderer = std::string (*)(const std::vector<korvel::TracedCommand>&);
    // Pairs each --format word with the renderer that must give the same text for the whole list
    // of runs.
    const struct {
        const char* format;
        Renderer render;
    } formats[] = {{"text", korvel::TraceText},
                   {"markdown", korvel::TraceMarkdown},
                   {"csv", korvel::TraceCsv},
                   {"json", korvel::TraceJson}};
    const struct {
        const char* name;
        float learningRate;
        int status;
    } starts[] = {{"three cycles", 0.1f, 0}, {"raising on the first", 1e30f, 1}};
    // The renderers also run in this process here, so the separator is fixed to the point that the
    // program's output shows. Otherwise the same numbers could be written differently on the two
    // sides.
    korvel::SetDecimalSeparator(U'.');
    for (const korvel::TraceNotation notation : {korvel::TraceNotation::Listing, korvel::TraceNotation::Textbook}) {
        const std::string notationName(korvel::NotationName(notation));
        for (const auto& s : starts) {
            // One record serves the three cycles, so each begins from the weights the last one
            // left, as the program's repeats do.
            korvel::NetworkState net;
            net.LearningRate = s.learningRate;
            std::vector<korvel::Trace> traces(3);
            std::vector<korvel::TracedCommand> commands;
            for (int run = 1; run <= 3; ++run) {
                korvel::Trace& trace = traces[static_cast<std::size_t>(run - 1)];
                // Added before the cycle runs, with a pointer to a trace that is still empty. When
                // the cycle throws, the steps recorded so far are already in the list and get
                // rendered.
                commands.push_back({korvel::NetworkCommand::Cycle, run, &trace, "XOR", notation});
                try {
                    korvel::Cycle(
                        net, [](int) {}, trace);
                } catch (const korvel::Error&) {
                    // The program stops at the first run that fails, so later runs must not be
                    // added to the list either.
                    break;
                }
            }
            for (const auto& f : formats) {
                SCOPED_TRACE(std::string(s.name) + ", " + f.format + ", " + notationName);
                // Comparing floats with == is exact here, because the value was set from the same
                // literal 0.1f in the table above.
                const Result r = RunTrace({"--set", s.learningRate == 0.1f ? "LearningRate=0.1" : "LearningRate=1e30",
                                           "--repeat", "3", "--format", f.format, "--notation", notationName});
                EXPECT_EQ(r.status, s.status) << r.err;
                EXPECT_EQ(r.out, f.render(commands));
            }
        }
    }
}

// The cells of one CSV line, quotes undone.
std::vector<std::string> CsvCells(const std::string& line) {
    // Starts with one cell, so an empty line gives one empty cell and "a,,b" gives three. A line
    // is taken as a full record, so a cell must not contain a line break.
    std::vector<std::string> cells(1);
    bool quoted = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        // Inside quotes, a doubled quote stands for one quote character, and the second is
        // skipped. This test has to come before the one for a single quote, which would end the
        // quoted part. For example "a ""b"",c",1 gives the two cells a "b",c and 1.
        if (quoted && c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
            cells.back() += '"';
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            cells.emplace_back();
        } else {
            cells.back() += c;
        }
    }
    return cells;
}

// The textbook's value stands in CSV and JSON exactly on the rows where the
// textbook's rule stores another number than Korvel's, and nowhere else.
TEST(TraceCommand, TextbookValueExactlyWhereTheRulesStoreDifferentValues) {
    // The arguments and the function describe the same run twice, once for the program and once
    // for the engine. A value changed in one has to be changed in the other.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::function<void(korvel::NetworkState&, korvel::Trace&)> run;  // the last run, in process
        std::vector<std::string> differing;  // "index name", or empty: as TextbookValues says
    };
    // The traced function is given a callback that does nothing, since the trace alone is wanted
    // here.
    const auto cycle = [](korvel::NetworkState& n, korvel::Trace& t) {
        korvel::Cycle(
            n, [](int) {}, t);
    };
    const Case cases[] = {
        {"a cycle from the start values",
         {},
         cycle,
         {"7 SquaredError", "22 ErrorTop", "29 delta", "30 BiasWeight3", "31 OldDeltaBW3", "33 ErrorBot", "40 delta",
          "41 BiasWeight4", "42 OldDeltaBW4"}},
        {"the second of two BackProps, with momentum",
         {"--command", "backprop", "--repeat", "2", "--set", "Input1=1", "--set", "ExpectedOutput=1"},
         [](korvel::NetworkState& n, korvel::Trace& t) {
             n.Input1 = 1.0f;
             n.ExpectedOutput = 1.0f;
             // The first BackProp runs without a trace because only the second is compared. It
             // still has to run, as it leaves the old deltas from which the second takes its
             // momentum.
             korvel::BackProp(n);
             korvel::BackProp(n, t);
         },
         {}},
        {"a BackProp with a weight typed in after Forward",
         {"--command", "backprop", "--set", "Output5=0.5", "--set", "ExpectedOutput=1"},
         [](korvel::NetworkState& n, korvel::Trace& t) {
             n.Output5 = 0.5f;
             n.ExpectedOutput = 1.0f;
             korvel::BackProp(n, t);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        korvel::NetworkState net;
        korvel::Trace trace;
        c.run(net, trace);
        const std::vector<std::optional<float>> textbook = korvel::TextbookValues(trace);
        std::vector<std::string> expected = c.differing;
        std::vector<std::string> expectedValues;
        // Entry i of the textbook's values belongs to entry i of the trace, and the printed index
        // is i + 1.
        for (std::size_t i = 0; i < textbook.size(); ++i) {
            const korvel::TraceEntry& e = trace.Entries()[i];
            // Skips a step for which the textbook gives no value, and one where both rules store
            // the same number.
            if (!textbook[i] || *textbook[i] == e.value) continue;
            // Steps are collected only when the case lists none itself. In the first case the list
            // written by hand stays as it is, and the program's output is held against that.
            if (c.differing.empty()) expected.push_back(std::to_string(i + 1) + " " + std::string(e.step->name));
            char text[32];
            // Nine significant digits tell any two different singles apart, so equal texts mean
            // equal values.
            std::snprintf(text, sizeof text, "%.9g", *textbook[i]);
            expectedValues.push_back(text);
        }
        // Without a single difference the comparisons below would pass on empty lists and show
        // nothing.
        ASSERT_FALSE(expected.empty());

        std::vector<std::string> args = c.args;
        // The format must stay last: the JSON part further down changes args.back() to switch from
        // csv to json.
        for (const char* a : {"--notation", "textbook", "--format", "csv"}) args.emplace_back(a);
        const Result csv = RunTrace(args);
        ASSERT_EQ(csv.status, 0) << csv.err;
        std::istringstream lines(csv.out);
        std::string line;
        std::getline(lines, line);
        EXPECT_EQ(line, "command,repeat,index,name,formula,value,field_text,symbol,textbook_value,textbook_error");
        std::vector<std::string> found;
        std::vector<std::string> foundValues;
        // Finds the number of repeats by its position, so a case that repeats must give
        // "--repeat", "2" as its third and fourth arguments. In the third case that place holds
        // "Output5=0.5", which leaves the last run at 1.
        const std::string lastRun = c.args.size() >= 4 && c.args[3] == "2" ? "2" : "1";
        while (std::getline(lines, line)) {
            const std::vector<std::string> cells = CsvCells(line);
            ASSERT_EQ(cells.size(), 10u) << line;
            // Cell 1 is the repeat and cell 8 the textbook_value. Earlier runs are skipped because
            // the engine's trace holds the last run alone.
            if (cells[1] != lastRun || cells[8].empty()) continue;
            found.push_back(cells[2] + " " + cells[3]);
            char text[32];
            std::snprintf(text, sizeof text, "%.9g", std::stof(cells[8]));  // the shortest text reads back the same
            foundValues.push_back(text);
        }
        EXPECT_EQ(found, expected);
        EXPECT_EQ(foundValues, expectedValues);

        // Replaces the "csv" at the end, so the same run is printed as JSON and must name the same
        // steps.
        args.back() = "json";
        const Result json = RunTrace(args);
        ASSERT_EQ(json.status, 0) << json.err;
        std::istringstream items(json.out);
        found.clear();
        int rows = 0;
        while (std::getline(items, line)) {
            // Each row of the trace is one line that starts an object with "command"; the lines
            // with the array's brackets are passed over.
            if (line.find("{\"command\"") == std::string::npos) continue;
            // Counted before the filter on the run, because the total is compared with the CSV
            // rows of all repeats.
            ++rows;
            ASSERT_NE(line.find("\"symbol\": \""), std::string::npos) << line;
            if (line.find("\"repeat\": " + lastRun + ",") == std::string::npos) continue;
            const std::size_t at = line.find("\"textbook_value\": ");
            // The key must be present in each row of the last run; a step without a different
            // value says null instead of leaving the key out.
            ASSERT_NE(at, std::string::npos) << line;
            // 18 is the length of the key with its quotes, the colon and the space, so the
            // comparison starts at the value itself.
            if (line.compare(at + 18, 4, "null") == 0) continue;
            const std::size_t index = line.find("\"index\": ") + 9;
            const std::size_t name = line.find("\"name\": \"") + 9;
            found.push_back(line.substr(index, line.find(',', index) - index) + " " +
                            line.substr(name, line.find('"', name) - name));
        }
        // The CSV has one line more than there are rows, its header.
        EXPECT_EQ(rows, static_cast<int>(csv.out.empty() ? 0 : Lines(csv.out) - 1));
        EXPECT_EQ(found, expected);
    }
}

}  // namespace

namespace {

// Feeds a run's reports to a classifier, counted over every training.
class Classified final : public korvel::TrainingListener {
public:
    // The first number is how many samples came before this run. Sample numbers start again in
    // each run, and adding it lets the classifier see one continuous count over several runs.
    Classified(korvel::RunClassifier& classifier, std::int64_t first) : classifier_(classifier), first_(first) {}
    void Report(const korvel::TrainingReport& r) override { classifier_.Report(first_ + r.SampleIndex, r.ErrorSum); }
    void Finished() override {}

private:
    // Held by reference because one classifier outlives the listeners, of which each run gets a
    // new one.
    korvel::RunClassifier& classifier_;
    std::int64_t first_;
};

// A training run ends with its verdict in every format but the CSV, which
// keeps to its rows: the same words as the run's own reports and the record
// it leaves give, worked out here without the program.
TEST(TraceCommand, TrainEndsWithTheRunsVerdict) {
    // The expected outcome is written by hand and is checked against the classifier before the
    // program's output is compared.
    const struct {
        const char* name;
        float learningRate;
        int repeats;
        const char* outcome;
    } cases[] = {
        {"the button's run converges", 0.1f, 1, "converged"},
        {"three runs are judged as one", 0.1f, 3, "converged"},
        {"a slow rate still falls", 0.05f, 1, "falling"},
        {"a slower one sits flat", 0.01f, 1, "flat"},
        {"a run that raises", 1e30f, 1, "error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        korvel::NetworkState net;
        net.LearningRate = c.learningRate;
        korvel::Random random;
        random.Seed(1);
        korvel::RunClassifier classifier;
        // The try stands around the whole loop, so a run that raises also ends the repeats, as it
        // does in the program.
        try {
            for (int k = 0; k < c.repeats; ++k) {
                // The third run starts counting at 2 × kSamplesPerRun. The product is taken in 64
                // bits because k is widened first.
                Classified listener(classifier, std::int64_t{k} * korvel::kSamplesPerRun);
                korvel::TrainXor(net, random, listener);
            }
        } catch (const korvel::Error& error) {
            // Tells the classifier that the run broke off and why; the reports it has received do
            // not say so by themselves.
            classifier.Stop(error.what());
        }
        const korvel::RunVerdict run = classifier.Verdict();
        ASSERT_EQ(korvel::OutcomeWord(run.Outcome), c.outcome);
        // The rows are judged on the record as the last run left it, so this must come after the
        // loop, also when that run raised.
        const std::string text = korvel::TrainedVerdictText(korvel::JudgeRows(net, korvel::XorPatterns), run);
        // to_string writes six decimals: 0.05f becomes 0.050000, which reads back as the same
        // single, and 1e30f is written out in full digits. A much smaller rate such as 1e-7 would
        // turn into 0.000000, so rates in the table need to survive six decimals.
        const std::string rate = "LearningRate=" + std::to_string(c.learningRate);
        // No seed or set is given, so the program has to use seed 1 and XOR by default to match
        // the run above.
        const std::vector<std::string> args = {"--command", "train",    "--set",
                                               rate,        "--repeat", std::to_string(c.repeats)};
        // Each call starts the program anew and returns its standard output; the arguments are
        // copied so that one format does not follow another.
        const auto in = [&](const char* format) {
            std::vector<std::string> a = args;
            a.insert(a.end(), {"--format", format});
            return RunTrace(a).out;
        };
        const auto endsWith = [](const std::string& out, const std::string& end) {
            // The length is compared first, because with an output shorter than the ending the
            // unsigned subtraction would wrap around.
            return out.size() >= end.size() && out.compare(out.size() - end.size(), end.size(), end) == 0;
        };
        EXPECT_TRUE(endsWith(in("text"), "\n\n" + text + "\n")) << in("text");
        EXPECT_TRUE(endsWith(in("markdown"), "\n\n**" + text + "**\n")) << in("markdown");
        // A run that never converged has no sample to name, and the JSON then says null without
        // quotes.
        const std::string convergedAt = run.ConvergedAt ? std::to_string(*run.ConvergedAt) : "null";
        // The verdict is the last object in the array, after the rows. Its words are pasted into
        // the expected text as they are, so they must not hold a character that JSON would escape.
        EXPECT_TRUE(endsWith(in("json"), "},\n  {\"verdict\": {\"outcome\": \"" + std::string(c.outcome) +
                                             "\", \"converged_at\": " + convergedAt + ", \"text\": \"" + text +
                                             "\"}}\n]\n"))
            << in("json");
        const std::string csv = in("csv");
        // The CSV must not hold the verdict anywhere, so a reader that expects the same columns in
        // each line is not disturbed.
        EXPECT_EQ(csv.find(text), std::string::npos);
        EXPECT_EQ(csv.back(), '\n');
    }
}

}  // namespace
