// korvel's own command line: help and version answer and end the program,
// Qt's options pass through to the window, anything else is a usage error;
// and the built program does so without a display.
#include "ui/ProgramOptions.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace korvel {
namespace {

// Checks the command line at two levels. Ask calls AnswerCommandLine inside the test process,
// gives it temporary files as its two output streams, and returns the status with both texts. The
// last test starts the built program in a forked child and judges it by its exit status alone. An
// empty status stands for "go on to the window", so it differs from 0, which is a finished answer,
// and from 2, a usage error.
struct Answer {
    std::optional<int> status;
    std::string out;
    std::string err;
};

// Rewinds first because writing left the position at the end of the file. It also closes the file,
// which deletes a tmpfile, so a stream can be read this way only once.
std::string Contents(std::FILE* file) {
    std::rewind(file);
    std::string text;
    char buffer[512];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    return text;
}

// Takes the arguments by value since argv holds pointers into these very strings. The program name
// is inserted before the pointers are taken: an insertion can move the strings and would leave
// earlier pointers dangling.
Answer Ask(std::vector<std::string> args) {
    args.insert(args.begin(), "korvel");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    std::FILE* out = std::tmpfile();
    std::FILE* err = std::tmpfile();
    Answer answer;
    answer.status = AnswerCommandLine(static_cast<int>(argv.size()), argv.data(), out, err);
    answer.out = Contents(out);
    answer.err = Contents(err);
    return answer;
}

TEST(ProgramOptions, HelpAndVersionPrintAndEnd) {
    for (const char* option : {"--help", "-h"}) {
        const Answer a = Ask({option});
        EXPECT_EQ(a.status, 0) << option;
        EXPECT_TRUE(a.out.starts_with("Usage: korvel [OPTION]...\n")) << a.out;
        EXPECT_NE(a.out.find("-platform offscreen"), std::string::npos) << "names Qt's options as still working";
        EXPECT_EQ(a.err, "");
    }
    for (const char* option : {"--version", "-v"}) {
        const Answer a = Ask({option});
        EXPECT_EQ(a.status, 0) << option;
        EXPECT_EQ(a.out, "korvel " KORVEL_VERSION "\n");
    }
}

TEST(ProgramOptions, QtsOwnOptionsGoOnToTheWindow) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"-platform", "offscreen"},
        {"--platform=offscreen"},
        {"-style", "Fusion", "-reverse"},
        {"-qwindowgeometry", "640x480+10+10", "-qwindowtitle", "Class 3"},
    };
    for (const auto& args : cases) {
        const Answer a = Ask(args);
        // Compares with nullopt, not 0: a status of 0 would mean that the option was answered and
        // the program should end.
        EXPECT_EQ(a.status, std::nullopt) << (args.empty() ? "no arguments" : args.front());
        EXPECT_EQ(a.out + a.err, "");
    }
}

TEST(ProgramOptions, AnythingElseIsAUsageError) {
    const struct {
        std::vector<std::string> args;
        std::string firstLine;
    } cases[] = {
        {{"--bogus"}, "korvel: Unknown option 'bogus'."},
        {{"-x"}, "korvel: Unknown option 'x'."},
        {{"weights.kvl"}, "korvel: unexpected argument 'weights.kvl'"},
        {{"-platform"}, "korvel: Missing value after '-platform'."},
    };
    for (const auto& c : cases) {
        const Answer a = Ask(c.args);
        EXPECT_EQ(a.status, 2) << c.firstLine;
        EXPECT_EQ(a.err, c.firstLine + "\nTry 'korvel --help'.\n");
        EXPECT_EQ(a.out, "");
    }
}

// The program itself, with no display and no platform chosen: before, it
// opened a window (or failed to) and never came back.
TEST(ProgramOptions, TheProgramAnswersWithoutADisplay) {
    for (const char* option : {"--help", "--version", "--bogus"}) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            ::unsetenv("QT_QPA_PLATFORM");
            // The child's texts are thrown away; Ask has compared them already, and here only the
            // exit status counts.
            std::freopen("/dev/null", "w", stdout);
            std::freopen("/dev/null", "w", stderr);
            ::alarm(20);  // a program that does not end is killed, and fails the test
            ::execl(KORVEL_PROGRAM, KORVEL_PROGRAM, option, static_cast<char*>(nullptr));
            ::_exit(125);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The alarm set before execl stays pending in the new program. If it fires, the child dies
        // of a signal, WIFEXITED is false and the test stops here.
        ASSERT_TRUE(WIFEXITED(status)) << option << " did not end by itself";
        // A failed execl ends the child with 125, which matches neither 0 nor 2, so a program that
        // could not be started fails too.
        EXPECT_EQ(WEXITSTATUS(status), std::string(option) == "--bogus" ? 2 : 0) << option;
    }
}

}  // namespace
}  // namespace korvel
