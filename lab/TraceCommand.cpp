// korvel-lab trace: every value a command of the network stores, for
// worksheets and for checking a step by hand.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/NetworkCommands.h"
#include "engine/RowCheck.h"
#include "engine/RunOutcome.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"
#include "lab/CommandLine.h"
#include "lab/NetworkOptions.h"
#include "lab/Subcommands.h"
#include "text/NumberText.h"
#include "text/TraceText.h"
#include "text/Verdict.h"

namespace korvel::lab {

namespace {

constexpr int kMaxRepeat = 100000;
constexpr NetworkCommand kDefaultCommand = NetworkCommand::Cycle;

// What --command train runs on: the training set, and one generator that
// later repeats continue, as pressing the button again does.
struct Training {
    TrainingSet set = XorSet();
    Random random;
    RunClassifier classifier;  // one verdict for all the repeats, as for one long run
    int trainings = 0;
    std::size_t nextRow = 0;  // the row the next Next Row takes; repeats walk on through the set
};

// The commands that walk or train on a training set, and so take --patterns.
bool UsesTrainingSet(NetworkCommand command) {
    return command == NetworkCommand::Train || command == NetworkCommand::NextRow || command == NetworkCommand::Epoch;
}

// Hands the run's reports to its classifier, the sample counted over every
// training of the run, as the classifier counts them.
class Judged final : public TrainingListener {
public:
    Judged(RunClassifier& classifier, std::int64_t firstSample) : classifier_(classifier), first_(firstSample) {}
    void Report(const TrainingReport& report) override {
        classifier_.Report(first_ + report.SampleIndex, report.ErrorSum);
    }
    void Finished() override {}

private:
    RunClassifier& classifier_;
    std::int64_t first_;
};

void RunCommand(NetworkCommand command, NetworkState& net, Training& training, Trace& trace) {
    if (command == NetworkCommand::NextRow || command == NetworkCommand::Epoch) {
        Judged unheard(training.classifier, 0);  // a walk makes no reports
        TrainingInputs inputs{training.random, unheard, training.set.rows, &training.nextRow};
        CommandRow(command).run(net, &inputs, trace);
        return;
    }
    if (command != NetworkCommand::Train) {
        CommandRow(command).run(net, nullptr, trace);
        return;
    }
    Judged judged(training.classifier, std::int64_t{training.trainings++} * kSamplesPerRun);
    TrainingInputs inputs{training.random, judged, training.set.rows};
    try {
        CommandRow(command).run(net, &inputs, trace);
    } catch (const Error& error) {
        training.classifier.Stop(error.what());
        throw;
    }
}

// Writes the runs one by one as they are made, so that a long --repeat holds
// one run's trace and its text at a time. The trace text streams them; each
// run's part goes out as soon as it is made.
class TraceWriter {
public:
    TraceWriter(TraceFormat format, TraceNotation notation) : stream_(part_, format, notation) {
        stream_.Begin();
        WritePart();
    }

    void Add(const TracedCommand& command) {
        stream_.Add(command);
        WritePart();
    }

    // Ends the output, with the run's verdict where there is one; false when
    // any of it could not be written.
    bool Finish(const TraceVerdict* verdict = nullptr) {
        stream_.End(verdict);
        WritePart();
        errno = 0;
        if (ok_ && std::fflush(stdout) != 0) Fail();
        return ok_;
    }

    int WriteError() const { return error_; }

private:
    void WritePart() {
        const std::string text = part_.str();
        part_.str({});
        if (!ok_ || text.empty()) return;
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) Fail();
    }
    void Fail() {
        ok_ = false;
        error_ = errno;
    }

    std::ostringstream part_;
    TraceStream stream_;
    bool ok_ = true;
    int error_ = 0;
};

}  // namespace

const Command& TraceCommandLine() {
    static const Command command{
        "trace",
        "print every value a command stores, step by step",
        "Runs a command of the network from the trainer's start values and prints every value it stores, step by "
        "step, with its formula and the values it was made of.",
        {
            ConfigOption(),
            SetOption(),
            {"command", "COMMAND",
             "The command to run: " + JoinedWords(NetworkCommands(), " or ", std::optional(kDefaultCommand)) +
                 ". next-row puts the training set's next row, in its order, into the inputs and the expected "
                 "output, then cycles (repeats walk on through the set); epoch cycles every row of the set in "
                 "order; train is a training run of " +
                 GroupedNumber(kSamplesPerRun) + " samples of which the last is traced.",
             CommandWord(kDefaultCommand)},
            PatternsOption("For next-row, epoch and train: the truth table to train on"),
            {"seed", "S",
             "For train: seed the generator that picks the rows with S (default 1); a repeated run continues the "
             "sequence.",
             "1"},
            {"repeat", "N", "Run the command N times in a row (default 1).", "1"},
            {"format", "FORMAT",
             "Print as " + JoinedWords(TraceFormatWords(), " or ", std::optional(TraceFormat::Text)) + ".",
             WordOf(TraceFormatWords(), TraceFormat::Text)},
            {"notation", "listing|textbook",
             "Name the values as the program's listing does (default) or with a textbook's symbols (x1, h3, o, delta5, "
             "w53 ...), noting where Korvel's rule is not the textbook's; CSV and JSON then add symbol and "
             "textbook_value, the value the textbook's rule would have stored, empty where it is the same.",
             "listing"},
        }};
    return command;
}

namespace {

// What the arguments ask for, read and checked before anything runs.
struct TraceOptions {
    NetworkState start;
    NetworkCommand command = kDefaultCommand;
    TraceFormat format = TraceFormat::Text;
    TraceNotation notation = TraceNotation::Listing;
    int repeats = 1;
    TrainingSet set = XorSet();
    std::uint32_t seed = 1;
};

TraceOptions ReadOptions(const Arguments& arguments) {
    TraceOptions options;
    options.command = WordArgument(arguments, "command", NetworkCommands());
    if (!UsesTrainingSet(options.command) && arguments.IsSet("patterns")) {
        throw UsageError("--patterns is only for --command next-row, epoch or train");
    }
    if (options.command != NetworkCommand::Train && arguments.IsSet("seed")) {
        throw UsageError("--seed is only for --command train");
    }
    options.seed = ReadSeedOption("seed", arguments.Value("seed"));
    options.format = WordArgument(arguments, "format", TraceFormatWords());
    options.notation = WordArgument(arguments, "notation", NotationWords());
    options.repeats = ReadWholeOption("repeat", arguments.Value("repeat"), 1, kMaxRepeat);
    options.start = ReadStartState(arguments);
    if (UsesTrainingSet(options.command)) options.set = ReadTrainingSet(arguments);
    return options;
}

// What the runs did: the error that stopped one, and whether all of the
// trace went out.
struct TraceOutcome {
    std::string failure;  // the message of the error that ended the last run; empty when every run ran to its end
    bool written = true;
    int writeError = 0;  // errno of the write that failed, 0 for none known
};

// Runs the command the times asked, writing each run's trace as it is made
// and, after a training, its verdict.
TraceOutcome RunTraces(const TraceOptions& options) {
    NetworkState net = options.start;
    Training training;
    training.set = options.set;
    training.random.Seed(options.seed);
    TraceWriter writer(options.format, options.notation);
    TraceOutcome outcome;
    for (int run = 1; run <= options.repeats && outcome.failure.empty(); ++run) {
        Trace trace;
        try {
            RunCommand(options.command, net, training, trace);
        } catch (const Error& error) {
            outcome.failure = error.what();
        }
        writer.Add(TracedCommand{options.command, run, &trace, training.set.caption, options.notation});
    }
    // A training run ends with its verdict: how the record now reads the
    // rows, and what the run did.
    std::optional<TraceVerdict> verdict;
    if (options.command == NetworkCommand::Train) {
        const RunVerdict run = training.classifier.Verdict();
        verdict = TraceVerdict{TrainedVerdictText(JudgeRows(net, training.set.rows), run), run};
    }
    outcome.written = writer.Finish(verdict ? &*verdict : nullptr);
    outcome.writeError = writer.WriteError();
    return outcome;
}

// The messages of the runs, and the exit status: a run that raised, or a
// trace cut short (a full disk, a closed pipe), is no run to report as done.
int PrintOutcome(const TraceOutcome& outcome) {
    const Command& trace = TraceCommandLine();
    if (!outcome.failure.empty()) PrintMessage(&trace, outcome.failure + ".");
    if (!outcome.written) {
        PrintMessage(&trace, std::string("cannot write the trace: ") +
                                 (outcome.writeError != 0 ? std::strerror(outcome.writeError) : "write error"));
    }
    return outcome.failure.empty() && outcome.written ? kExitDone : kExitFailed;
}

int TraceWith(const Arguments& arguments) {
    const TraceOptions options = ReadOptions(arguments);
    // The trace has nowhere to go: say so before any of it is made.
    CheckStreamOpen(STDOUT_FILENO);
    return PrintOutcome(RunTraces(options));
}

}  // namespace

int RunTrace(int argc, char** argv) { return RunCommand(TraceCommandLine(), argc, argv, TraceWith); }

}  // namespace korvel::lab
