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
#include <string>
#include <utility>
#include <vector>

#include "config/Configuration.h"
#include "config/PatternsFile.h"
#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/NetworkFields.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "engine/TruthTables.h"
#include "lab/CommandLine.h"
#include "lab/Subcommands.h"
#include "text/TraceText.h"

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

// What --command train runs on: the training set, the button's name for it,
// and one generator that later repeats continue, as pressing the button again does.
struct Training {
    PatternSet set;
    std::string caption;
    Random random;
};

class Unheard final : public TrainingListener {
public:
    void Report(const TrainingReport&) override {}
    void Finished() override {}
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
        Unheard unheard;
        TrainRows(net, training.random, unheard, training.set.Rows, trace);
    } else if (command == "forward") {
        FeedForward(net, trace);
    } else if (command == "backprop") {
        BackProp(net, trace);
    } else {
        Cycle(
            net, [](int) {}, trace);
    }
}

std::string Render(const std::string& format, const std::vector<TracedCommand>& commands) {
    if (format == "markdown") return TraceMarkdown(commands);
    if (format == "csv") return TraceCsv(commands);
    if (format == "json") return TraceJson(commands);
    return TraceText(commands);
}

// Writes the runs one by one as they are made, so that a long --repeat holds
// one run's trace at a time, not all of them and all their text. The bytes
// are those of rendering every run at once: the text and Markdown put a blank
// line between runs, the CSV has its header once, the JSON is one array.
class TraceWriter {
public:
    explicit TraceWriter(std::string format) : format_(std::move(format)) {}

    void Add(const TracedCommand& command) {
        std::string part = Render(format_, {command});
        if (format_ == "csv") {
            if (runs_ > 0) part.erase(0, part.find('\n') + 1);
        } else if (format_ == "json") {
            // "[\n  {...},\n  {...}\n]\n", or "[]\n" for a run that stored nothing.
            if (part.size() <= 3) {
                part.clear();
            } else {
                part = part.substr(1, part.size() - 4);
                if (items_ > 0) part.insert(0, ",");
                ++items_;
            }
            if (runs_ == 0) part.insert(0, "[");
        } else if (runs_ > 0) {
            part.insert(0, "\n");
        }
        ++runs_;
        Write(part);
    }

    // Ends the output; false when any of it could not be written.
    bool Finish() {
        if (format_ == "json") Write(runs_ == 0 ? "[]\n" : items_ == 0 ? "]\n" : "\n]\n");
        errno = 0;
        if (ok_ && std::fflush(stdout) != 0) Fail();
        return ok_;
    }

    int WriteError() const { return error_; }

private:
    void Write(const std::string& text) {
        if (!ok_ || text.empty()) return;
        errno = 0;
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) Fail();
    }
    void Fail() {
        ok_ = false;
        error_ = errno;
    }

    std::string format_;
    int runs_ = 0;
    int items_ = 0;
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
             "The command to run: forward, backprop, cycle (default) or train, a training run of 25,000 samples of "
             "which the last is traced.",
             "cycle"},
            {"patterns", "NAME|FILE.csv",
             "For train: the truth table to train on (xor, and, or, nand, nor, xnor; default xor) or the rows of "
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
    if (commandName != "forward" && commandName != "backprop" && commandName != "cycle" && commandName != "train") {
        throw UsageError("--command '" + commandName + "' is not forward, backprop, cycle or train");
    }
    for (const char* trainOnly : {"patterns", "seed"}) {
        if (commandName != "train" && arguments.IsSet(trainOnly)) {
            throw UsageError("--" + std::string(trainOnly) + " is only for --command train");
        }
    }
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
    if (commandName == "train") {
        try {
            training.set = ChoosePatterns(arguments.Value("patterns"));
        } catch (const PatternsError& error) {
            throw InputError(error.what());
        }
        const TruthTable* table = FindTruthTable(training.set.Name);
        training.caption = table != nullptr ? std::string(table->caption) : "Custom";
    }
    // The trace has nowhere to go: say so before any of it is made.
    CheckStreamOpen(STDOUT_FILENO);
    const char* const program = "korvel-lab trace";

    TraceWriter writer(formatName);
    std::string failure;
    for (int run = 1; run <= repeats && failure.empty(); ++run) {
        Trace trace;
        try {
            RunCommand(commandName, net, training, trace);
        } catch (const Error& error) {
            failure = error.what();
        }
        writer.Add(TracedCommand{commandName, run, &trace, training.caption, *notation});
    }
    // A trace cut short (a full disk, a closed pipe) is no run to report as done.
    const bool written = writer.Finish();
    const int writeError = writer.WriteError();
    if (!failure.empty()) std::fprintf(stderr, "korvel-lab: %s.\n", failure.c_str());
    if (!written) {
        std::fprintf(stderr, "%s: cannot write the trace: %s\n", program,
                     writeError != 0 ? std::strerror(writeError) : "write error");
    }
    return failure.empty() && written ? 0 : 1;
}

}  // namespace

int RunTrace(int argc, char** argv) { return RunCommand(TraceCommandLine(), argc, argv, TraceWith); }

}  // namespace korvel::lab
