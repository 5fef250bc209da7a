// korvel-lab trace: every value a command of the network stores, for
// worksheets and for checking a step by hand.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>
#include <deque>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "config/Configuration.h"
#include "engine/Errors.h"
#include "engine/Network.h"
#include "engine/NetworkFields.h"
#include "engine/Trace.h"
#include "engine/Training.h"
#include "lab/Subcommands.h"
#include "ui/TraceText.h"

namespace korvel::lab {

namespace {

constexpr int kMaxRepeat = 100000;

// A mistake in the arguments: one line saying what, then the usage.
struct UsageError {
    std::string message;
};

std::string Std(const QString& text) { return text.toStdString(); }

// NAME=VALUE, the value read as the configuration file reads it, but the
// whole of it: what the file would quietly ignore is refused here.
void ApplySet(const std::string& assignment, NetworkState& net) {
    const std::size_t equals = assignment.find('=');
    if (equals == std::string::npos) throw UsageError{"--set '" + assignment + "' is not NAME=VALUE"};
    const std::string name = assignment.substr(0, equals);
    const std::string text = assignment.substr(equals + 1);
    const NetworkField* field = FindNetworkField(name);
    if (field == nullptr) {
        throw UsageError{"--set: '" + name + "' is not a value of the network (for example Weight1, Input2, " +
                         "ExpectedOutput, LearningRate, OldDelta5)"};
    }
    std::size_t length = 0;
    const std::optional<float> value = ScanConfigurationNumber(text, length);
    if (length == 0 || length != text.size()) throw UsageError{"--set " + name + ": " + EConvertError(text).what()};
    if (!value) throw UsageError{"--set " + name + ": '" + text + "' is beyond the range of a single"};
    net.*field->field = *value;
}

void RunCommand(const std::string& command, NetworkState& net, Trace& trace) {
    if (command == "forward") {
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

}  // namespace

int RunTrace(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("korvel-lab");
    QCoreApplication::setApplicationVersion(KORVEL_VERSION);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Runs a command of the network from the trainer's start values and prints every value it stores, "
        "step by step, with its formula and the values it was made of.");
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption config(QStringLiteral("config"), "Start from the configuration in FILE (.kvl).", "FILE");
    const QCommandLineOption set(QStringLiteral("set"),
                                 "Set one value of the network by its name (Input1, Weight3, ExpectedOutput, "
                                 "OldDelta5, ...), after --config; VALUE is read with \".\" as separator. "
                                 "May be given more than once.",
                                 "NAME=VALUE");
    const QCommandLineOption command(QStringLiteral("command"),
                                     "The command to run: forward, backprop or cycle (default).", "COMMAND", "cycle");
    const QCommandLineOption repeat(QStringLiteral("repeat"), "Run the command N times in a row (default 1).", "N",
                                    "1");
    const QCommandLineOption format(QStringLiteral("format"), "Print as text (default), markdown, csv or json.",
                                    "FORMAT", "text");
    parser.addOptions({config, set, command, repeat, format});

    const auto usage = [&](const std::string& message) {
        std::fprintf(stderr, "%s: %s\n\n%s", argv[0], message.c_str(), Std(parser.helpText()).c_str());
        return 2;
    };
    if (!parser.parse(QCoreApplication::arguments())) return usage(Std(parser.errorText()));
    if (parser.isSet(help)) {
        std::fputs(Std(parser.helpText()).c_str(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::puts("korvel-lab " KORVEL_VERSION);
        return 0;
    }

    NetworkState net;
    std::string commandName;
    std::string formatName;
    int repeats = 0;
    try {
        if (!parser.positionalArguments().isEmpty()) {
            throw UsageError{"unexpected argument '" + Std(parser.positionalArguments().first()) + "'"};
        }
        commandName = Std(parser.value(command));
        if (commandName != "forward" && commandName != "backprop" && commandName != "cycle") {
            throw UsageError{"--command '" + commandName + "' is not forward, backprop or cycle"};
        }
        formatName = Std(parser.value(format));
        if (formatName != "text" && formatName != "markdown" && formatName != "csv" && formatName != "json") {
            throw UsageError{"--format '" + formatName + "' is not text, markdown, csv or json"};
        }
        bool isNumber = false;
        repeats = parser.value(repeat).toInt(&isNumber);
        if (!isNumber || repeats < 1 || repeats > kMaxRepeat) {
            throw UsageError{"--repeat '" + Std(parser.value(repeat)) + "' is not a whole number from 1 to " +
                             std::to_string(kMaxRepeat)};
        }
        if (parser.isSet(config)) {
            // A file that cannot be read is no mistake in the arguments: its
            // message alone, with the usage's exit status.
            try {
                LoadConfigurationFile(parser.value(config).toStdString(), net);
            } catch (const Error& error) {
                std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
                return 2;
            }
        }
        for (const QString& assignment : parser.values(set)) ApplySet(Std(assignment), net);
    } catch (const UsageError& error) {
        return usage(error.message);
    }

    // Each run's trace stays where it is while the later ones are added.
    std::deque<Trace> traces;
    std::vector<TracedCommand> commands;
    std::string failure;
    for (int run = 1; run <= repeats && failure.empty(); ++run) {
        Trace& trace = traces.emplace_back();
        try {
            RunCommand(commandName, net, trace);
        } catch (const Error& error) {
            failure = error.what();
        }
        commands.push_back(TracedCommand{commandName, run, &trace});
    }
    const std::string out = Render(formatName, commands);
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
    if (!failure.empty()) {
        std::fprintf(stderr, "korvel-lab: %s.\n", failure.c_str());
        return 1;
    }
    return 0;
}

}  // namespace korvel::lab
