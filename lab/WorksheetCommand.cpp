// korvel-lab worksheet: a step of the network for the student to work by
// hand, with its blanks, and the key in a file of its own; with
// --random-start and --count, a class set with a start state each.
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "config/Configuration.h"
#include "files/OutputFile.h"
#include "files/SafeFile.h"
#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/NetworkCommands.h"
#include "engine/NetworkFields.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "lab/CommandLine.h"
#include "lab/OffscreenApplication.h"
#include "lab/Subcommands.h"
#include "sheet/WorksheetFile.h"
#include "text/Exercise.h"
#include "text/TraceNotation.h"
#include "text/TraceText.h"
#include "text/Worksheet.h"

namespace korvel::lab {

namespace {

constexpr int kMaxCount = 500;
constexpr NetworkCommand kDefaultCommand = NetworkCommand::Cycle;

// "all", or groups by their words with commas between.
std::set<BlankGroup> ReadGroups(const std::string& text) {
    if (text == "all") return {AllGroups().begin(), AllGroups().end()};
    std::set<BlankGroup> groups;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        const std::size_t comma = std::min(text.find(',', begin), text.size());
        const std::string word = text.substr(begin, comma - begin);
        const std::optional<BlankGroup> group = GroupFromWord(word);
        if (!group) {
            throw UsageError("--blank '" + word + "' is not a group: all, or any of " +
                             JoinedWords(GroupWords(), ", ") + " with commas between");
        }
        groups.insert(*group);
        begin = comma + 1;
    }
    return groups;
}

// Which row of the XOR set a sheet works.
struct RowChoice {
    enum class Kind { Record, Random, Each, Fixed } kind = Kind::Record;
    int row = 0;
};

RowChoice ReadRow(const std::string& text) {
    if (text == "random") return {RowChoice::Kind::Random, 0};
    if (text == "each") return {RowChoice::Kind::Each, 0};
    int row = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), row);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || row < 0 ||
        row >= static_cast<int>(XorPatterns.size())) {
        throw UsageError("--row '" + text + "' is not a row of the XOR set (0 to 3), random or each");
    }
    return {RowChoice::Kind::Fixed, row};
}

struct Options {
    NetworkState start;
    std::vector<std::string> sets;  // applied again over each drawn start
    std::optional<std::uint32_t> seed;
    RowChoice row;
    int count = 1;
    NetworkCommand command = kDefaultCommand;
    WorksheetChoices choices;
    WorksheetFormat format = WorksheetFormat::Pdf;
    std::string output;
    std::string answers;
};

Options ReadOptions(const Arguments& arguments) {
    Options options;
    options.command = WordArgument(arguments, "command", StepCommands());
    options.choices.groups = ReadGroups(arguments.Value("blank"));
    options.choices.notation = WordArgument(arguments, "notation", NotationWords());
    if (!arguments.IsSet("format")) throw UsageError("--format is missing: " + JoinedWords(WorksheetFormatWords()));
    options.format = WordArgument(arguments, "format", WorksheetFormatWords());
    if (arguments.IsSet("rule")) options.choices.rule = WordArgument(arguments, "rule", RuleWords());
    if (!arguments.IsSet("output")) throw UsageError("--output is missing: the file the sheets are written to");
    // "-" is standard output, as it is for the survey's CSV, so a sheet can go
    // down a pipe; the writer writes through the stream's own descriptor.
    const auto fileOrStdout = [](std::string name) { return name == "-" ? std::string("/dev/stdout") : name; };
    options.output = fileOrStdout(arguments.Value("output"));
    if (options.output.empty()) throw UsageError("--output names no file");
    if (arguments.IsSet("answers")) {
        options.answers = fileOrStdout(arguments.Value("answers"));
        if (options.answers.empty()) throw UsageError("--answers names no file");
    }
    if (arguments.IsSet("random-start")) options.seed = ReadSeedOption("random-start", arguments.Value("random-start"));
    if (arguments.IsSet("count")) {
        if (!options.seed) throw UsageError("--count needs --random-start: a class set has a start state a sheet");
        options.count = ReadWholeOption("count", arguments.Value("count"), 1, kMaxCount);
        if (std::uint64_t{*options.seed} + static_cast<std::uint64_t>(options.count) - 1 > 0xffffffffu) {
            throw UsageError("--random-start with --count goes past the last seed, 4294967295");
        }
    }
    // A class set draws its rows unless told otherwise; a single sheet
    // works the record's own row.
    if (options.seed) options.row.kind = RowChoice::Kind::Random;
    if (arguments.IsSet("row")) {
        options.row = ReadRow(arguments.Value("row"));
        if (options.row.kind == RowChoice::Kind::Random && !options.seed) {
            throw UsageError("--row random needs --random-start: the row is drawn from the sheet's generator");
        }
    }
    options.start = ReadStartState(arguments);
    options.sets = arguments.Values("set");
    // A sheet with no blank is its own key: a choice of groups that the
    // command stores nothing of is a mistake, said before anything is made.
    const WorksheetPage probe = MakeWorksheetPage(NetworkState(), options.command, std::nullopt);
    bool anyBlank = false;
    for (std::size_t i = 0; i < probe.trace.Entries().size(); ++i) {
        anyBlank = anyBlank || IsBlankEntry(probe.trace, i, options.choices.groups);
    }
    if (!anyBlank) {
        throw UsageError("--blank " + arguments.Value("blank") + ": --command " +
                         std::string(CommandWord(options.command)) +
                         " stores none of it, so the sheet would have no blank");
    }
    std::vector<NamedFile> files;
    if (arguments.IsSet("config")) files.push_back({"config", arguments.Value("config"), false});
    files.push_back({"output", options.output, true});
    if (!options.answers.empty()) files.push_back({"answers", options.answers, true});
    CheckNamedFiles(files);
    return options;
}

// Made before any sheet is, so that an output that cannot be made is known at once.
std::unique_ptr<SafeFileWriter> OpenOutput(const std::string& name) {
    try {
        return OpenOutputFile(name);
    } catch (const FileError& error) {
        throw Error("Cannot save worksheet to '" + name + "': " + error.what());
    }
}

void Write(SafeFileWriter& out, const std::string& name, std::string_view bytes) {
    try {
        out.Write(bytes);
    } catch (const FileError& error) {
        throw Error("Cannot save worksheet to '" + name + "': " + error.what());
    }
}

// Everything that can fail (a full disk, a file size limit) fails here,
// while both targets are as they were.
void Prepare(SafeFileWriter& out, const std::string& name) {
    try {
        out.Prepare();
    } catch (const FileError& error) {
        throw Error("Cannot save worksheet to '" + name + "': " + error.what());
    }
}

void Commit(SafeFileWriter& out, const std::string& name) {
    try {
        out.Commit();
    } catch (const FileError& error) {
        throw Error("Cannot save worksheet to '" + name + "': " + error.what());
    }
}

// The names of the drawn weights that --set gives, for the note that they are kept.
std::string KeptWeights(const std::vector<std::string>& sets) {
    std::string kept;
    std::set<std::string> named;
    for (const std::string& assignment : sets) {
        const std::string name = assignment.substr(0, assignment.find('='));
        const bool drawn = std::any_of(kTrainableWeights.begin(), kTrainableWeights.end(),
                                       [&](const TrainableWeight& w) { return w.weight.name == name; });
        if (drawn && named.insert(name).second) kept += (kept.empty() ? "" : ", ") + name;
    }
    return kept;
}

// The sheet of index i, worked from its start; a sheet whose command raised
// stops at the failing store and keeps its error, and says so.
WorksheetPage MakePage(const Options& options, int i, bool& failed) {
    const std::optional<std::uint32_t> seed =
        options.seed ? std::optional<std::uint32_t>(*options.seed + static_cast<std::uint32_t>(i)) : std::nullopt;
    NetworkState start = options.start;
    std::optional<int> row;
    if (options.row.kind == RowChoice::Kind::Random) {
        int drawn = 0;
        start = RandomStartAndRow(options.start, *seed, drawn);
        row = drawn;
    } else if (seed) {
        start = RandomStart(options.start, *seed);
    }
    // A weight given with --set is kept on every sheet; --random-start draws the others.
    if (seed) {
        for (const std::string& assignment : options.sets) ApplyNetworkSet(assignment, start);
    }
    if (options.row.kind == RowChoice::Kind::Each) row = i % static_cast<int>(XorPatterns.size());
    if (options.row.kind == RowChoice::Kind::Fixed) row = options.row.row;
    if (row) PutRow(start, *row);
    WorksheetPage page = MakeWorksheetPage(start, options.command, seed,
                                           ChainRule(SheetRule(options.choices), options.choices.notation));
    page.row = row;
    if (!page.error.empty()) {
        failed = true;
        PrintMessage(&WorksheetCommandLine(), StoppedText("sheet " + std::to_string(i + 1), page.error));
    }
    return page;
}

// Writes the sheets and their key sheet by sheet, so that the memory does
// not grow with the count; as for trace, a sheet whose command raised is no
// command that ran.
int PrintPages(const Options& options, SafeFileWriter& sheets, SafeFileWriter* key) {
    bool failed = false;
    const PageMaker make = [&](int i) { return MakePage(options, i, failed); };
    const ByteSink toSheets = [&](std::string_view bytes) { Write(sheets, options.output, bytes); };
    const ByteSink toKey = [&](std::string_view bytes) { Write(*key, options.answers, bytes); };
    WriteWorksheets(options.count, make, options.choices, options.format, toSheets, key != nullptr ? &toKey : nullptr);
    // The sheets and their key are saved together, both or neither: new
    // sheets beside an old key would not match it.
    Prepare(sheets, options.output);
    if (key != nullptr) Prepare(*key, options.answers);
    Commit(sheets, options.output);
    if (key != nullptr) Commit(*key, options.answers);
    return failed ? kExitFailed : kExitDone;
}

int WorksheetWith(const Arguments& arguments) {
    const Options options = ReadOptions(arguments);
    if (options.seed) {
        if (const std::string kept = KeptWeights(options.sets); !kept.empty()) {
            PrintMessage(&WorksheetCommandLine(),
                         "--set " + kept + " is kept on every sheet; --random-start draws the other weights");
        }
    }
    // Every output is opened before the first sheet is made, so that one that
    // cannot be is known at once.
    std::unique_ptr<SafeFileWriter> sheets = OpenOutput(options.output);
    std::unique_ptr<SafeFileWriter> key = options.answers.empty() ? nullptr : OpenOutput(options.answers);
    return PrintPages(options, *sheets, key.get());
}

}  // namespace

const Command& WorksheetCommandLine() {
    static const Command command{
        "worksheet",
        "print worksheets of a step, with their key in a file of its own",
        "Works a command of the network from a start state and writes it as a worksheet: a title, a line for the "
        "student's name, the network with its start values, the values given, and the steps with their formulas, "
        "each chosen value a blank to fill in. The key, written with --answers, is the same sheet with every blank "
        "filled in.\n"
        "With --random-start SEED and --count N it makes a class set: N sheets whose start weights are drawn as "
        "Randomize Weights draws them, from the seeds SEED to SEED+N-1, one sheet a page, each carrying its seed; "
        "the key has the same pages in the same order.\n"
        "The top of each sheet names the rule it is worked by and where that rule differs from the other, and a "
        "box defines the sigmoid, its derivative, the net input and the rule's update with momentum.",
        {
            {"config", "FILE", "Start from the configuration in FILE (.kvl)."},
            {"set", "NAME=VALUE",
             "Set one value of the network by its name (Input1, Weight3, ExpectedOutput, ...), after --config; VALUE "
             "is read with \".\" as separator. May be given more than once."},
            {"random-start", "SEED",
             "Draw the nine weights as Randomize Weights does, from a generator seeded with SEED, after --config; a "
             "weight given with --set is kept, on every sheet, and only the others are drawn."},
            {"command", "COMMAND",
             "The command worked on the sheet: " + JoinedWords(StepCommands(), " or ", std::optional(kDefaultCommand)) +
                 ".",
             CommandWord(kDefaultCommand)},
            {"blank", "GROUP,...|all",
             "What the student fills in: all (default), or any of " + JoinedWords(GroupWords(), ", ") +
                 " with commas between.",
             "all"},
            {"notation", "NOTATION",
             "How the formulas are written: listing (default), the program's own names, or textbook, a course's "
             "symbols.",
             "listing"},
            {"rule", "RULE",
             "Whose back-propagation the sheet and its key work: korvel, the program's own (the default with the "
             "listing's names), textbook, a course's (the default with the textbook's symbols), or either, laid out "
             "in the notation's own rule, with the other rule's value beside a key's value where they differ."},
            {"row", "N|random|each",
             "The row of the XOR set each sheet works, put into Input1, Input2 and ExpectedOutput after --set: N "
             "(0 to 3), random (the default with --random-start: drawn from the sheet's own generator after its "
             "weights, so the seed gives the whole sheet), or each (the rows in turn across a class set). Without "
             "--random-start and --row, the sheet works the record's own inputs."},
            {"count", "N",
             "Make N sheets (1 to " + std::to_string(kMaxCount) +
                 "); needs --random-start. A PDF sheet is one or two pages (a Cycle's are two). "
                 "The sheets are written one at a time, so the memory a class set takes does not grow with N."},
            {"format", "FORMAT",
             "Write pdf, html (one file, the drawing inlined) or md (Markdown, blanks of underscores, no drawing)."},
            {"output", "FILE", "Write the sheets to FILE (- for standard output)."},
            {"answers", "FILE", "Write the key to FILE, which must not be the sheets' file."},
        }};
    return command;
}

int RunWorksheet(int argc, char** argv) {
    const auto app = MakeOffscreenApplication();
    return RunCommand(WorksheetCommandLine(), argc, argv, WorksheetWith);
}

}  // namespace korvel::lab
