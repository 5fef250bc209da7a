#pragma once

// Runs the built korvel-lab as a user would, for the command-line tests: the
// program's exit status and what it wrote on its two streams. KORVEL_LAB is
// the program's path, given by the test's build rules.
#include <fcntl.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <sstream>
#include <string>
#include <vector>

namespace korvel::test {

struct LabResult {
    int status = -1;  // the exit status; -1 when the program did not exit (a signal)
    int signal = 0;   // the signal that ended it, if one did
    std::string out;  // empty when standard output went elsewhere
    std::string err;
};

struct LabRunOptions {
    // Standard output goes to this file or device instead of being read back:
    // opened for writing, emptied unless `append`, created when missing.
    std::string outputTo;
    bool append = false;
    bool closeOutput = false;  // the program starts with descriptor 1 closed
    // As nobody (uid 65534) when the tests run as root, so that file
    // permissions count.
    bool unprivileged = false;
    // Changes to the environment: "NAME=VALUE" sets, "NAME" alone unsets.
    std::vector<std::string> environment;
    std::string workingDirectory;  // the test's own when empty
    // When above 0, no file may grow past this many bytes, and SIGXFSZ is
    // ignored: a write past it fails as on a full disk.
    long fileSizeLimit = 0;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::string FirstLineOf(const std::string& text) { return text.substr(0, text.find('\n')); }

// A folder of the test binary's own, open to the unprivileged runs, and
// removed with what is in it when the binary exits: CTest starts one process a
// test, and each one's folder (with its copy of the program) would otherwise
// stay behind and, over a few suites, fill the disk.
class LabScratchFolder {
public:
    LabScratchFolder() {
        std::error_code noTemp;
        std::filesystem::path temp = std::filesystem::temp_directory_path(noTemp);
        if (noTemp) temp = "/tmp";
        std::string pattern = (temp / "korvel-lab-test-XXXXXX").string();
        if (const char* made = ::mkdtemp(pattern.data())) {
            path_ = made;
            ::chmod(path_.c_str(), 0755);
        }
    }
    ~LabScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    LabScratchFolder(const LabScratchFolder&) = delete;
    LabScratchFolder& operator=(const LabScratchFolder&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

inline const std::string& LabScratch() {
    static const LabScratchFolder folder;
    if (folder.path().empty()) {
        std::fprintf(stderr, "RunLab: no scratch folder could be made in the temporary folder\n");
        std::abort();
    }
    return folder.path();
}

// The program as nobody can run it: the build folder may lie where only its
// owner can go (a checkout under /root), so a copy is made in the scratch folder.
inline const std::string& LabForNobody() {
    static const std::string copy = [] {
        const std::string path = LabScratch() + "/korvel-lab";
        std::ifstream in(KORVEL_LAB, std::ios::binary);
        std::ofstream(path, std::ios::binary) << in.rdbuf();
        ::chmod(path.c_str(), 0755);
        return path;
    }();
    return copy;
}

// A korvel-lab started and not yet waited for.
struct LabProcess {
    pid_t pid = -1;
    LabRunOptions options;
    std::string out;
    std::string err;
};

// Starts korvel-lab with `args` (the command first: {"trace", "--help"}).
inline LabProcess StartLab(const std::vector<std::string>& args, const LabRunOptions& options = {}) {
    static int started = 0;
    const bool asNobody = options.unprivileged && ::geteuid() == 0;
    const std::string program = asNobody ? LabForNobody() : std::string(KORVEL_LAB);
    const std::string tag = std::to_string(::getpid()) + "." + std::to_string(++started);
    LabProcess process{-1, options, LabScratch() + "/out." + tag, LabScratch() + "/err." + tag};
    process.pid = ::fork();
    if (process.pid == 0) {
        const std::string& target = options.outputTo.empty() ? process.out : options.outputTo;
        const int o = ::open(target.c_str(), O_WRONLY | O_CREAT | (options.append ? O_APPEND : O_TRUNC), 0666);
        const int e = ::open(process.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (o < 0 || e < 0) ::_exit(126);
        ::dup2(o, 1);
        ::dup2(e, 2);
        ::close(o);
        ::close(e);
        if (options.closeOutput) ::close(1);
        // As a shell starts a program in the foreground, whatever the test runner does.
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGTERM, SIG_DFL);
        if (options.fileSizeLimit > 0) {
            const rlimit limit{static_cast<rlim_t>(options.fileSizeLimit), static_cast<rlim_t>(options.fileSizeLimit)};
            ::signal(SIGXFSZ, SIG_IGN);
            if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(123);
        }
        if (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0) ::_exit(124);
        for (const std::string& change : options.environment) {
            const std::size_t equals = change.find('=');
            if (equals == std::string::npos) {
                ::unsetenv(change.c_str());
            } else {
                ::setenv(change.substr(0, equals).c_str(), change.substr(equals + 1).c_str(), 1);
            }
        }
        // The output files are open already; only the program runs unprivileged.
        if (asNobody && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(127);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(125);
    }
    return process;
}

inline LabResult FinishLab(LabProcess& process) {
    int status = 0;
    ::waitpid(process.pid, &status, 0);
    LabResult r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (process.options.outputTo.empty()) r.out = ReadWholeFile(process.out);
    r.err = ReadWholeFile(process.err);
    ::unlink(process.out.c_str());
    ::unlink(process.err.c_str());
    return r;
}

inline LabResult RunLab(const std::vector<std::string>& args, const LabRunOptions& options = {}) {
    LabProcess process = StartLab(args, options);
    return FinishLab(process);
}

}  // namespace korvel::test
