// What every korvel-lab command does alike, run as a user runs it: the
// platform it draws on, the arguments it is given, its outputs against each
// other and against its inputs, and a closed standard output.
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/Configuration.h"
#include "engine/Network.h"
#include "tests/support/RunLab.h"

namespace {

using korvel::test::LabResult;
using korvel::test::LabRunOptions;
using korvel::test::ReadWholeFile;
using korvel::test::RunLab;

// Builds a path in the scratch folder without creating or clearing the file. A file left by an
// earlier test or run stays there, so a test that checks for presence or absence removes the name
// first.
std::string In(const std::string& name) { return korvel::test::LabScratch() + "/" + name; }

// Each range starts and ends on the same number and there is a single seed, which keeps these runs
// short. With --quiet a good run is expected to leave standard error empty, which the first test
// compares exactly.
const std::vector<std::string> kSmallSurvey = {"survey",    "--rates", "0.5:0.5:1", "--momenta",
                                               "0.9:0.9:1", "--seeds", "1",         "--quiet"};

// Appends to a copy, so the shared constant stays as it is and the command's name stays at
// args[0], from which the tests build the expected message prefix.
std::vector<std::string> Survey(std::vector<std::string> more) {
    std::vector<std::string> args = kSmallSurvey;
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The commands that draw need no display, whatever platform the environment
// asks for: none that cannot start here ends them, with a word or without.
TEST(LabCommands, DrawOnTheOffscreenPlatformWhateverTheEnvironmentSays) {
    // The platform entry stands last in each list, because the trace label below takes
    // environment.back() to say which environment failed.
    const std::vector<std::vector<std::string>> environments = {
        {"DISPLAY", "QT_QPA_PLATFORM=xcb"},
        {"WAYLAND_DISPLAY", "QT_QPA_PLATFORM=wayland"},
        {"QT_QPA_PLATFORM=no-such-platform"},
    };
    // Each command here must put something on standard output, or the check for non-empty output
    // fails. That is why the map goes to /dev/stdout and not to a file. The help calls are
    // included because they too must not depend on a display.
    const std::vector<std::vector<std::string>> commands = {
        {"worksheet", "--format", "md", "--output", "-"},
        Survey({"--csv", "-"}),
        {"map", "--png", "/dev/stdout", "--size", "200x150"},
        {"worksheet", "--help"},
        {"survey", "--help"},
        {"map", "--help"},
    };
    for (const auto& environment : environments) {
        for (const auto& command : commands) {
            SCOPED_TRACE(environment.back() + " " + command[0] + " " + command[1]);
            LabRunOptions options;
            options.environment = environment;
            const LabResult run = RunLab(command, options);
            // Qt aborts a program whose platform plugin cannot be loaded, so the signal is checked
            // apart from the exit status.
            EXPECT_EQ(run.signal, 0);
            EXPECT_EQ(run.status, 0);
            EXPECT_EQ(run.err, "");
            EXPECT_FALSE(run.out.empty());
        }
    }
}

// The toolkit's own options are no options of a command: a value that looks
// like one is a value, and one given alone is refused like any unknown option.
TEST(LabCommands, TheToolkitTakesNoneOfTheArguments) {
    // Without this, a file left by an earlier run could pass for the output of this one.
    std::filesystem::remove(In("-reverse"));
    LabRunOptions there;
    // The name has to be given bare to look like an option, so the run starts in the scratch
    // folder, where the relative path lands.
    there.workingDirectory = korvel::test::LabScratch();
    const LabResult value = RunLab({"worksheet", "--format", "md", "--output", "-reverse"}, there);
    EXPECT_EQ(value.status, 0) << value.err;
    // rfind with position 0 can match at the very start only, which makes it a starts-with test
    // that does not search the whole file.
    EXPECT_EQ(ReadWholeFile(In("-reverse")).rfind("# Korvel worksheet:", 0), 0u);

    // A Qt application object that is handed the arguments takes -platform and its value out of
    // them. The refusal by name shows that the command's own parser still saw the option.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"worksheet", "--format", "md", "--output", "-", "-platform", "minimal"},
          Survey({"--csv", "-", "-platform", "minimal"})}) {
        const LabResult run = RunLab(args);
        EXPECT_EQ(run.status, 2) << args[0];
        EXPECT_EQ(korvel::test::FirstLineOf(run.err), "korvel-lab " + args[0] + ": Unknown option 'platform'.");
        EXPECT_EQ(run.out, "");
    }
}

// The commands reach descriptor 1 by different spellings: by default, as "-", as /dev/stdout, as
// /dev/fd/1, and through --answers while --output is a plain file. The status is 1 and not 2,
// because the arguments themselves are in order.
TEST(LabCommands, EveryCommandSaysAClosedStandardOutputIsClosed) {
    const std::vector<std::vector<std::string>> commands = {
        {"trace"},
        {"worksheet", "--format", "md", "--output", "-"},
        {"worksheet", "--format", "md", "--output", "/dev/stdout"},
        {"worksheet", "--format", "md", "--output", In("closed.md"), "--answers", "-"},
        Survey({"--csv", "-"}),
        Survey({"--png", "/dev/fd/1"}),
        {"map", "--png", "/dev/stdout"},
    };
    // Needed for the check after the loop: a closed.md from an earlier run would look like one
    // written before the refusal.
    std::filesystem::remove(In("closed.md"));
    for (const auto& command : commands) {
        SCOPED_TRACE(command.back());
        LabRunOptions closed;
        closed.closeOutput = true;
        const LabResult run = RunLab(command, closed);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err, "korvel-lab " + command[0] + ": standard output is closed\n");
    }
    EXPECT_FALSE(std::filesystem::exists(In("closed.md"))) << "refused before anything was written";
}

// The name serves as the test's name and as its scratch folder, so it must be unique and hold
// nothing but letters and digits, as GoogleTest asks.
struct Clash {
    const char* name;
    std::vector<std::string> args;  // "@name" is a file in the scratch folder
    const char* message;            // after "korvel-lab <command>: "
};

// GoogleTest finds this by argument-dependent lookup. Without it a case would be printed as raw
// bytes, pointers included, which differ from run to run.
void PrintTo(const Clash& c, std::ostream* out) { *out << c.name; }

class OutputClash : public ::testing::TestWithParam<Clash> {};

// Refused before the first run, the files as they were: the inputs, and an
// existing output.
TEST_P(OutputClash, IsAUsageErrorNamingBothOptions) {
    const Clash& c = GetParam();
    const std::string dir = In(c.name);
    // The folder is emptied first because create_symlink throws when link.csv already exists, and
    // because new.csv must be absent at the start for the last check to mean anything.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directory(dir);
    const std::string rows = "Input1,Input2,ExpectedOutput\n0,0,0\n1,1,1\n";
    // The unnamed stream is closed at the end of the statement, so the rows are on disk before the
    // program starts.
    std::ofstream(dir + "/rows.csv") << rows;
    korvel::SaveConfigurationFile(dir + "/cfg.kvl", korvel::NetworkState());
    // The saved bytes are read back instead of spelled out, so the comparison after the run does
    // not depend on the file format.
    const std::string config = ReadWholeFile(dir + "/cfg.kvl");
    std::ofstream(dir + "/old.csv") << "old\n";
    // Gives old.csv a second name that differs as text, so comparing the two paths as strings
    // would not find the clash.
    std::filesystem::create_symlink(dir + "/old.csv", dir + "/link.csv");
    std::vector<std::string> args = c.args;
    for (std::string& a : args) {
        // "@./new.csv" becomes dir + "/./new.csv", another spelling of dir + "/new.csv". Arguments
        // without the mark, such as "-" and /dev/stdout, pass through unchanged.
        if (a.rfind("@", 0) == 0) a = dir + "/" + a.substr(1);
    }
    const LabResult run = RunLab(args);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err, "korvel-lab " + args[0] + ": " + c.message + "\nTry 'korvel-lab " + args[0] + " --help'.\n");
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ReadWholeFile(dir + "/rows.csv"), rows);
    EXPECT_EQ(ReadWholeFile(dir + "/cfg.kvl"), config);
    EXPECT_EQ(ReadWholeFile(dir + "/old.csv"), "old\n");
    EXPECT_FALSE(std::filesystem::exists(dir + "/new.csv"));
}

// There are two wordings: two outputs on one file, and an output on an input, where the input's
// option is named first. OneDescriptor and KeyAndSheetsOnOneStream pair "-" with /dev/stdout, two
// names of descriptor 1.
INSTANTIATE_TEST_SUITE_P(
    LabCommands, OutputClash,
    ::testing::Values(Clash{"NewFileTwice", Survey({"--csv", "@new.csv", "--png", "@new.csv"}),
                            "--csv and --png name the same file: one output would write over the other"},
                      Clash{"ThroughADot", Survey({"--csv", "@new.csv", "--png", "@./new.csv"}),
                            "--csv and --png name the same file: one output would write over the other"},
                      Clash{"ThroughALink", Survey({"--csv", "@old.csv", "--png", "@link.csv"}),
                            "--csv and --png name the same file: one output would write over the other"},
                      Clash{"OneDescriptor", Survey({"--csv", "-", "--png", "/dev/stdout"}),
                            "--csv and --png name the same file: one output would write over the other"},
                      Clash{"OverTheTrainingSet", Survey({"--patterns", "@rows.csv", "--csv", "@rows.csv"}),
                            "--patterns and --csv name the same file: the output would write over the input"},
                      Clash{"OverTheStart", Survey({"--start", "@cfg.kvl", "--png", "@cfg.kvl"}),
                            "--start and --png name the same file: the output would write over the input"},
                      Clash{"OverTheConfig", Survey({"--config", "@cfg.kvl", "--csv", "@cfg.kvl"}),
                            "--config and --csv name the same file: the output would write over the input"},
                      Clash{"SheetsOverTheConfig",
                            {"worksheet", "--config", "@cfg.kvl", "--format", "md", "--output", "@cfg.kvl"},
                            "--config and --output name the same file: the output would write over the input"},
                      Clash{"KeyOverTheConfig",
                            {"worksheet", "--config", "@cfg.kvl", "--format", "md", "--output", "-", "--answers",
                             "@./cfg.kvl"},
                            "--config and --answers name the same file: the output would write over the input"},
                      Clash{"MapOverTheConfig",
                            {"map", "--config", "@cfg.kvl", "--png", "@cfg.kvl"},
                            "--config and --png name the same file: the output would write over the input"},
                      Clash{"MapOverTheTrainingSet",
                            {"map", "--patterns", "@rows.csv", "--png", "@./rows.csv"},
                            "--patterns and --png name the same file: the output would write over the input"},
                      Clash{"KeyAndSheetsOnOneStream",
                            {"worksheet", "--format", "md", "--output", "-", "--answers", "/dev/stdout"},
                            "--output and --answers name the same file: one output would write over the other"}),
    [](const auto& info) { return std::string(info.param.name); });

// Two names of one device are written into, each: nothing is replaced.
TEST(LabCommands, ADeviceNamedTwiceIsNoClash) {
    // The counterpart of the clashes above: equal paths alone are not enough for a refusal, so a
    // check that compared nothing but the names would fail here.
    const LabResult run = RunLab(Survey({"--csv", "/dev/null", "--png", "/dev/null"}));
    EXPECT_EQ(run.status, 0) << run.err;
}

}  // namespace
