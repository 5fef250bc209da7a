// korvel-lab: the trainer's engine on the command line, for worksheets and
// for questions that take many runs to answer.
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "engine/FloatEnvironment.h"
#include "files/SafeFile.h"
#include "lab/CommandLine.h"
#include "lab/Subcommands.h"

namespace {

// One row of the dispatch table: face yields the command's name and summary, run takes over with
// the remaining arguments. Both are called without a null check, so every row must fill both.
struct Subcommand {
    const korvel::lab::Command& (*face)();
    int (*run)(int argc, char** argv);
};

// The order here is the order of the help listing and of the lookup in main, where the first
// matching name wins.
const Subcommand kSubcommands[] = {
    {korvel::lab::TraceCommandLine, korvel::lab::RunTrace},
    {korvel::lab::SurveyCommandLine, korvel::lab::RunSurvey},
    {korvel::lab::WorksheetCommandLine, korvel::lab::RunWorksheet},
    {korvel::lab::MapCommandLine, korvel::lab::RunMap},
};

void PrintUsage() {
    std::fputs(
        "Usage: korvel-lab COMMAND [OPTION]...\n"
        "The network of the Korvel trainer, on the command line.\n\nCommands:\n",
        stdout);
    for (const Subcommand& c : kSubcommands) {
        const korvel::lab::Command& command = c.face();
        // The views need not end in a null, so each length goes in as the precision; names are
        // padded to nine columns.
        std::printf("  %-9.*s %.*s\n", static_cast<int>(command.name.size()), command.name.data(),
                    static_cast<int>(command.summary.size()), command.summary.data());
    }
    std::fputs("\n'korvel-lab COMMAND --help' describes a command's options.\n", stdout);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace korvel::lab;
    // Every command runs the engine in this thread (the survey's threads set their own).
    const korvel::ExactFloatEnvironment exact;
    KeepStandardDescriptorsOpen();
    // An interrupted save leaves no temporary file beside its target.
    korvel::InstallTemporaryFileCleanup();
    if (argc < 2) return UsageFailure(nullptr, "no command given");
    const std::string_view first = argv[1];
    if (first == "--help" || first == "-h" || first == "help" || first == "--version" || first == "-v") {
        try {
            CheckStreamOpen(STDOUT_FILENO);
        } catch (const korvel::Error& error) {
            PrintMessage(nullptr, error.what());
            return kExitFailed;
        }
        if (first == "--version" || first == "-v") {
            std::fputs(VersionText().c_str(), stdout);
        } else {
            PrintUsage();
        }
        // Text may sit in the stdio buffer until here, so a failed write, as on a full disk, can
        // first show in the flush and has to decide the exit status.
        return std::fflush(stdout) == 0 ? kExitDone : kExitFailed;
    }
    for (const Subcommand& c : kSubcommands) {
        // The command's own name becomes its argv[0]: for 'korvel-lab COMMAND --help' argc falls
        // from 3 to 2 and argv[1] is '--help'.
        if (first == c.face().name) return c.run(argc - 1, argv + 1);
    }
    return UsageFailure(nullptr, "unknown command '" + std::string(first) + "'");
}
