// Saving and loading when the system call under them fails: a full disk, an
// I/O error at fsync or close, a failed rename, a read error halfway through
// a file, a folder that takes no new file. This binary defines read, write,
// fsync, close, rename, mkostemp and fallocate itself, so the library's calls
// come here; they pass straight to the system until a test arms one of them
// to fail.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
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
#include "files/SafeFile.h"
#include "tests/config/ConfigTestSupport.h"

namespace {

enum class Call { None, Write, Fsync, Close, Rename, Read, Mkostemp, Fallocate };

struct Fault {
    Call call = Call::None;
    int error = 0;
    long passBytes = 0;  // read/write: bytes let through before the failure, -1 for no failure
    long chunk = 0;      // read/write: most bytes per call, 0 for no limit
};
// At most one armed fault for each call.
std::vector<Fault> faults;

// Only descriptors above the standard three, so the test's own output is safe.
Fault* Armed(Call call, int fd = 3) {
    if (fd <= 2) return nullptr;
    for (Fault& f : faults) {
        if (f.call == call) return &f;
    }
    return nullptr;
}

// Cuts a read or write to what the fault lets through; false when it fails.
bool Limit(Fault& fault, size_t& size) {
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

bool Fails(Call call, int fd = 3) {
    if (Fault* f = Armed(call, fd)) {
        errno = f->error;
        return true;
    }
    return false;
}

}  // namespace

extern "C" ssize_t write(int fd, const void* data, size_t size) {
    if (Fault* f = Armed(Call::Write, fd); f && !Limit(*f, size)) return -1;
    return syscall(SYS_write, fd, data, size);
}

extern "C" ssize_t read(int fd, void* data, size_t size) {
    if (Fault* f = Armed(Call::Read, fd); f && !Limit(*f, size)) return -1;
    return syscall(SYS_read, fd, data, size);
}

extern "C" int fsync(int fd) {
    if (Fails(Call::Fsync, fd)) return -1;
    return static_cast<int>(syscall(SYS_fsync, fd));
}

// A failing close still closes, as the kernel's does.
extern "C" int close(int fd) {
    const int result = static_cast<int>(syscall(SYS_close, fd));
    if (Fails(Call::Close, fd)) return -1;
    return result;
}

// renameat, since ARM64 has no plain rename call.
extern "C" int rename(const char* from, const char* to) noexcept {
    if (Fails(Call::Rename)) return -1;
    return static_cast<int>(syscall(SYS_renameat, AT_FDCWD, from, AT_FDCWD, to));
}

extern "C" int fallocate(int fd, int mode, off_t offset, off_t length) {
    if (Fails(Call::Fallocate, fd)) return -1;
    return static_cast<int>(syscall(SYS_fallocate, fd, mode, offset, length));
}

// The system's own makes the name; only its failure is ours.
extern "C" int mkostemp(char* pattern, int flags) {
    if (Fails(Call::Mkostemp)) return -1;
    using Real = int (*)(char*, int);
    static const Real real = reinterpret_cast<Real>(::dlsym(RTLD_NEXT, "mkostemp"));
    return real(pattern, flags);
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
        faults = {c.inject};
        try {
            SaveConfigurationFile(path, NetworkState{});
        } catch (const Error& e) {
            message = e.what();
        }
        faults = {};
        EXPECT_EQ(message, "Cannot save configuration to '" + path.string() + "': " + c.reason) << c.name;
        EXPECT_EQ(Slurp(path), "Momentum=0.5\n") << c.name;
        EXPECT_EQ(Entries(dir.path), std::vector<std::string>{"net.kvl"}) << c.name;
    }
}

struct InPlaceCase {
    const char* name;
    std::vector<Fault> inject;
    bool existing;        // the target holds "Momentum=0.5\n" before the save
    const char* message;  // empty: the save works; else the reason after the file's name
    bool oldKept;         // a failed save left the old file as it was
};

// When the folder takes no temporary file, the file itself is written: in
// place when it exists, created when it does not. Only the message then tells
// the folder's failure from the file's.
TEST(SaveFaults, WhenTheFolderTakesNoTemporaryTheFileItselfIsWritten) {
    const InPlaceCase cases[] = {
        {"in place", {{Call::Mkostemp, EACCES}}, true, "", false},
        {"created where the temporary name is too long", {{Call::Mkostemp, ENAMETOOLONG}}, false, "", false},
        {"no room reserved: the old file stays",
         {{Call::Mkostemp, EACCES}, {Call::Fallocate, ENOSPC}},
         true,
         "its folder takes no new file: Permission denied; writing the file itself failed: No space left on device",
         true},
        {"reserving unsupported is no failure",
         {{Call::Mkostemp, EACCES}, {Call::Fallocate, EOPNOTSUPP}},
         true,
         "",
         false},
        // Without a reservation, the disk may fill once the file grows past
        // its old end; that must happen before the old bytes are written over.
        {"no room reserved where the file system cannot: the old file stays",
         {{Call::Mkostemp, EACCES}, {Call::Fallocate, EOPNOTSUPP}, {Call::Write, ENOSPC, 13}},
         true,
         "its folder takes no new file: Permission denied; writing the file itself failed: No space left on device",
         true},
        {"in-place write fails at once",
         {{Call::Mkostemp, EDQUOT}, {Call::Write, EIO, 0}},
         true,
         "its folder takes no new file: Disk quota exceeded; writing the file itself failed: Input/output error",
         true},
        {"in-place fsync fails",
         {{Call::Mkostemp, EACCES}, {Call::Fsync, EIO}},
         true,
         "its folder takes no new file: Permission denied; writing the file itself failed: Input/output error",
         false},
        {"a created file that fails is removed",
         {{Call::Mkostemp, ENAMETOOLONG}, {Call::Write, ENOSPC, 20}},
         false,
         "its folder takes no new file: File name too long; writing the file itself failed: No space left on device",
         false},
    };
    for (const InPlaceCase& c : cases) {
        TempFolder dir;
        const auto path = dir.path / "net.kvl";
        if (c.existing) std::ofstream(path) << "Momentum=0.5\n";
        std::string message = "no error";
        faults = c.inject;
        try {
            SaveConfigurationFile(path, NetworkState{});
        } catch (const Error& e) {
            message = e.what();
        }
        faults = {};
        if (*c.message) {
            EXPECT_EQ(message, "Cannot save configuration to '" + path.string() + "': " + c.message) << c.name;
        } else {
            EXPECT_EQ(message, "no error") << c.name;
            EXPECT_EQ(Slurp(path), test::WrittenText(NetworkState{})) << c.name;
        }
        if (c.oldKept) {
            EXPECT_EQ(Slurp(path), "Momentum=0.5\n") << c.name;
        }
        const bool fileLeft = c.existing || !*c.message;
        EXPECT_EQ(Entries(dir.path), fileLeft ? std::vector<std::string>{"net.kvl"} : std::vector<std::string>{})
            << c.name;
    }
}

// Where the folder takes no temporary file, a large output (a survey's CSV)
// is not held whole until Commit(): past the first mebibyte it goes into the
// file as it comes, over an old one or into a new one, and a new one left
// uncommitted is removed.
TEST(SaveFaults, WithoutATemporaryALargeOutputIsWrittenAsItComes) {
    const std::string piece(1 << 16, 'r');
    for (const bool existing : {true, false}) {
        for (const bool commit : {true, false}) {
            SCOPED_TRACE(std::string(existing ? "over an old file" : "a new file") + (commit ? "" : ", dropped"));
            TempFolder dir;
            const auto path = dir.path / "runs.csv";
            if (existing) std::ofstream(path) << std::string(5 << 20, 'o');
            faults = {{Call::Mkostemp, EACCES}};
            {
                SafeFileWriter writer(path, SafeFileWriter::Devices::WriteInto);
                for (int i = 0; i < 48; ++i) writer.Write(piece);  // 3 MiB
                faults = {};
                ASSERT_TRUE(std::filesystem::exists(path));
                EXPECT_EQ(Slurp(path).substr(0, 2 << 20), std::string(2 << 20, 'r')) << "already in the file";
                if (commit) writer.Commit();
            }
            faults = {};
            if (commit) {
                EXPECT_EQ(Slurp(path), std::string(3 << 20, 'r'));
            } else {
                EXPECT_EQ(std::filesystem::exists(path), existing);
            }
            EXPECT_EQ(Entries(dir.path).size(), std::filesystem::exists(path) ? 1u : 0u);
        }
    }
}

// Short reads and writes are no failure: the rest follows in the next calls.
TEST(SaveFaults, ShortWritesAndReadsStillCarryEverything) {
    TempFolder dir;
    const auto path = dir.path / "net.kvl";
    NetworkState saved;
    saved.Weight5 = -3.25f;
    faults = {{Call::Write, 0, -1, 7}};
    SaveConfigurationFile(path, saved);
    faults = {};
    EXPECT_EQ(Slurp(path), test::WrittenText(saved));

    NetworkState loaded;
    faults = {{Call::Read, 0, -1, 5}};
    LoadConfigurationFile(path, loaded);
    faults = {};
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
    faults = {{Call::Read, EIO, static_cast<long>(text.find("0.25") + 3)}};
    try {
        LoadConfigurationFile(path, net);
    } catch (const Error& e) {
        message = e.what();
    }
    faults = {};
    EXPECT_EQ(message, "Cannot read configuration '" + path.string() + "': Input/output error");
    test::ExpectState(net, {{&NetworkState::Momentum, 0.9f}, {&NetworkState::Weight1, 0.5f}}, "read error");
}

}  // namespace
}  // namespace korvel
