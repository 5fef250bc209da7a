// korvel-lab trace: every value a command of the network stores, for
// worksheets and for checking a step by hand.
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "config/Configuration.h"
#include "config/PatternsFile.h"
#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/NetworkFields.h"
#include "engine/RowCheck.h"
#include "engine/RunOutcome.h"
#include "engine/SetSteps.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"
#include "lab/CommandLine.h"
#include "lab/Subcommands.h"
#include "text/TraceText.h"
#include "text/Verdict.h"

namespace korvel::lab {

namespace {

constexpr int kMaxRepeat = 100000;

// NAME=VALUE, the value read as the configuration file reads it, but the
// whole of it: what the file would quietly ignore is refused here.
void ApplySet(const std::string& assignment, NetworkState& net) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos) throw UsageError("--set '" + assignment + "' is not NAME=VALUE");
    const std::string name = assignment.substr(0, equals);
    const std::string text = assignment.substr(equals + 1);
    const NetworkField* field = FindNetworkField(name);
    if (field == nullptr) {
        throw UsageError("--set: '" + name + "' is not a value of the network (for example Weight1, Input2, " +
                         "ExpectedOutput, LearningRate, OldDelta5)");
    }
    std::size_t length = 0;
    const std::optional<float> value = ScanConfigurationNumber(text, length);
    if (length == 0 || length != text.size()) throw UsageError("--set " + name + ": " + EConvertError(text).what());
    if (!value) throw UsageError("--set " + name + ": '" + text + "' is beyond the range of a single");
    net.*field->field = *value;
}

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
bool UsesTrainingSet(const std::string& command) {
    return command == "train" || command == "next-row" || command == "epoch";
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

std::uint32_t ReadSeed(const std::string& text) {
    std::uint32_t seed = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seed);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw UsageError("--seed '" + text + "' is not a whole number from 0 to 4294967295");
    }
    return seed;
}

void RunCommand(const std::string& command, NetworkState& net, Training& training, Trace& trace) {
    if (command == "train") {
        Judged judged(training.classifier, std::int64_t{training.trainings++} * kSamplesPerRun);
        try {
            TrainRows(net, training.random, judged, training.set.rows, trace);
        } catch (const Error& error) {
            training.classifier.Stop(error.what());
            throw;
        }
    } else if (command == "next-row") {
        training.nextRow = NextRow(
            net, training.set.rows, training.nextRow, [](int) {}, trace);
    } else if (command == "epoch") {
        OneEpoch(
            net, training.set.rows, [](int) {}, trace);
    } else if (command == "forward") {
        FeedForward(net, trace);
    } else if (command == "backprop") {
        BackProp(net, trace);
    } else {
        Cycle(
            net, [](int) {}, trace);
    }
}

// Writes the runs one by one as they are made, so that a long --repeat holds
// one run's trace and its text at a time. The trace text streams them; each
// run's part goes out as soon as it is made.
class TraceWriter {
public:
    TraceWriter(const std::string& format, TraceNotation notation)
        : stream_(part_, TraceFormatNamed(format).value(), notation) {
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
            {"config", "FILE", "Start from the configuration in FILE (.kvl)."},
            {"set", "NAME=VALUE",
             "Set one value of the network by its name (Input1, Weight3, ExpectedOutput, OldDelta5, ...), after "
             "--config; VALUE is read with \".\" as separator. May be given more than once."},
            {"command", "COMMAND",
             "The command to run: forward, backprop, cycle (default), next-row (the next row of the training set "
             "into the inputs and the expected output, in the set's order, then a cycle; repeats walk on through "
             "the set), epoch (a cycle on every row of the set, in order) or train, a training run of 25,000 "
             "samples of which the last is traced.",
             "cycle"},
            {"patterns", "NAME|FILE.csv",
             "For next-row, epoch and train: the truth table to train on (xor, and, or, nand, nor, xnor; default xor) "
             "or the rows of "
             "FILE.csv (header Input1,Input2,ExpectedOutput, 1 to 16 rows, values read as the .kvl file reads them).",
             "xor"},
            {"seed", "S",
             "For train: seed the generator that picks the rows with S (default 1); a repeated run continues the "
             "sequence.",
             "1"},
            {"repeat", "N", "Run the command N times in a row (default 1).", "1"},
            {"format", "FORMAT", "Print as text (default), markdown, csv or json.", "text"},
            {"notation", "listing|textbook",
             "Name the values as the program's listing does (default) or with a textbook's symbols (x1, h3, o, delta5, "
             "w53 ...), noting where Korvel's rule is not the textbook's; CSV and JSON then add symbol and "
             "textbook_value, the value the textbook's rule would have stored, empty where it is the same.",
             "listing"},
        }};
    return command;
}

namespace {

int TraceWith(const Arguments& arguments) {
    NetworkState net;
    Training training;
    const std::string commandName = arguments.Value("command");
    if (commandName != "forward" && commandName != "backprop" && commandName != "cycle" &&
        !UsesTrainingSet(commandName)) {
        throw UsageError("--command '" + commandName + "' is not forward, backprop, cycle, next-row, epoch or train");
    }
    if (!UsesTrainingSet(commandName) && arguments.IsSet("patterns")) {
        throw UsageError("--patterns is only for --command next-row, epoch or train");
    }
    if (commandName != "train" && arguments.IsSet("seed")) throw UsageError("--seed is only for --command train");
    training.random.Seed(ReadSeed(arguments.Value("seed")));
    const std::string formatName = arguments.Value("format");
    if (formatName != "text" && formatName != "markdown" && formatName != "csv" && formatName != "json") {
        throw UsageError("--format '" + formatName + "' is not text, markdown, csv or json");
    }
    const std::optional<TraceNotation> notation = FindNotation(arguments.Value("notation"));
    if (!notation) throw UsageError("--notation '" + arguments.Value("notation") + "' is not listing or textbook");
    const std::string repeatText = arguments.Value("repeat");
    int repeats = 0;
    const auto [end, error] = std::from_chars(repeatText.data(), repeatText.data() + repeatText.size(), repeats);
    if (error != std::errc() || end != repeatText.data() + repeatText.size() || repeats < 1 || repeats > kMaxRepeat) {
        throw UsageError("--repeat '" + repeatText + "' is not a whole number from 1 to " + std::to_string(kMaxRepeat));
    }
    if (arguments.IsSet("config")) {
        try {
            LoadConfigurationFile(arguments.Value("config"), net);
        } catch (const Error& error) {
            throw InputError(error.what());
        }
    }
    for (const std::string& assignment : arguments.Values("set")) ApplySet(assignment, net);
    if (UsesTrainingSet(commandName)) {
        try {
            training.set = ChoosePatterns(arguments.Value("patterns"));
        } catch (const PatternsError& error) {
            throw InputError(error.what());
        }
    }
    // The trace has nowhere to go: say so before any of it is made.
    CheckStreamOpen(STDOUT_FILENO);
    const char* const program = "korvel-lab trace";

    TraceWriter writer(formatName, *notation);
    std::string failure;
    for (int run = 1; run <= repeats && failure.empty(); ++run) {
        Trace trace;
        try {
            RunCommand(commandName, net, training, trace);
        } catch (const Error& error) {
            failure = error.what();
        }
        writer.Add(TracedCommand{commandName, run, &trace, training.set.caption, *notation});
    }
    // A training run ends with its verdict: how the record now reads the
    // rows, and what the run did.
    std::optional<TraceVerdict> verdict;
    if (commandName == "train") {
        const RunVerdict run = training.classifier.Verdict();
        verdict = TraceVerdict{TrainedVerdictText(JudgeRows(net, training.set.rows), run), run};
    }
    // A trace cut short (a full disk, a closed pipe) is no run to report as done.
    const bool written = writer.Finish(verdict ? &*verdict : nullptr);
    const int writeError = writer.WriteError();
    if (!failure.empty()) std::fprintf(stderr, "korvel-lab: %s.\n", failure.c_str());
    if (!written) {
        std::fprintf(stderr, "%s: cannot write the trace: %s\n", program,
                     writeError != 0 ? std::strerror(writeError) : "write error");
    }
    return failure.empty() && written ? 0 : 1;
}

}  // namespace

void ApplyNetworkSet(const std::string& assignment, NetworkState& net) { ApplySet(assignment, net); }

int RunTrace(int argc, char** argv) { return RunCommand(TraceCommandLine(), argc, argv, TraceWith); }

}  // namespace korvel::lab
