// The safe writer's hold on descriptors: the paths that name one, one it
// borrows stays the caller's, and its own never take a standard stream's
// number; and the signals that end a save under way.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "files/SafeFile.h"

namespace korvel {
namespace {

struct Folder {
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "korvel-files-test-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(path); }
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path)) names.push_back(entry.path().filename());
        return names;
    }
    std::filesystem::path path;
};

std::string Drain(int fd) {
    std::string got;
    char chunk[512];
    for (ssize_t n; (n = ::read(fd, chunk, sizeof chunk)) > 0;) got.append(chunk, static_cast<std::size_t>(n));
    return got;
}

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A save to a stream the program was given, by its path or its number,
// leaves the stream open: closing it freed the number for the next file the
// program opened (a survey's run file), which the next save to the same
// path then wrote into.
TEST(BorrowedDescriptor, StaysOpenAfterEverySaveThroughIt) {
    const struct {
        const char* name;
        bool byPath;
        bool commit;
    } ways[] = {
        {"by its path, committed", true, true},
        {"by its number, committed", false, true},
        {"by its path, dropped uncommitted", true, false},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.name);
        int ends[2];
        ASSERT_EQ(::pipe(ends), 0);
        for (const char* piece : {"first\n", "second\n"}) {
            {
                std::unique_ptr<SafeFileWriter> writer =
                    way.byPath ? std::make_unique<SafeFileWriter>("/dev/fd/" + std::to_string(ends[1]),
                                                                  SafeFileWriter::Devices::WriteInto)
                               : std::make_unique<SafeFileWriter>(ends[1]);
                writer->Write(piece);
                if (way.commit) writer->Commit();
            }
            EXPECT_TRUE(IsOpen(ends[1])) << piece;
        }
        ::close(ends[1]);
        EXPECT_EQ(Drain(ends[0]), "first\nsecond\n");
        ::close(ends[0]);
    }
}

// With the standard streams closed, as a program may be started, the
// numbers the system hands out next are 0, 1 and 2: none of the writer's own
// files may take them, or a save to /dev/stdout would write into its own
// temporary file, device or scratch file.
TEST(OwnDescriptor, NeverTakesTheNumberOfAClosedStandardStream) {
    Folder dir;
    const std::string fifo = (dir.path / "pipe").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        // Held open for reading, so that opening it for writing does not wait.
        const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ::close(0);
        ::close(1);
        ::close(2);
        int failures = 0;
        try {
            SafeFileWriter replacing(dir.path / "new.csv", SafeFileWriter::Devices::Refuse);
            SafeFileWriter into(fifo, SafeFileWriter::Devices::WriteInto);
            const int scratch = MakeScratchFile();
            replacing.Write("rows\n");
            for (int fd = 0; fd <= 2; ++fd) failures += IsOpen(fd) ? 1 : 0;
            try {
                SafeFileWriter stream("/dev/stdout", SafeFileWriter::Devices::WriteInto);
                ++failures;
            } catch (const FileError&) {}
            failures += scratch > 2 ? 0 : 10;
            replacing.Commit();
        } catch (...) {
            failures += 100;
        }
        ::close(reader);
        ::_exit(failures);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: a standard number taken or written; 10: scratch; 100: a throw";
}

// An unnamed file in TMPDIR, not in /tmp whatever TMPDIR says.
TEST(ScratchFile, LivesInTmpdirWithoutAName) {
    Folder dir;
    const char* before = std::getenv("TMPDIR");
    const std::string kept = before != nullptr ? before : "";
    ::setenv("TMPDIR", dir.path.c_str(), 1);
    const int fd = MakeScratchFile();
    before != nullptr ? ::setenv("TMPDIR", kept.c_str(), 1) : ::unsetenv("TMPDIR");
    ASSERT_GT(fd, 2);
    const auto where = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd));
    EXPECT_EQ(where.parent_path(), dir.path) << where;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
    ASSERT_EQ(::write(fd, "abc", 3), 3);
    char back[3] = {};
    ASSERT_EQ(::pread(fd, back, 3, 0), 3);
    EXPECT_EQ(std::string(back, 3), "abc");
    ::close(fd);
}

// A file size limit (`ulimit -f`) ends the program with SIGXFSZ part-way
// through a save: the temporary file goes with it.
TEST(SaveEndedBySignal, AFileSizeLimitLeavesNoTemporaryFile) {
    Folder dir;
    const pid_t child = ::fork();
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_DFL);
        InstallTemporaryFileCleanup();
        const rlimit limit{1 << 16, 1 << 16};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        SafeFileWriter writer(dir.path / "runs.csv", SafeFileWriter::Devices::WriteInto);
        writer.Write(std::string(1 << 17, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{});
}

// A path to one of the process's own descriptors, by whatever links, is
// that descriptor; nothing else is, not even another process's.
TEST(DescriptorPath, TheProcesssOwnDescriptorsAndNothingElse) {
    Folder dir;
    std::filesystem::create_symlink("/dev/stdout", dir.path / "out");
    // A relative link, up to the root from wherever the scratch folder is.
    std::filesystem::path up;
    for (const auto& part : std::filesystem::canonical(dir.path).relative_path()) {
        if (!part.empty()) up /= "..";
    }
    std::filesystem::create_symlink(up / "dev/fd", dir.path / "fds");
    const std::string pid = std::to_string(::getpid());
    const struct {
        std::string path;
        int fd;
    } cases[] = {
        {"/dev/stdout", 1},
        {"/dev/stderr", 2},
        {"/dev/stdin", 0},
        {"/dev/fd/7", 7},
        {"/proc/self/fd/3", 3},
        {"/proc/" + pid + "/fd/5", 5},
        {"/proc/thread-self/fd/1", 1},
        {"/dev/./stdout", 1},
        {"/dev/fd/../fd/6", 6},  // .. of a link is its target's parent, as the system takes it
        {(dir.path / "out").string(), 1},
        {(dir.path / "fds" / "4").string(), 4},
        {"/dev/null", -1},
        {"/proc/self/fd", -1},
        {"/dev/fd/1/x", -1},
        {"/proc/1/fd/1", ::getpid() == 1 ? 1 : -1},
        {"/proc/self/fdinfo/1", -1},
        {(dir.path / "missing").string(), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(DescriptorNamedBy(c.path), c.fd) << c.path;
}

// A descriptor that takes no writing is refused when the writer is made, as
// a file that cannot be written is, so that a survey says so before its
// first run and not after its last: one open only for reading (--csv
// /dev/stdin), and a number that is open for nothing.
TEST(DescriptorPath, ADescriptorThatTakesNoWritingIsRefusedAtOnce) {
    Folder dir;
    const auto file = dir.path / "read-only";
    std::ofstream(file) << "x";
    const int reading = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(reading, 0);
    const int unused = ::dup(reading);  // a number free again once closed
    ASSERT_GE(unused, 0);
    ::close(unused);
    for (const int fd : {reading, unused}) {
        SCOPED_TRACE(fd);
        EXPECT_THROW(SafeFileWriter("/dev/fd/" + std::to_string(fd), SafeFileWriter::Devices::WriteInto), FileError);
        EXPECT_THROW(SafeFileWriter{fd}, FileError);
    }
    ::close(reading);
    EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"read-only"});
}

// A descriptor path names a stream the program was given, never one it
// opened itself: `survey --csv runs.csv --png /dev/fd/5` put the map into a
// scratch file of the program's own and exited 0, and a save's temporary
// file can be named the same way. Such a descriptor is refused, and the
// other save is whole.
TEST(DescriptorPath, TheProgramsOwnDescriptorIsNoStreamToWriteThrough) {
    Folder dir;
    SafeFileWriter first(dir.path / "runs.csv", SafeFileWriter::Devices::WriteInto);
    first.Write("rows\n");
    int own = -1;  // the temporary file's descriptor: the newest one that names it
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(entry.path(), ec);
        if (!ec && target.parent_path() == dir.path) own = std::max(own, std::stoi(entry.path().filename().string()));
    }
    ASSERT_GE(own, 0);
    EXPECT_THROW(SafeFileWriter("/dev/fd/" + std::to_string(own), SafeFileWriter::Devices::WriteInto), FileError);
    first.Commit();
    EXPECT_EQ(Slurp(dir.path / "runs.csv"), "rows\n");
}

// A save under way when a signal ends the program leaves no temporary file:
// a Ctrl+C or kill (SIGINT, SIGTERM), a closed terminal (SIGHUP), the
// reader of the standard output gone (SIGPIPE), as when `korvel-lab survey
// --csv - --png map.png | head` ends while the map's file is being made, and
// every other signal whose default action ends a program (a timer, a user's
// signal, a limit).
TEST(SaveEndedBySignal, EverySignalThatEndsTheProgramLeavesNoTemporaryFile) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                             SIGXCPU, SIGXFSZ, SIGRTMIN, SIGRTMAX}) {
        SCOPED_TRACE(strsignal(signal));
        Folder dir;
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            // Whatever the test runner's parent chose, the child hears the signal.
            ::signal(signal, SIG_DFL);
            InstallTemporaryFileCleanup();
            SafeFileWriter writer(dir.path / "net.kvl", SafeFileWriter::Devices::Refuse);
            writer.Write("half a file");
            [[maybe_unused]] const ssize_t told = ::write(ready[1], "x", 1);
            for (;;) ::pause();
        }
        ::close(ready[1]);
        char byte = 0;
        const ssize_t got = ::read(ready[0], &byte, 1);  // 0 when the child ended before
        ::close(ready[0]);
        ASSERT_EQ(got, 1);
        ASSERT_EQ(Entries(dir.path).size(), 1u) << "the temporary file is there";
        if (::kill(child, signal) != 0) {
            // qemu-user has no host signal left for the target's highest
            // real-time signals, and refuses to send them; a kernel never does.
            const int error = errno;
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
            ASSERT_EQ(error, EINVAL) << "kill failed";
            std::fprintf(stderr, "%s cannot be sent here; not checked\n", strsignal(signal));
            continue;
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << "ends as the signal ends a program";
        EXPECT_EQ(Entries(dir.path), std::vector<std::string>{});
    }
}

}  // namespace
}  // namespace korvel
