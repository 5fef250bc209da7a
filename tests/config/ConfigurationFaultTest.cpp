// Saving and loading when the system call under them fails: a full disk, an
// I/O error at fsync or close, a failed rename, a read error halfway through
// a file. This binary defines read, write, fsync, close and rename itself, so
// the library's calls come here; they pass straight to the kernel until a test
// arms one of them to fail.
#include <gtest/gtest.h>

#include <stdio.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "config/Configuration.h"
#include "engine/Errors.h"
#include "engine/Network.h"
#include "tests/config/ConfigTestSupport.h"

namespace {

enum class Call { None, Write, Fsync, Close, Rename, Read };

struct Fault {
    Call call = Call::None;
    int error = 0;
    long passBytes = 0;  // read/write: bytes let through before the failure, -1 for no failure
    long chunk = 0;      // read/write: most bytes per call, 0 for no limit
};
Fault fault;

// Only descriptors above the standard three, so the test's own output is safe.
bool Armed(Call call, int fd) { return fault.call == call && fd > 2; }

// Cuts a read or write to what the fault lets through; false when it fails.
bool Limit(size_t& size) {
    if (fault.chunk > 0 && static_cast<long>(size) > fault.chunk) size = static_cast<size_t>(fault.chunk);
    if (fault.passBytes < 0) return true;
    if (fault.passBytes == 0) {
        errno = fault.error;
        return false;
    }
    if (static_cast<long>(size) > fault.passBytes) size = static_cast<size_t>(fault.passBytes);
    fault.passBytes -= static_cast<long>(size);
    return true;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    if (Armed(Call::Write, fd) && !Limit(size)) return -1;
    return syscall(SYS_write, fd, data, size);
}

extern "C" ssize_t read(int fd, void* data, size_t size) {
    if (Armed(Call::Read, fd) && !Limit(size)) return -1;
    return syscall(SYS_read, fd, data, size);
}

extern "C" int fsync(int fd) {
    if (Armed(Call::Fsync, fd)) {
        errno = fault.error;
        return -1;
    }
    return static_cast<int>(syscall(SYS_fsync, fd));
}

// A failing close still closes, as the kernel's does.
extern "C" int close(int fd) {
    const int result = static_cast<int>(syscall(SYS_close, fd));
    if (Armed(Call::Close, fd)) {
        errno = fault.error;
        return -1;
    }
    return result;
}

extern "C" int rename(const char* from, const char* to) noexcept {
    if (fault.call == Call::Rename) {
        errno = fault.error;
        return -1;
    }
    return static_cast<int>(syscall(SYS_rename, from, to));
}

namespace korvel {
namespace {

using test::TempFolder;

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<std::string> Entries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    return names;
}

struct SaveFaultCase {
    const char* name;
    Fault inject;
    const char* reason;
};

TEST(SaveFaults, FailedSaveKeepsTheOldFileAndRemovesItsTemporary) {
    const SaveFaultCase cases[] = {
        {"disk full at once", {Call::Write, ENOSPC, 0}, "No space left on device"},
        {"disk full halfway", {Call::Write, ENOSPC, 100}, "No space left on device"},
        {"quota exceeded", {Call::Write, EDQUOT, 30}, "Disk quota exceeded"},
        {"fsync fails", {Call::Fsync, EIO, 0}, "Input/output error"},
        {"close fails", {Call::Close, EIO, 0}, "Input/output error"},
        {"rename fails", {Call::Rename, EXDEV, 0}, "Invalid cross-device link"},
    };
    for (const SaveFaultCase& c : cases) {
        TempFolder dir;
        const auto path = dir.path / "net.kvl";
        std::ofstream(path) << "Momentum=0.5\n";
        std::string message = "no error";
        fault = c.inject;
        try {
            SaveConfigurationFile(path, NetworkState{});
        } catch (const Error& e) {
            message = e.what();
        }
        fault = {};
        EXPECT_EQ(message, "Cannot save configuration to '" + path.string() + "': " + c.reason) << c.name;
        EXPECT_EQ(Slurp(path), "Momentum=0.5\n") << c.name;
        EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"net.kvl"}) << c.name;
    }
}

// Short reads and writes are no failure: the rest follows in the next calls.
TEST(SaveFaults, ShortWritesAndReadsStillCarryEverything) {
    TempFolder dir;
    const auto path = dir.path / "net.kvl";
    NetworkState saved;
    saved.Weight5 = -3.25f;
    fault = {Call::Write, 0, -1, 7};
    SaveConfigurationFile(path, saved);
    fault = {};
    EXPECT_EQ(Slurp(path), test::WrittenText(saved));

    NetworkState loaded;
    fault = {Call::Read, 0, -1, 5};
    LoadConfigurationFile(path, loaded);
    fault = {};
    test::ExpectState(loaded, {{&NetworkState::Weight5, -3.25f}}, "read five bytes at a time");
}

TEST(LoadFaults, ReadErrorKeepsTheLinesReadAndNamesTheFile) {
    TempFolder dir;
    const auto path = dir.path / "net.kvl";
    const std::string text = "Momentum=0.9\nWeight1=0.5\nBias5=0.25\n";
    std::ofstream(path) << text;
    NetworkState net;
    std::string message = "no error";
    // The error strikes in the middle of "Bias5=0.25": 0.2 must not be stored.
    fault = {Call::Read, EIO, static_cast<long>(text.find("0.25") + 3)};
    try {
        LoadConfigurationFile(path, net);
    } catch (const Error& e) {
        message = e.what();
    }
    fault = {};
    EXPECT_EQ(message, "Cannot read configuration '" + path.string() + "': Input/output error");
    test::ExpectState(net, {{&NetworkState::Momentum, 0.9f}, {&NetworkState::Weight1, 0.5f}}, "read error");
}

}  // namespace
}  // namespace korvel
