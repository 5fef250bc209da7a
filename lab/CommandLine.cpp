/*
 * Turns a subcommand's arguments into an Arguments object and runs the subcommand under one policy
 * for help, version, errors and exit statuses. RunCommand is the main path: ParseArguments
 * collects the given values, help and version are answered, and otherwise the command's own
 * function is called, with errors ending as a message and a status. The option table that drives
 * the parser also feeds HelpText, so both follow one list. KeepStandardDescriptorsOpen records
 * which standard streams were closed; CheckStreamOpen and CheckNamedFiles rely on that record, so
 * it has to run before them.
 */
#include "lab/CommandLine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <system_error>

#include "files/SafeFile.h"
#include "engine/QuotedText.h"

namespace korvel::lab {

namespace {

// The manual page shows --help as it is, indented by seven: this keeps it
// within 80 columns there too.
constexpr std::size_t kWidth = 72;
constexpr std::size_t kOptionColumn = 28;  // where the help of an option begins

// The result points into command.options, so it holds only while that vector lives unchanged.
const Option* Find(const Command& command, std::string_view name) {
    for (const Option& option : command.options) {
        if (option.name == name) return &option;
    }
    return nullptr;
}

// Appends `text` wrapped to kWidth, every line after the first `indent`
// columns in, the first going on from column `column`.
void Wrap(std::string& out, std::string_view text, std::size_t column, std::size_t indent) {
    // A break is made only after a word, so a word wider than the line gets a line to itself
    // instead of an empty line before it.
    bool lineHasWord = false;
    while (!text.empty()) {
        const std::size_t blank = text.find(' ');
        const std::string_view word = text.substr(0, blank);
        text = blank == std::string_view::npos ? std::string_view{} : text.substr(blank + 1);
        // Several blanks in a row give empty words; skipping them folds the run into one blank.
        if (word.empty()) continue;
        // The 1 is the blank before the word: from column 65 a word of 6 ends at 72 and stays, one
        // of 7 moves to the next line.
        if (lineHasWord && column + 1 + word.size() > kWidth) {
            out += '\n';
            out.append(indent, ' ');
            column = indent;
            lineHasWord = false;
        }
        if (lineHasWord) {
            out += ' ';
            ++column;
        }
        out += word;
        column += word.size();
        lineHasWord = true;
    }
    // Written for empty text too, so an empty paragraph in a description comes out as a blank
    // line.
    out += '\n';
}

void AddOptionHelp(std::string& out, const std::string& names, std::string_view help) {
    std::string head = "  " + names;
    // Two blanks must stay between names and help. A head of up to 26 characters shares its line
    // with the help; a longer one stands alone and the help begins below it, in the same column.
    if (head.size() + 2 > kOptionColumn) {
        out += head + "\n";
        head.clear();
    }
    head.resize(kOptionColumn, ' ');
    out += head;
    Wrap(out, help, kOptionColumn, kOptionColumn);
}

bool IsHelp(std::string_view name) { return name == "help" || name == "help-all"; }

// Indexed by descriptor. Until KeepStandardDescriptorsOpen has run, all three count as open.
bool closedAtStart[3] = {};

// What a file an option names is, for telling two names of one file.
struct FileIdentity {
    int fd = -1;  // the descriptor of the process it names, if it names one
    bool exists = false;
    bool device = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::filesystem::path resolved;  // for a file not made yet
};

FileIdentity IdentityOf(const NamedFile& file) {
    FileIdentity id;
    // "-" means standard output for an output only; for an input it goes through DescriptorNamedBy
    // like any other name.
    id.fd = file.output && file.path == "-" ? STDOUT_FILENO : DescriptorNamedBy(file.path);
    struct stat status {};
    // A descriptor is examined itself, not by its name: with standard output redirected to a file,
    // this gives that file's device and inode, so another option naming the file is found to
    // clash.
    if (id.fd >= 0 ? ::fstat(id.fd, &status) == 0 : ::stat(file.path.c_str(), &status) == 0) {
        id.exists = true;
        id.device = S_ISCHR(status.st_mode);
        id.dev = status.st_dev;
        id.ino = status.st_ino;
    } else {
        std::error_code error;
        id.resolved = std::filesystem::weakly_canonical(std::filesystem::absolute(file.path, error), error);
    }
    return id;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
    // Comes before the device test, so two outputs on standard output clash even when it is a
    // terminal.
    if (a.fd >= 0 && a.fd == b.fd) return true;
    if (a.exists != b.exists) return false;
    if (a.exists) return !a.device && a.dev == b.dev && a.ino == b.ino;
    // Two names that could not be resolved are both empty, which must not make them one file.
    return !a.resolved.empty() && a.resolved == b.resolved;
}

}  // namespace

bool Arguments::IsSet(std::string_view name) const { return given_.find(name) != given_.end(); }

std::string Arguments::Value(std::string_view name) const {
    // back() has a value to give, as the parser adds one to an entry or throws. For a flag it is
    // the empty string.
    if (const auto found = given_.find(name); found != given_.end()) return found->second.back();
    const Option* option = command_ != nullptr ? Find(*command_, name) : nullptr;
    return option != nullptr ? std::string(option->defaultValue) : std::string();
}

// Unlike Value, this does not fall back on the option's default.
std::vector<std::string> Arguments::Values(std::string_view name) const {
    if (const auto found = given_.find(name); found != given_.end()) return found->second;
    return {};
}

Arguments ParseArguments(const Command& command, const std::vector<std::string>& arguments) {
    Arguments parsed;
    // Only the address is kept, for the defaults Value looks up, so the command must outlive the
    // result.
    parsed.command_ = &command;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--") {
            if (i + 1 < arguments.size()) throw UsageError("unexpected argument '" + arguments[i + 1] + "'");
            break;
        }
        // Parsing goes on after help or version, so a wrong argument later in the line is still a
        // usage error.
        if (argument == "-h" || argument == "-v") {
            (argument == "-h" ? parsed.help_ : parsed.version_) = true;
            continue;
        }
        if (!argument.starts_with("--")) {
            if (argument.size() > 1 && argument[0] == '-')
                throw UsageError("Unknown option '" + argument.substr(1) + "'.");
            throw UsageError("unexpected argument '" + argument + "'");
        }
        // Split at the first '=' only: --set=Weight1=0.5 is the option set with the value
        // Weight1=0.5.
        const std::size_t equals = argument.find('=');
        const std::string name = argument.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
        if (IsHelp(name) || name == "version") {
            if (equals != std::string::npos) throw UsageError("Unexpected value after '--" + name + "'.");
            (name == "version" ? parsed.version_ : parsed.help_) = true;
            continue;
        }
        const Option* option = Find(command, name);
        if (option == nullptr) throw UsageError("Unknown option '" + name + "'.");
        // One list per name, so a repeated option adds to it in the order given.
        std::vector<std::string>& values = parsed.given_[name];
        if (option->argument.empty()) {
            if (equals != std::string::npos) throw UsageError("Unexpected value after '--" + name + "'.");
            values.emplace_back();
        } else if (equals != std::string::npos) {
            values.push_back(argument.substr(equals + 1));
        } else if (i + 1 < arguments.size()) {
            // Whatever follows is the value, so that "--converged-below -1" reads -1.
            values.push_back(arguments[++i]);
        } else {
            throw UsageError("Missing value after '--" + name + "'.");
        }
    }
    return parsed;
}

std::string HelpText(const Command& command) {
    std::string out = "Usage: " + Speaker(&command) + " [OPTION]...\n";
    std::string_view description = command.description;
    while (!description.empty()) {
        const std::size_t end = description.find('\n');
        Wrap(out, description.substr(0, end), 0, 0);
        description = end == std::string_view::npos ? std::string_view{} : description.substr(end + 1);
    }
    out += "\nOptions:\n";
    for (const Option& option : command.options) {
        std::string names = "--" + std::string(option.name);
        if (!option.argument.empty()) names += " <" + std::string(option.argument) + ">";
        AddOptionHelp(out, names, option.help);
    }
    AddOptionHelp(out, "-h, --help", "Show this help and exit.");
    AddOptionHelp(out, "-v, --version", "Show the version and exit.");
    return out;
}

// KORVEL_VERSION has to be a string literal, as it is joined to its neighbours when compiled.
std::string VersionText() { return "korvel-lab " KORVEL_VERSION "\n"; }

std::string Speaker(const Command* command) {
    return command != nullptr ? "korvel-lab " + std::string(command->name) : std::string("korvel-lab");
}

void PrintMessage(const Command* command, std::string_view message) {
    std::fprintf(stderr, "%s: %s\n", Speaker(command).c_str(), QuotedText(message).c_str());
}

int UsageFailure(const Command* command, std::string_view message) {
    PrintMessage(command, message);
    std::fprintf(stderr, "Try '%s --help'.\n", Speaker(command).c_str());
    return kExitUsage;
}

int RunCommand(const Command& command, int argc, char** argv, const std::function<int(const Arguments&)>& run) {
    try {
        // argv[0] is skipped; with argc 0 the min keeps the start of the range from passing its
        // end.
        const Arguments arguments =
            ParseArguments(command, std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
        // A stream closed at the start now leads to /dev/null, where the text would vanish and
        // still count as written.
        if (arguments.WantsHelp() || arguments.WantsVersion()) CheckStreamOpen(STDOUT_FILENO);
        if (arguments.WantsHelp()) {
            const std::string help = HelpText(command);
            std::fwrite(help.data(), 1, help.size(), stdout);
            // Output is buffered, so a failed write may show only at the flush. Help wins when
            // both it and the version are asked for.
            return std::fflush(stdout) == 0 ? kExitDone : kExitFailed;
        }
        if (arguments.WantsVersion()) {
            std::fputs(VersionText().c_str(), stdout);
            return std::fflush(stdout) == 0 ? kExitDone : kExitFailed;
        }
        return run(arguments);
    } catch (const UsageError& error) {
        // The derived classes are caught before Error, which would otherwise take them too and
        // give status 1. Exceptions of other types pass through to the caller.
        return UsageFailure(&command, error.what());
    } catch (const InputError& error) {
        PrintMessage(&command, error.what());
        return kExitUsage;
    } catch (const Error& error) {
        PrintMessage(&command, error.what());
        return kExitFailed;
    }
}

void KeepStandardDescriptorsOpen() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        closedAtStart[static_cast<std::size_t>(fd)] = true;
        // The lowest free number is this one, as the lower ones are open by now.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // Should the file have landed on another number, it is copied to the wanted one and the
        // spare is closed.
        if (opened >= 0 && opened != fd) {
            ::dup2(opened, fd);
            ::close(opened);
        }
    }
}

bool WasClosedAtStart(int fd) { return fd >= 0 && fd <= 2 && closedAtStart[static_cast<std::size_t>(fd)]; }

void CheckStreamOpen(int fd) {
    static const char* const kStreams[] = {"input", "output", "error"};
    // Indexing is in range, as WasClosedAtStart is true only for 0 to 2. A descriptor of -1,
    // meaning none, passes without an error.
    if (WasClosedAtStart(fd)) throw Error(std::string("standard ") + kStreams[fd] + " is closed");
}

void CheckNamedFiles(const std::vector<NamedFile>& files) {
    std::vector<FileIdentity> ids;
    for (const NamedFile& file : files) ids.push_back(IdentityOf(file));
    for (std::size_t i = 0; i < files.size(); ++i) {
        for (std::size_t j = i + 1; j < files.size(); ++j) {
            // Two inputs may be the same file, as reading it twice harms nothing.
            if (!files[i].output && !files[j].output) continue;
            if (!SameFile(ids[i], ids[j])) continue;
            const std::string why = files[i].output && files[j].output ? "one output would write over the other"
                                                                       : "the output would write over the input";
            throw UsageError("--" + files[i].option + " and --" + files[j].option + " name the same file: " + why);
        }
    }
    // Done after the pairs, so a clash of names is reported ahead of a closed stream.
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (files[i].output) CheckStreamOpen(ids[i].fd);
    }
}

}  // namespace korvel::lab
