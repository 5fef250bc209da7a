#pragma once

#include <functional>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Errors.h"
#include "engine/Words.h"

namespace korvel::lab {

// Exit statuses, the same for every command.
constexpr int kExitDone = 0;
constexpr int kExitFailed = 1;  // a command of the network raised, or an output could not be written
constexpr int kExitUsage = 2;   // the arguments, or a file they name, give nothing to run

// A mistake in how a command was called: one line saying what, then where
// the help is.
class UsageError : public Error {
public:
    using Error::Error;
};

// A file the arguments name that cannot be used (a configuration that cannot
// be read, a training set with a bad line). The arguments themselves were
// fine, so its message stands alone, with the usage's exit status.
class InputError : public Error {
public:
    using Error::Error;
};

// One option as the parser reads it and --help and the manual page show it.
struct Option {
    std::string_view name;      // without the dashes
    std::string_view argument;  // shown as <ARGUMENT>; empty for a flag
    std::string help;
    std::string_view defaultValue = {};  // what Value() gives when the option is not given
};

// A subcommand's face: its name, a line for korvel-lab --help, paragraphs
// for its own --help ("\n" between them), and its options. --help and
// --version are every command's and need no row.
struct Command {
    std::string_view name;
    std::string_view summary;
    std::string_view description;
    std::vector<Option> options;
};

// What the arguments said, read against a command's options.
class Arguments {
public:
    bool IsSet(std::string_view name) const;
    // The last value given, else the option's default.
    std::string Value(std::string_view name) const;
    // Every value given, in order.
    std::vector<std::string> Values(std::string_view name) const;
    bool WantsHelp() const { return help_; }
    bool WantsVersion() const { return version_; }

private:
    friend Arguments ParseArguments(const Command& command, const std::vector<std::string>& arguments);
    const Command* command_ = nullptr;
    std::map<std::string, std::vector<std::string>, std::less<>> given_;
    bool help_ = false;
    bool version_ = false;
};

// The value of an option that takes one word of a table; any other word is
// a UsageError listing the table's words: "--format 'x' is not text,
// markdown, csv or json".
template <class Row>
auto WordArgument(const Arguments& arguments, std::string_view option, std::span<const Row> table)
    -> decltype(Row::value);

// Reads the arguments after the command's name: --NAME VALUE, --NAME=VALUE,
// flags, -- before arguments that are no options. Throws UsageError for an
// unknown option, a missing or unexpected value, or any argument that is no
// option, as every command takes options only.
Arguments ParseArguments(const Command& command, const std::vector<std::string>& arguments);

// The command's --help, wrapped to 72 columns.
std::string HelpText(const Command& command);

// Every command's --version, and korvel-lab's own.
std::string VersionText();

// "korvel-lab trace" for a command, "korvel-lab" for none: who speaks in a message.
std::string Speaker(const Command* command);

// One message on standard error, "<speaker>: <message>", with every text
// from outside in it quoted (see QuotedText).
void PrintMessage(const Command* command, std::string_view message);

// Prints a usage error in the one layout, "<speaker>: <message>" then "Try
// '<speaker> --help'.", and gives the usage's exit status.
int UsageFailure(const Command* command, std::string_view message);

// The whole of a command's run: reads argv (argv[0] is the command's name),
// answers --help and --version, then calls `run`. Errors it raises end the
// run in one way: UsageError as above, InputError with its message alone and
// status 2, any other Error with its message alone and status 1.
int RunCommand(const Command& command, int argc, char** argv, const std::function<int(const Arguments&)>& run);

// Descriptors 0 to 2, kept open from the start: a closed one is opened on
// /dev/null so that no file the program opens later takes its number (and
// gets the output meant for the stream). Call first thing in main.
void KeepStandardDescriptorsOpen();
// Whether descriptor 0, 1 or 2 was closed when the program started.
bool WasClosedAtStart(int fd);
// Throws Error "standard output is closed" (or input, or error) when `fd` is
// a standard stream that was closed at the start; what is written to it
// would be lost.
void CheckStreamOpen(int fd);

// A file an option names: one the command writes ("-" is standard output),
// or one it reads.
struct NamedFile {
    std::string option;  // without the dashes
    std::string path;
    bool output = false;
};

// Checked before anything is run or written, for every command alike:
// - an output that is another output or an input is a UsageError naming both
//   options. Two names are one file when they are the same descriptor of the
//   process, the same file on disk (device and inode, through any links) or,
//   for a file not made yet, the same path once links and dots are resolved.
//   A character device (/dev/null) named twice is written into twice, and is
//   no clash unless through one descriptor.
// - an output on a standard stream that was closed at the start is an Error,
//   as CheckStreamOpen says.
void CheckNamedFiles(const std::vector<NamedFile>& files);

template <class Row>
auto WordArgument(const Arguments& arguments, std::string_view option, std::span<const Row> table)
    -> decltype(Row::value) {
    const std::string word = arguments.Value(option);
    if (const auto value = FromWord(table, word)) return *value;
    throw UsageError("--" + std::string(option) + " '" + word + "' is not " + JoinedWords(table));
}

}  // namespace korvel::lab
