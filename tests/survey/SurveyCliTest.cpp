// korvel-lab survey as a user runs it: the built program, its exit status and
// what it writes on its two streams.
#include <gtest/gtest.h>

#include <QImage>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <signal.h>
#include <string.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "config/Configuration.h"
#include "engine/TruthTables.h"
#include "survey/Survey.h"
#include "survey/SurveyCsv.h"
#include "tests/support/RunLab.h"

namespace korvel {
namespace {

using Outcome = test::LabResult;

// Puts the subcommand word in front, turns the arguments into UTF-8 strings and runs the program
// to its end. The result holds the exit status and both streams whole, so a test can compare them
// byte for byte.
Outcome Lab(const QStringList& arguments) {
    std::vector<std::string> args{"survey"};
    for (const QString& argument : arguments) args.push_back(argument.toStdString());
    return test::RunLab(args);
}

// One row of the table below: a command line that must be refused, and the exact text of the
// refusal.
struct UsageCase {
    // Becomes the last part of the test's name, so it must be unique in the table and hold nothing
    // but letters, digits and underscores, or GoogleTest rejects the suite.
    const char* name;
    QStringList arguments;
    const char* message;  // the first line on stderr after "korvel-lab survey: "
    // A file an option names that cannot be read is no mistake in the
    // arguments: its message stands alone, without the pointer to the help.
    bool fileError = false;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its reports;
// without it the report would be a dump of the struct's bytes.
void PrintTo(const UsageCase& c, std::ostream* out) { *out << c.name; }

class SurveyUsage : public ::testing::TestWithParam<UsageCase> {};

// The whole of stderr is compared, not a part of it, so a second message, a progress line or a
// missing line end fails as surely as a wrong word. Status 2 is the one for mistakes in the
// arguments; a failure to write an output ends with 1, as further tests below check.
TEST_P(SurveyUsage, ExitsTwoWithOneClearLine) {
    const Outcome outcome = Lab(GetParam().arguments);
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, std::string("korvel-lab survey: ") + GetParam().message + "\n" +
                               (GetParam().fileError ? "" : "Try 'korvel-lab survey --help'.\n"));
    EXPECT_EQ(outcome.out, "");
}

// Three rates and two momenta, six cells, a grid with nothing wrong in it. Cases append their one
// mistake to it, so the message they get can come from that mistake alone.
const QStringList kGrid = {"--rates", "0.1:0.5:3", "--momenta", "0:0.9:2"};

// Numbers behind some rows: 10,000 x 1,000 x 2 makes 20,000,000 runs; 10^7 x 10^7 x 4*10^9 makes
// 4*10^23, far over the 1.8*10^19 that 64 bits hold. Seeds 4294967295 and 2 would end at
// 4294967296, one too many for 32 bits. Singles near 123456.79 lie 1/128 apart, about 0.0078, so
// three values spread over 0.001 fall on one single. The lambda at the end takes each test's name
// from its row.
INSTANTIATE_TEST_SUITE_P(
    Cli, SurveyUsage,
    ::testing::Values(
        // The two free axes and the start.
        UsageCase{"UnknownAxisName",
                  {"--x", "Weight7=0:1:2"},
                  "--x: 'Weight7' is none of LearningRate, Momentum, Weight1 ... Weight6, BiasWeight3 ... BiasWeight5"},
        UsageCase{"AxisNameInLowerCase",
                  {"--y", "learningrate=0:1:2"},
                  "--y: 'learningrate' is none of LearningRate, Momentum, Weight1 ... Weight6, BiasWeight3 ... "
                  "BiasWeight5"},
        UsageCase{
            "SameNameOnBothAxes", {"--x", "Weight5=-1:1:3", "--y", "Weight5=0:1:2"}, "--x and --y both vary Weight5"},
        UsageCase{"AxisWithoutName", {"--x", "0:1:2"}, "--x needs NAME=FROM:TO:COUNT, not '0:1:2'"},
        UsageCase{"XWithRates",
                  {"--x", "Weight5=-1:1:3", "--rates", "0.1:1:2"},
                  "--x cannot be given with --rates, the short form of --y LearningRate=... --x Momentum=..."},
        UsageCase{"YWithMomenta",
                  {"--y", "Weight6=-1:1:3", "--momenta", "0:1:2"},
                  "--y cannot be given with --momenta, the short form of --y LearningRate=... --x Momentum=..."},
        UsageCase{"WeightAxisBeyondSingle",
                  {"--x", "Weight5=-1e39:1:3", "--y", "Weight6=0:1:2"},
                  "--x: the grid value -1e+39 is beyond the range of a single"},
        UsageCase{"FixedRateBeyondSingle",
                  {"--x", "Weight5=0:1:3", "--y", "Weight6=0:1:2", "--rate", "1e39"},
                  "--rate: 1e39 is beyond the range of a single"},
        UsageCase{"FixedRateBesideARateAxis", kGrid + QStringList{"--rate", "0.5"},
                  "--rate has no use while an axis varies the learning rate"},
        UsageCase{"FixedMomentumBesideAMomentumAxis",
                  {"--y", "Weight5=0:1:3", "--momentum", "0.5"},
                  "--momentum has no use while an axis varies the momentum"},
        UsageCase{"StartTrainer", kGrid + QStringList{"--start", "trainer"},
                  "--start trainer: the trainer's record is there only in the window"},
        UsageCase{"StartAndConfig", kGrid + QStringList{"--start", "values", "--config", "a.kvl"},
                  "--config cannot be given with --start; --start FILE.kvl says the same"},
        UsageCase{"MissingStartFile", kGrid + QStringList{"--start", "/nonexistent/x.kvl"},
                  "Cannot open configuration '/nonexistent/x.kvl': No such file or directory", true},
        UsageCase{"TrainingsZero", kGrid + QStringList{"--trainings", "0"},
                  "--trainings needs a whole number from 1 to 40, not '0'"},
        UsageCase{"TrainingsTooMany", kGrid + QStringList{"--trainings", "41"},
                  "--trainings needs a whole number from 1 to 40, not '41'"},
        UsageCase{"ShowUnknownWord", kGrid + QStringList{"--png", "map.png", "--show", "speeds"},
                  "--show needs converged, speed or outcomes, not 'speeds'"},
        UsageCase{"ShowWithoutPng", kGrid + QStringList{"--show", "speed"}, "--show is for the map: give --png FILE"},
        UsageCase{
            "CountZero", {"--rates", "1:0:0", "--momenta", "0:1:2"}, "--rates: the count must be at least 1, not 0"},
        UsageCase{"RateBelowADouble", kGrid + QStringList{"--rate", "1e-400"},
                  "--rate: '1e-400' is beyond the range of a single"},
        UsageCase{"AxisOfOneSingle",
                  {"--x", "Weight1=123456.789:123456.79:3"},
                  "--x: two of its values round to the same single, 123456.79: give fewer values or a wider range"},
        UsageCase{"MalformedRate", {"--rates", "0.1:x:3", "--momenta", "0:1:2"}, "--rates: 'x' is not a number"},
        UsageCase{"MomentaNotThreeParts",
                  {"--rates", "0.1:1:3", "--momenta", "0.5"},
                  "--momenta: '0.5' is not FROM:TO:COUNT"},
        UsageCase{"RateBeyondSingle",
                  {"--rates", "0:1e39:2", "--momenta", "0:1:2"},
                  "--rates: the grid value 1e+39 is beyond the range of a single"},
        UsageCase{"SeedsZero", kGrid + QStringList{"--seeds", "0"},
                  "--seeds needs a whole number from 1 to 4294967295, not '0'"},
        UsageCase{"SeedsNotANumber", kGrid + QStringList{"--seeds", "five"},
                  "--seeds needs a whole number from 1 to 4294967295, not 'five'"},
        UsageCase{"LastSeedBeyondRange", kGrid + QStringList{"--first-seed", "4294967295", "--seeds", "2"},
                  "the last seed would be beyond 4294967295"},
        UsageCase{"TooManyRuns",
                  {"--rates", "0:1:10000", "--momenta", "0:1:1000", "--seeds", "2"},
                  "the grid has 20000000 runs, more than 10,000,000"},
        // Beyond 64 bits: the count must not wrap or turn negative.
        UsageCase{"FarTooManyRuns",
                  {"--rates", "0:1:10000000", "--momenta", "0:1:10000000", "--seeds", "4000000000"},
                  "the grid has 400000000000000000000000 runs, more than 10,000,000"},
        // An error sum is never below 0, so no run could converge.
        UsageCase{"ThresholdNegative", kGrid + QStringList{"--converged-below", "-1"},
                  "--converged-below needs a number above 0, not '-1'"},
        UsageCase{"ThresholdZero", kGrid + QStringList{"--converged-below", "0"},
                  "--converged-below needs a number above 0, not '0'"},
        UsageCase{"ThresholdNotANumber", kGrid + QStringList{"--converged-below", "nan"},
                  "--converged-below: 'nan' is not a number"},
        UsageCase{"ThreadsZero", kGrid + QStringList{"--threads", "0"},
                  "--threads needs a whole number from 1 to 1024, not '0'"},
        UsageCase{"ThresholdMalformed", kGrid + QStringList{"--converged-below", "1,5"},
                  "--converged-below: '1,5' is not a number"},
        UsageCase{"UnknownOption", kGrid + QStringList{"--rats", "1"}, "Unknown option 'rats'."},
        UsageCase{"MissingValue", {"--rates"}, "Missing value after '--rates'."},
        UsageCase{"StrayArgument", kGrid + QStringList{"extra"}, "unexpected argument 'extra'"},
        UsageCase{"MapTooLargeToDraw",
                  {"--rates", "0:1:4001", "--momenta", "0:0:1", "--png", "map.png"},
                  "--png: a map draws at most 4,000 learning rates and 4,000 momenta, not 4,001 and 1"},
        UsageCase{"WeightMapTooLargeToDraw",
                  {"--y", "Weight5=-1:1:3", "--x", "BiasWeight3=0:1:4001", "--png", "map.png"},
                  "--png: a map draws at most 4,000 start values of Weight5 and 4,000 start values of BiasWeight3, "
                  "not 3 and 4,001"},
        UsageCase{"MixedMapTooLargeToDraw",
                  {"--y", "LearningRate=0.1:1:4002", "--x", "Weight6=0:1:2", "--png", "map.png"},
                  "--png: a map draws at most 4,000 learning rates and 4,000 start values of Weight6, not 4,002 and 2"},
        UsageCase{"PngToStdout", kGrid + QStringList{"--png", "-"}, "--png needs a file name"},
        UsageCase{"PngEmptyName", kGrid + QStringList{"--png", ""}, "--png needs a file name"},
        UsageCase{"CsvEmptyName", kGrid + QStringList{"--csv", ""},
                  "--csv needs a file name, or - for standard output"},
        UsageCase{"MissingConfig", kGrid + QStringList{"--config", "/nonexistent/x.kvl"},
                  "Cannot open configuration '/nonexistent/x.kvl': No such file or directory", true},
        UsageCase{"MistypedPatternsName", kGrid + QStringList{"--patterns", "XOR"},
                  "'XOR' is neither a training set (xor, and, or, nand, nor, xnor) nor a file", true},
        UsageCase{"MissingPatternsFile", kGrid + QStringList{"--patterns", "/nonexistent/rows.csv"},
                  "Cannot open training set '/nonexistent/rows.csv': No such file or directory", true}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return std::string(info.param.name); });

// The reference the program's output is held against: the same survey run inside the test process
// and written by the library's own CSV writer. What these comparisons check is therefore how the
// command line turns into settings, not whether the simulated numbers are right.
std::string LibraryCsv(SurveySettings settings) {
    Survey survey(std::move(settings), 4);
    survey.Start();
    // SurveyCsv must come after this, when the runs are over, or the text would depend on how far
    // they had got.
    survey.Wait();
    return SurveyCsv(survey);
}

// The reference is made once and compared with a run on one thread and a run on eight. Equal bytes
// mean that neither the numbers nor the order of the rows depends on which run finishes first.
TEST(SurveyCli, CsvOnStandardOutputIsTheLibrarySurveyOnAnyThreadCount) {
    SurveySettings settings;
    settings.StartChoice = SurveyStart::Random;  // the command line's default
    // What kGrid says in words, worked out by hand: 0.1:0.5:3 has a step of (0.5 - 0.1) / 2 = 0.2,
    // and 0:0.9:2 is just its two ends. Y holds the rates and X the momenta, since neither axis is
    // given another variable here.
    settings.Y.Values = {0.1f, 0.3f, 0.5f};
    settings.X.Values = {0.0f, 0.9f};
    // With two seeds the runs of each cell use seeds 3 and 4, so a program that ignored
    // --first-seed would print other rows.
    settings.FirstSeed = 3;
    settings.SeedCount = 2;
    settings.ConvergedBelow = 0.5;
    const std::string expected = LibraryCsv(settings);
    for (const char* threads : {"1", "8"}) {
        const Outcome outcome = Lab(kGrid + QStringList{"--first-seed", "3", "--seeds", "2", "--converged-below", "0.5",
                                                        "--threads", threads, "--csv", "-"});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, expected) << threads << " threads";
        EXPECT_EQ(outcome.err, "") << "stderr is no terminal here: nothing but errors";
    }
}

// A round trip through files: the start values go out as a .kvl file, the program reads them and
// leaves a CSV and a PNG, and the test reads both back.
TEST(SurveyCli, StartsFromTheConfigurationAndWritesCsvAndPngFiles) {
    QTemporaryDir dir;
    // The values set here must differ from those of a default NetworkState, because the inequality
    // further down relies on the two starts giving different runs.
    NetworkState start;
    start.Weight1 = -0.5f;
    start.BiasWeight5 = 0.75f;
    start.BiasInput = 0.8f;
    const std::string config = dir.filePath("start.kvl").toStdString();
    SaveConfigurationFile(config, start);
    const QString csv = dir.filePath("out.csv");
    const QString png = dir.filePath("map.png");
    // --config is given without --start, and that alone must select the file as the start. The
    // grid is two rates, one momentum and three seeds, six runs.
    const Outcome outcome = Lab({"--config", QString::fromStdString(config), "--rates", "0.2:2:2", "--momenta",
                                 "0.5:0.5:1", "--seeds", "3", "--csv", csv, "--png", png, "--quiet"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    // The streams are joined so that one check covers both: with the CSV in a file and --quiet
    // given, neither may hold a byte.
    EXPECT_EQ(outcome.out + outcome.err, "");

    SurveySettings settings;
    settings.StartChoice = SurveyStart::File;
    LoadConfigurationFile(config, settings.Start);  // the file's values, rounded as the reader rounds them
    settings.Y.Values = {0.2f, 2.0f};
    settings.X.Values = {0.5f};
    settings.SeedCount = 3;
    // Binary mode hands over the bytes as they are in the file, so the comparison also covers the
    // line endings.
    std::ifstream in(csv.toStdString(), std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, LibraryCsv(settings));
    // The counter-check to the equality above. The same survey from a default NetworkState must
    // give another text; if it did not, a program that ignored the configuration would pass
    // unnoticed.
    EXPECT_NE(written, LibraryCsv([&] {
                  SurveySettings fromStartValues = settings;
                  fromStartValues.Start = NetworkState{};
                  return fromStartValues;
              }()));

    QImage map;
    // Naming the format makes the load fail on a file that is some other kind of image, whatever
    // its name ends in.
    ASSERT_TRUE(map.load(png, "png"));
    EXPECT_GT(map.width(), 200);
    EXPECT_GT(map.height(), 200);
}

// Covers the options the rate and momentum grid leaves out: named weight axes, fixed settings in
// place of axes, several trainings, and a map of the outcomes beside a CSV on standard output.
TEST(SurveyCli, WeightAxesFixedSettingsAndTrainingsAreTheLibrarySurvey) {
    QTemporaryDir dir;
    const QString png = dir.filePath("outcomes.png");
    // Weight5=-3:3:3 gives -3, 0 and 3. Weight6=2:-2:2 runs downwards on purpose and must keep its
    // order, 2 and then -2, as the settings below expect.
    const Outcome outcome = Lab({"--y", "Weight5=-3:3:3", "--x", "Weight6=2:-2:2", "--rate", "0.8", "--momentum", "0.5",
                                 "--trainings", "2", "--seeds", "2", "--csv", "-", "--png", png, "--show", "outcomes"});
    ASSERT_EQ(outcome.status, 0) << outcome.err;
    SurveySettings settings;
    settings.StartChoice = SurveyStart::Random;
    settings.Y = {SurveyVariable::Weight5, {-3.0f, 0.0f, 3.0f}};
    settings.X = {SurveyVariable::Weight6, {2.0f, -2.0f}};
    // --rate and --momentum are allowed here because neither axis varies them; beside an axis that
    // does, they are refused.
    settings.LearningRate = 0.8f;
    settings.Momentum = 0.5f;
    settings.Trainings = 2;
    settings.SeedCount = 2;
    // The CSV went to standard output while the map went to a file, so this equality also shows
    // that writing the map put nothing into the stream.
    EXPECT_EQ(outcome.out, LibraryCsv(settings));
    QImage map;
    ASSERT_TRUE(map.load(png, "png"));
    EXPECT_GT(map.width(), 200);

    // One named axis: the other is the default axis it does not name.
    const Outcome swapped = Lab({"--x", "LearningRate=0.5:1:2", "--y", "Momentum=0.9:0.9:1", "--seeds", "1", "--start",
                                 "values", "--csv", "-"});
    // The same rates across, but with no --y, so the program has to fill in the momentum axis by
    // itself.
    const Outcome shortForm = Lab({"--x", "LearningRate=0.5:1:2", "--seeds", "1", "--start", "values", "--csv", "-"});
    ASSERT_EQ(swapped.status, 0) << swapped.err;
    // The swapped run has one momentum and so two rows, the short one has forty; equal texts would
    // mean that one of the two axis options had been lost.
    EXPECT_NE(shortForm.out, swapped.out) << "the momentum axis defaults to 20 values";
    // One header line and a row for each run: 2 rates x 20 momenta x 1 seed make 40, so 41 line
    // ends in all.
    EXPECT_EQ(std::count(shortForm.out.begin(), shortForm.out.end(), '\n'), 1 + 2 * 20);
}

// ---------------------------------------------------------------- training sets

const QStringList kOneCell = {"--rates", "0.5:0.5:1", "--momenta", "0.9:0.9:1", "--seeds",
                              "2",       "--start",   "values",    "--csv",     "-"};

// Leaving --patterns out and naming xor must give the same bytes, including the column that names
// the set.
TEST(SurveyCli, PatternsXorIsExactlyTheDefault) {
    const Outcome plain = Lab(kGrid + QStringList{"--csv", "-"});
    const Outcome named = Lab(kGrid + QStringList{"--patterns", "xor", "--csv", "-"});
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(named.out, plain.out);
    // The line break in front ties the match to the start of a row, so it cannot be found in the
    // middle of another one. The row begins with rate 0.1 and momentum 0 and names the set xor and
    // the start random, the program's default.
    EXPECT_NE(plain.out.find("\n0.1,0,1,xor,random,1,"), std::string::npos) << plain.out;
}

// Walks the library's own list of truth tables, so a table added there is tested here without a
// change, under the name the list gives it.
TEST(SurveyCli, EachNamedTableIsTheLibrarySurveyOnItsRows) {
    for (const TruthTable& table : TruthTables()) {
        // StartChoice is left at the library's default, the start values. The program's default is
        // random, which is why kOneCell has to say --start values for the two to agree.
        SurveySettings settings;
        settings.Y.Values = {0.5f};
        settings.X.Values = {0.9f};
        settings.SeedCount = 2;
        settings.Set = SetOf(table);
        const Outcome outcome = Lab(kOneCell + QStringList{"--patterns", QString::fromUtf8(table.name)});
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        EXPECT_EQ(outcome.out, LibraryCsv(settings)) << table.name;
    }
}

// Binary mode keeps a byte order mark and "\r\n" as given. The stream is a temporary that is
// closed at the end of its statement, so the file is complete when the path is returned. It lives
// as long as the caller's QTemporaryDir, which deletes it.
std::string WriteText(const QTemporaryDir& dir, const QString& name, const std::string& text) {
    const std::string path = dir.filePath(name).toStdString();
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

TEST(SurveyCli, ReadsTheRowsOfACsvAsTheKvlFileReadsItsValues) {
    QTemporaryDir dir;
    // Spreadsheet habits: a byte order mark, "\r\n" endings, blanks, an
    // exponent, an empty line and a signed value.
    const std::string path = WriteText(dir, "rows.csv",
                                       "\xEF\xBB\xBFInput1,Input2,ExpectedOutput\r\n"
                                       "0, 0 ,0.25\r\n"
                                       "\r\n"
                                       "1e0,+0.5,1\r\n"
                                       "-1,1,.75\r\n");
    SurveySettings settings;
    settings.Y.Values = {0.5f};
    settings.X.Values = {0.9f};
    settings.SeedCount = 2;
    // What the five lines after the header must become: the blanks around the second 0 are
    // dropped, the empty line makes no row, 1e0 is 1, +0.5 is 0.5 and .75 is 0.75. That leaves
    // three rows.
    settings.Set = CustomSet({{0.0f, 0.0f, 0.25f}, {1.0f, 0.5f, 1.0f}, {-1.0f, 1.0f, 0.75f}});
    const Outcome outcome = Lab(kOneCell + QStringList{"--patterns", QString::fromStdString(path)});
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, LibraryCsv(settings));
    // A set read from a file is called custom in the CSV, whatever the file's own name is.
    EXPECT_NE(outcome.out.find("\n0.5,0.9,1,custom,values,1,"), std::string::npos) << outcome.out;
}

// The contents of one faulty training set file and the complaint it must bring.
struct BadFile {
    const char* name;
    std::string content;
    std::string message;  // after "korvel-lab survey: <path>:"
};

// Keeps GoogleTest's reports to the case's name, as for UsageCase.
void PrintTo(const BadFile& b, std::ostream* out) { *out << b.name; }

std::string RowsOf(int count) {
    std::string rows = "Input1,Input2,ExpectedOutput\n";
    for (int i = 0; i < count; ++i) rows += "0,1,1\n";
    return rows;
}

class BadPatternsFile : public ::testing::TestWithParam<BadFile> {};

// The fault lies in a file and not in the arguments, so the status is still 2 but no pointer to
// the help follows the message. The path and the line number come first, in the form compilers
// use.
TEST_P(BadPatternsFile, IsAUsageErrorNamingTheLine) {
    QTemporaryDir dir;
    const std::string path = WriteText(dir, "patterns.csv", GetParam().content);
    const Outcome outcome = Lab(kOneCell + QStringList{"--patterns", QString::fromStdString(path)});
    EXPECT_EQ(outcome.status, 2);
    EXPECT_EQ(outcome.err, "korvel-lab survey: " + path + ":" + GetParam().message + "\n");
    EXPECT_EQ(outcome.out, "");
}

const std::string kHead = "Input1,Input2,ExpectedOutput\n";

INSTANTIATE_TEST_SUITE_P(
    Cli, BadPatternsFile,
    ::testing::Values(
        BadFile{"Empty", "", "1: empty; the first line must be Input1,Input2,ExpectedOutput"},
        BadFile{"NoHeader", "0,0,0\n", "1: the header is '0,0,0', not Input1,Input2,ExpectedOutput"},
        BadFile{"HeaderMisspelt", "Input1,Input2,Expected\n0,0,0\n",
                "1: the header is 'Input1,Input2,Expected', not Input1,Input2,ExpectedOutput"},
        BadFile{"HeaderOnly", kHead, "2: no rows after the header (1 to 16 are needed)"},
        BadFile{"SeventeenRows", RowsOf(17), "18: more than 16 rows"},
        BadFile{"NotANumber", kHead + "0,0,0\n1,one,1\n", "3: Input2: 'one' is not a valid floating point value"},
        BadFile{"Infinity", kHead + "inf,0,0\n", "2: Input1: 'inf' is not a valid floating point value"},
        BadFile{"NotANumberLiteral", kHead + "0,0,nan\n",
                "2: ExpectedOutput: 'nan' is not a valid floating point value"},
        BadFile{"Hexadecimal", kHead + "0x1,0,0\n", "2: Input1: '0x1' is not a valid floating point value"},
        BadFile{"CommaAsSeparatorMakesFourValues", kHead + "0,5,0,1\n",
                "2: 4 values, not 3 (Input1,Input2,ExpectedOutput)"},
        BadFile{"TrailingText", kHead + "1,0,1x\n", "2: ExpectedOutput: '1x' is not a valid floating point value"},
        BadFile{"EmptyValue", kHead + "1,,1\n", "2: Input2: '' is not a valid floating point value"},
        BadFile{"BeyondSingle", kHead + "1,0,1e39\n", "2: ExpectedOutput: '1e39' is beyond the range of a single"},
        BadFile{"MissingColumn", kHead + "0,0,0\n0,1\n", "3: 2 values, not 3 (Input1,Input2,ExpectedOutput)"}),
    [](const ::testing::TestParamInfo<BadFile>& info) { return std::string(info.param.name); });

// Help and version are answers and not errors, so they go to standard output with status 0.
TEST(SurveyCli, HelpAndVersion) {
    const Outcome help = Lab({"--help"});
    EXPECT_EQ(help.status, 0);
    for (const char* option :
         {"--start", "--config", "--x", "--y", "--rates", "--momenta", "--rate", "--momentum", "--trainings", "--seeds",
          "--first-seed", "--threads", "--converged-below", "--patterns", "--csv", "--png", "--show", "--quiet"}) {
        EXPECT_NE(help.out.find(option), std::string::npos) << option;
    }
    const Outcome version = Lab({"--version"});
    EXPECT_EQ(version.status, 0);
    // The macro has to be a string literal, as it is joined to its two neighbours when the test is
    // compiled.
    EXPECT_EQ(version.out, "korvel-lab " KORVEL_VERSION_FOR_TEST "\n");
}

// The arguments are in order and the output is what fails, so the status is 1 instead of the 2 of
// a usage error. The message is compared up to the system's reason, which is left open.
TEST(SurveyCli, ACsvThatCannotBeWrittenExitsOne) {
    const Outcome outcome = Lab(kGrid + QStringList{"--csv", "/nonexistent/folder/out.csv"});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_TRUE(outcome.err.starts_with("korvel-lab survey: Cannot save survey to '/nonexistent/folder/out.csv': "))
        << outcome.err;
}

// A device or a pipe named as an output is written into, never replaced: as
// root, replacing /dev/null would leave a plain file in its place.
TEST(SurveyCli, OutputsNamedAsPipesAreWrittenIntoAndStayPipes) {
    // Both pipes are read by threads while the program runs. After it ends, what came through must
    // be a CSV and a PNG, and the two names must still be pipes.
    QTemporaryDir dir;
    const std::string csvPipe = dir.filePath("csv").toStdString();
    const std::string pngPipe = dir.filePath("png").toStdString();
    ASSERT_EQ(::mkfifo(csvPipe.c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo(pngPipe.c_str(), 0600), 0);
    // Each pipe is held open for reading before the program starts, so a
    // program that replaced the pipe instead of writing into it ends the
    // reading at the deadline rather than leaving it blocked for ever.
    const auto drain = [](int fd, std::string* into) {
        // Far longer than six cells should take; it is there so that a failure ends the test
        // instead of hanging it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // On a pipe opened without blocking, a read of 0 bytes has two meanings: no writer has
        // come yet, or the writer has gone. Whether data has been seen before tells the two apart.
        bool writerSeen = false;
        while (std::chrono::steady_clock::now() < deadline) {
            pollfd p{fd, POLLIN, 0};
            // Waits at most 100 ms at a time, so the deadline is looked at again even when nothing
            // arrives.
            if (::poll(&p, 1, 100) <= 0) continue;
            char chunk[4096];
            // A result below 0, such as nothing to read just now, matches none of the branches
            // below, and the loop simply tries again.
            const ssize_t got = ::read(fd, chunk, sizeof chunk);
            if (got > 0) {
                writerSeen = true;
                into->append(chunk, static_cast<std::size_t>(got));
            } else if (got == 0 && writerSeen) {
                break;
            } else if (got == 0) {
                // With no writer yet, poll may report the pipe as ready at once; the pause keeps
                // the loop from spinning until one comes.
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        ::close(fd);
    };
    // Without O_NONBLOCK this open would wait for a writer, and the program that is to write has
    // not been started yet.
    const int csvFd = ::open(csvPipe.c_str(), O_RDONLY | O_NONBLOCK);
    const int pngFd = ::open(pngPipe.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(csvFd, 0);
    ASSERT_GE(pngFd, 0);
    std::string csv, png;
    // One thread for each pipe, since a pipe holds a limited amount: if one were left unread while
    // the other was drained, the program could block on it and neither would finish.
    std::thread csvReader(drain, csvFd, &csv);
    std::thread pngReader(drain, pngFd, &png);
    const Outcome outcome = Lab(kGrid + QStringList{"--csv", QString::fromStdString(csvPipe), "--png",
                                                    QString::fromStdString(pngPipe), "--quiet"});
    // The readers write into csv and png, so both must have ended before the strings are looked
    // at.
    csvReader.join();
    pngReader.join();
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(csv.starts_with(SurveyCsvHeader())) << csv;
    // The first four bytes of the PNG signature. The P is no hexadecimal digit, so the escape ends
    // after 89.
    EXPECT_TRUE(png.starts_with("\x89PNG")) << png.size() << " bytes";
    // stat asks about the names and not the open descriptors, so a file put in a pipe's place
    // would show here.
    struct stat status {};
    ASSERT_EQ(::stat(csvPipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    ASSERT_EQ(::stat(pngPipe.c_str(), &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

// ---------------------------------------------------------------- hostile outputs

std::vector<std::string> Args(const QStringList& arguments) {
    // The same list that Lab builds, for the tests that also need LabRunOptions or a process they
    // can signal while it runs.
    std::vector<std::string> args{"survey"};
    for (const QString& argument : arguments) args.push_back(argument.toStdString());
    return args;
}

// Standard output named as a path is the same stream as "-": written
// through, at its place, appending where the shell appends; never reopened
// (which would write over what the stream holds) nor replaced (which as root
// swapped /dev/stdout itself, or the file behind it, for a new file).
TEST(SurveyCli, EveryPathToStandardOutputIsWrittenThroughLikeDash) {
    const std::string csv = Lab(kGrid + QStringList{"--csv", "-"}).out;
    // Guards the comparisons below: with an empty reference, a program that wrote nothing would
    // satisfy them.
    ASSERT_TRUE(csv.starts_with(SurveyCsvHeader()));
    QTemporaryDir dir;
    const std::string log = dir.filePath("log.txt").toStdString();
    for (const char* path : {"-", "/dev/stdout", "/dev/fd/1", "/proc/self/fd/1"}) {
        SCOPED_TRACE(path);
        // Starts each round afresh with one line in the log. The temporary stream is closed before
        // the program is started, so that line is already in the file.
        std::ofstream(log) << "earlier\n";
        test::LabRunOptions appending;
        appending.outputTo = log;
        // Opens the log as the shell's >> does, which makes the kernel put each write at the
        // file's end.
        appending.append = true;
        const Outcome outcome = test::RunLab(Args(kGrid + QStringList{"--csv", path, "--quiet"}), appending);
        EXPECT_EQ(outcome.status, 0) << outcome.err;
        // Both halves matter: a stream opened anew with truncation would lose "earlier", one
        // written from offset 0 would overwrite it, and a replaced file would hold the CSV alone.
        EXPECT_EQ(test::ReadWholeFile(log), "earlier\n" + csv);
    }
    EXPECT_TRUE(std::filesystem::is_symlink("/dev/stdout"));
    // Hidden files are listed too, so a temporary file whose name starts with a dot cannot go
    // unnoticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"log.txt"});
}

// Each output is made before the first run: a map that cannot be saved
// stops the survey before its CSV is written, and one on a closed standard
// output is said so.
TEST(SurveyCli, OutputsThatCannotBeMadeAreRefusedBeforeAnyRun) {
    QTemporaryDir dir;
    const QString csv = dir.filePath("runs.csv");
    // The CSV's folder exists and the map's does not, so the map alone is at fault and yet must
    // stop both.
    const Outcome outcome = Lab(kGrid + QStringList{"--csv", csv, "--png", dir.filePath("none/map.png")});
    EXPECT_EQ(outcome.status, 1);
    EXPECT_EQ(outcome.err, "korvel-lab survey: Cannot save map to '" + dir.filePath("none/map.png").toStdString() +
                               "': No such file or directory\n");
    // The CSV could have been written. That it is missing shows that the map was tried before any
    // result was put in place.
    EXPECT_FALSE(QFile::exists(csv));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});

    for (const char* path : {"-", "/dev/stdout"}) {
        test::LabRunOptions closed;
        // The program starts with no standard output at all. Both spellings must lead to the same
        // plain message, not to one about a path.
        closed.closeOutput = true;
        const Outcome lost = test::RunLab(Args(kGrid + QStringList{"--csv", path}), closed);
        EXPECT_EQ(lost.status, 1) << path;
        EXPECT_EQ(lost.err, "korvel-lab survey: standard output is closed\n") << path;
    }
}

// A SIGINT or SIGTERM while the outputs are being made removes their
// temporary files; the targets are never made.
TEST(SurveyCli, AnInterruptedSurveyLeavesNoTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(strsignal(signal));
        QTemporaryDir dir;
        // Long enough to be under way when the signal comes.
        test::LabProcess lab =
            test::StartLab(Args({"--rates", "0:1:1000", "--momenta", "0:1:1000", "--threads", "2", "--csv",
                                 dir.filePath("runs.csv"), "--png", dir.filePath("map.png"), "--quiet"}));
        // The survey has a million cells, so it is still running when both files appear; the limit
        // is there for the case that they do not.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        // Two files in the folder, under whatever names, mean that both outputs have been begun. A
        // signal sent sooner could arrive before there was anything to remove.
        while (QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size() < 2 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ASSERT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2u) << "both outputs under way";
        ::kill(lab.pid, signal);
        const Outcome outcome = test::FinishLab(lab);
        // The program has to die of the signal itself and not exit with a status of its own, so
        // that a shell or script that started it can see it was interrupted.
        EXPECT_EQ(outcome.signal, signal) << "ends as the signal ends a program";
        // Empty means neither the temporary files nor runs.csv and map.png are left.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    }
}

// Outside text reaches the terminal only quoted: an escape sequence in a file
// name or a value is shown as \xNN.
TEST(SurveyCli, MessagesQuoteWhatTheyShowOfTheArguments) {
    // The inputs hold real escape bytes, the messages the four characters \x1B in their place. In
    // the inputs each escape is followed by a character that is no hexadecimal digit, so it ends
    // where it should.
    const struct {
        QStringList arguments;
        std::string message;
    } cases[] = {
        {kGrid + QStringList{"--csv", "/nonexistent/\x1b]0;owned\x07.csv"},
         "Cannot save survey to '/nonexistent/\\x1B]0;owned\\x07.csv': No such file or directory"},
        {kGrid + QStringList{"--png", "/nonexistent/\x1b[2J.png"},
         "Cannot save map to '/nonexistent/\\x1B[2J.png': No such file or directory"},
        {kGrid + QStringList{"--config", "/nonexistent/\x1b[2J.kvl"},
         "Cannot open configuration '/nonexistent/\\x1B[2J.kvl': No such file or directory"},
        {kGrid + QStringList{"--patterns", "/nonexistent/\x1b[2J.csv"},
         "Cannot open training set '/nonexistent/\\x1B[2J.csv': No such file or directory"},
        {{"--rates", "0:\x1b[2J:1", "--momenta", "0:1:1"}, "--rates: '\\x1B[2J' is not a number"},
    };
    for (const auto& c : cases) {
        const Outcome outcome = Lab(c.arguments);
        // The cases mix outputs that cannot be made, status 1, with faulty arguments, status 2, so
        // the exact value is left to the tests above.
        EXPECT_NE(outcome.status, 0);
        // The first line is enough here, because the malformed rate is followed by the pointer to
        // the help and the other cases are not.
        EXPECT_EQ(test::FirstLineOf(outcome.err), "korvel-lab survey: " + c.message);
        // Searches the whole of stderr, so a raw escape byte after the first line is caught as
        // well.
        EXPECT_EQ(outcome.err.find('\x1b'), std::string::npos);
    }
}

}  // namespace
}  // namespace korvel
