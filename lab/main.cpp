// korvel-lab: the trainer's engine on the command line, for worksheets and
// for questions that take many runs to answer.
#include <cstdio>
#include <cstring>
#include <string>

#include "lab/Subcommands.h"

namespace {

struct Subcommand {
    const char* name;
    const char* summary;
    int (*run)(int argc, char** argv);
};

const Subcommand kSubcommands[] = {
    {"trace", "print every value a command stores, step by step", korvel::lab::RunTrace},
    {"survey", "train once for every learning rate, momentum and seed of a grid", korvel::lab::RunSurvey},
};

void PrintUsage(std::FILE* out) {
    std::fputs("Usage: korvel-lab COMMAND [OPTION]...\n"
               "The network of the Korvel trainer, on the command line.\n\nCommands:\n",
               out);
    for (const Subcommand& c : kSubcommands) std::fprintf(out, "  %-8s %s\n", c.name, c.summary);
    std::fputs("\n'korvel-lab COMMAND --help' describes a command's options.\n", out);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("korvel-lab: no command given\n", stderr);
        PrintUsage(stderr);
        return 2;
    }
    const char* first = argv[1];
    if (std::strcmp(first, "--help") == 0 || std::strcmp(first, "-h") == 0 || std::strcmp(first, "help") == 0) {
        PrintUsage(stdout);
        return 0;
    }
    if (std::strcmp(first, "--version") == 0 || std::strcmp(first, "-v") == 0) {
        std::puts("korvel-lab " KORVEL_VERSION);
        return 0;
    }
    for (const Subcommand& c : kSubcommands) {
        if (std::strcmp(first, c.name) == 0) {
            // The subcommand sees itself as the program: "korvel-lab trace".
            std::string name = std::string("korvel-lab ") + c.name;
            argv[1] = name.data();
            return c.run(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, "korvel-lab: unknown command '%s'\n", first);
    PrintUsage(stderr);
    return 2;
}
