#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/Network.h"
#include "engine/TruthTables.h"
#include "lab/CommandLine.h"

namespace korvel::lab {

// The options of the commands that start from the trainer's record and may
// work on a training set: their rows, read in one way for every command.

// --config FILE and --set NAME=VALUE, the record the command starts from.
Option ConfigOption();
Option SetOption();
// --patterns NAME|FILE.csv; `use` says what the command does with the set
// ("For train: the truth table to train on"), the rest is the same for all.
Option PatternsOption(std::string_view use);

// The trainer's start values, then --config's file over them, then each
// --set in order. A file that cannot be read is an InputError.
NetworkState ReadStartState(const Arguments& arguments);

// The set --patterns names (its default when not given); a name or file
// that gives none is an InputError.
TrainingSet ReadTrainingSet(const Arguments& arguments);

// --set NAME=VALUE applied to the record: the whole value read as the
// configuration file reads it, with "." as separator; what the file would
// quietly ignore is refused here. Throws UsageError.
void ApplyNetworkSet(const std::string& assignment, NetworkState& net);

// `text`, the value of --`option`, as a whole number from `low` to `high`;
// anything else is a UsageError saying so.
int ReadWholeOption(std::string_view option, const std::string& text, int low, int high);
// A generator's seed, 0 to 4294967295, likewise.
std::uint32_t ReadSeedOption(std::string_view option, const std::string& text);

}  // namespace korvel::lab
