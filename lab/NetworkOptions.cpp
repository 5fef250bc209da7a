/*
 * Gives the commands shared option rows and the readers for their values, so that a start state, a
 * training set or a number is understood in one way. ReadStartState builds the record in layers,
 * the configuration file first and then the --set assignments in order, so a later one wins.
 * Trouble with a file becomes an InputError and a badly formed value a UsageError, which
 * RunCommand reports differently.
 */
#include "lab/NetworkOptions.h"

#include <charconv>
#include <limits>
#include <optional>

#include "config/Configuration.h"
#include "config/PatternsFile.h"
#include "engine/Errors.h"
#include "engine/NetworkFields.h"
#include "engine/Training.h"

namespace korvel::lab {

namespace {

std::int64_t ReadWhole(std::string_view option, const std::string& text, std::int64_t low, std::int64_t high) {
    std::int64_t value = 0;
    // The number must fill the text: "12a" stops at the a and is refused, as are a leading blank
    // or plus sign, which from_chars does not take. Overflow comes back as an error. 64 bits leave
    // room for the largest seed, 4294967295.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < low || value > high) {
        throw UsageError("--" + std::string(option) + " '" + text + "' is not a whole number from " +
                         std::to_string(low) + " to " + std::to_string(high));
    }
    return value;
}

}  // namespace

Option ConfigOption() { return {"config", "FILE", "Start from the configuration in FILE (.kvl)."}; }

Option SetOption() {
    return {"set", "NAME=VALUE",
            "Set one value of the network by its name (Input1, Weight3, ExpectedOutput, OldDelta5, ...), after "
            "--config; VALUE is read with \".\" as separator. May be given more than once."};
}

// The default named in the help and the one used both come from the first truth table. The option
// keeps only a view of that name, so the table must outlive it.
Option PatternsOption(std::string_view use) {
    return {"patterns", "NAME|FILE.csv",
            std::string(use) + " (" + TruthTableNames() + "; default " + std::string(TruthTables().front().name) +
                ") or the rows of FILE.csv (header Input1,Input2,ExpectedOutput, 1 to " +
                std::to_string(kMaxTrainingRows) + " rows, values read as the .kvl file reads them).",
            TruthTables().front().name};
}

NetworkState ReadStartState(const Arguments& arguments) {
    NetworkState net;
    if (arguments.IsSet("config")) {
        try {
            // A failed load throws, so a partly filled record does not reach the caller.
            LoadConfigurationFile(arguments.Value("config"), net);
        } catch (const Error& error) {
            throw InputError(error.what());
        }
    }
    for (const std::string& assignment : arguments.Values("set")) ApplyNetworkSet(assignment, net);
    return net;
}

TrainingSet ReadTrainingSet(const Arguments& arguments) {
    try {
        return ChoosePatterns(arguments.Value("patterns"));
    } catch (const PatternsError& error) {
        throw InputError(error.what());
    }
}

void ApplyNetworkSet(const std::string& assignment, NetworkState& net) {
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
    // The length is checked before the value, so text that is no number and a number too large get
    // different messages.
    if (length == 0 || length != text.size()) throw UsageError("--set " + name + ": " + EConvertError(text).what());
    if (!value) throw UsageError("--set " + name + ": '" + text + "' is beyond the range of a single");
    // The table row holds a pointer to a member, which picks the value out of the record given
    // here.
    net.*field->field = *value;
}

int ReadWholeOption(std::string_view option, const std::string& text, int low, int high) {
    // The cast loses nothing, as the result lies between two ints.
    return static_cast<int>(ReadWhole(option, text, low, high));
}

std::uint32_t ReadSeedOption(std::string_view option, const std::string& text) {
    return static_cast<std::uint32_t>(ReadWhole(option, text, 0, std::numeric_limits<std::uint32_t>::max()));
}

}  // namespace korvel::lab
