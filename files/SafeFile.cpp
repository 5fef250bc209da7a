#include "files/SafeFile.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <istream>
#include <streambuf>
#include <string>
#include <iterator>
#include <limits>
#include <system_error>
#include <vector>

namespace korvel {

int AboveStandardStreams(int fd) {
    if (fd < 0 || fd > 2) return fd;
    const int error = errno;
    const int above = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    const int dupError = errno;
    ::close(fd);
    errno = above < 0 ? dupError : error;
    return above;
}

namespace {

// Messages stay in the program's one language whatever LC_MESSAGES says.
std::string Reason(int error) {
#if defined(__GLIBC__)
    if (const char* text = strerrordesc_np(error)) return text;
#else
    // musl (WebAssembly) has its messages in one language only.
    if (const char* text = std::strerror(error)) return text;
#endif
    return "Unknown error " + std::to_string(error);
}

[[noreturn]] void Fail(int error) { throw FileError(Reason(error)); }

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Closes now and reports what close said; a failed close can mean the
    // data never reached the disk.
    int Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

private:
    int fd_;
};

int WriteAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return EIO;
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// The mode a file created now would get. Linux shows the umask without
// changing it; setting it to read it back is the fallback.
mode_t NewFileMode() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("Umask:", 0) == 0)
            return 0666 & ~static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return 0666 & ~mask;
}

// Makes a rename or a new name in the folder durable. The save has happened
// by then; a folder that cannot be synced does not undo it.
void SyncFolder(const std::filesystem::path& folder) {
    const int dir = AboveStandardStreams(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

// Writes the content over the file through a descriptor open for writing on
// it. Room is reserved first where the file system can, so that a full disk
// refuses before the old content is touched. Where it cannot, the part beyond
// the old end is written first, and cut off again should the disk fill, so
// the old bytes are written over only once the file has its whole length.
// What is left of the old beyond the content is cut off last.
// Keeps the space the content needs without changing the length, where the
// system can; WebAssembly's file system has no such call.
int Reserve(int fd, std::size_t size) {
#if defined(__EMSCRIPTEN__)
    (void)fd;
    (void)size;
    errno = EOPNOTSUPP;
    return -1;
#else
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(size));
#endif
}

int WriteInPlace(FileDescriptor& file, std::string_view content) {
    if (Reserve(file.get(), content.size()) != 0 && (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
        return errno;
    }
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) return errno;
    const auto oldSize = static_cast<std::size_t>(status.st_size);
    if (content.size() > oldSize) {
        if (::lseek(file.get(), status.st_size, SEEK_SET) < 0) return errno;
        if (const int error = WriteAll(file.get(), content.substr(oldSize))) {
            (void)::ftruncate(file.get(), status.st_size);
            return error;
        }
        if (::lseek(file.get(), 0, SEEK_SET) < 0) return errno;
    }
    if (const int error = WriteAll(file.get(), content.substr(0, oldSize))) return error;
    if (::ftruncate(file.get(), static_cast<off_t>(content.size())) != 0) return errno;
    if (::fsync(file.get()) != 0) return errno;
    return file.Close();
}

// The way without a temporary file, for when the folder took none: the
// existing file written in place, or the new one created under its own name.
void WriteWithoutTemporary(const std::filesystem::path& target, FileDescriptor& existing, std::string_view content,
                           int folderError) {
    int error = 0;
    if (existing.get() >= 0) {
        error = WriteInPlace(existing, content);
    } else {
        FileDescriptor created(
            AboveStandardStreams(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666)));
        if (created.get() < 0) {
            error = errno;
            // Refused the same way twice: the folder takes no new file at all.
            if (error == folderError) Fail(error);
        } else {
            error = WriteAll(created.get(), content);
            if (!error && ::fsync(created.get()) != 0) error = errno;
            if (const int closed = created.Close(); !error) error = closed;
            if (error) ::unlink(target.c_str());
        }
    }
    if (error) {
        throw FileError("its folder takes no new file: " + Reason(folderError) +
                        "; writing the file itself failed: " + Reason(error));
    }
    if (existing.get() < 0) SyncFolder(target.parent_path().empty() ? "." : target.parent_path());
}

// The temporary files of saves under way, for the signal handler to
// remove. mkostemp makes each name in its slot's own buffer, which is marked
// taken before, so that no moment exists at which a temporary file is on
// disk and not in the list; a name removed that was never made, or was
// renamed already, is no harm.
struct TemporarySlot {
    std::atomic<bool> taken{false};
    char path[PATH_MAX];
};
TemporarySlot temporaries[8];

int TakeSlot(const std::string& pattern) {
    if (pattern.size() >= PATH_MAX) return -1;
    for (int i = 0; i < static_cast<int>(std::size(temporaries)); ++i) {
        bool expected = false;
        TemporarySlot& slot = temporaries[i];
        if (!slot.taken.load(std::memory_order_relaxed)) {
            // The name is in place before the slot counts as taken.
            std::memcpy(slot.path, pattern.c_str(), pattern.size() + 1);
            if (slot.taken.compare_exchange_strong(expected, true)) return i;
        }
    }
    return -1;
}

void FreeSlot(int slot) {
    if (slot >= 0) temporaries[slot].taken.store(false);
}

extern "C" void RemoveTemporariesAndEnd(int signal) {
    for (TemporarySlot& slot : temporaries) {
        if (slot.taken.load()) ::unlink(slot.path);
    }
    // As the signal would have ended the program without the handler.
    ::signal(signal, SIG_DFL);
    ::raise(signal);
}

// Makes a temporary file from `pattern` ("folder/.kvlXXXXXX"), listed for
// removal on a signal; its name is left in `name`.
int MakeTemporary(const std::string& pattern, std::string& name, int& slot) {
    slot = TakeSlot(pattern);
    char local[PATH_MAX];
    char* buffer = slot >= 0 ? temporaries[slot].path : local;
    if (slot < 0) {
        if (pattern.size() >= PATH_MAX) {
            errno = ENAMETOOLONG;
            return -1;
        }
        std::memcpy(local, pattern.c_str(), pattern.size() + 1);
    }
    const int made = ::mkostemp(buffer, O_CLOEXEC);
    const int fd = AboveStandardStreams(made);
    if (made >= 0 && fd < 0) ::unlink(buffer);
    const int error = errno;
    name = buffer;
    if (fd < 0) {
        FreeSlot(slot);
        slot = -1;
    }
    errno = error;
    return fd;
}

bool IsNumber(std::string_view text, int& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && error == std::errc() && end == text.data() + text.size() && value >= 0;
}

// Whether `folder`, resolved, is this process's (or one of its threads')
// folder of descriptors: /proc/<pid>/fd or /proc/<pid>/task/<tid>/fd.
bool IsOwnDescriptorFolder(const std::filesystem::path& folder) {
    std::vector<std::string> parts;
    for (const auto& part : folder.relative_path()) parts.push_back(part.string());
    const std::string pid = std::to_string(::getpid());
    if (parts.size() == 3) return parts[0] == "proc" && parts[1] == pid && parts[2] == "fd";
    int tid = 0;
    return parts.size() == 5 && parts[0] == "proc" && parts[1] == pid && parts[2] == "task" &&
           IsNumber(parts[3], tid) && parts[4] == "fd";
}

class FileReadBuffer : public std::streambuf {
public:
    FileReadBuffer(int fd, std::uintmax_t maxBytes) : fd_(fd), left_(maxBytes) {}

protected:
    // Raises on a read error, so that a line cut short by it is never taken
    // for a whole line; a file that grew past the limit since it was opened
    // counts as one.
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        for (;;) {
            const ssize_t got = ::read(fd_, buffer_.data(), buffer_.size());
            if (got < 0) {
                if (errno == EINTR) continue;
                throw FileReadError(Reason(errno));
            }
            if (got == 0) return traits_type::eof();
            if (static_cast<std::uintmax_t>(got) > left_) throw FileReadError(Reason(EFBIG));
            left_ -= static_cast<std::uintmax_t>(got);
            setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
            return traits_type::to_int_type(*gptr());
        }
    }

private:
    int fd_;
    std::uintmax_t left_;
    std::array<char, 65536> buffer_{};
};

}  // namespace

int DescriptorNamedBy(const std::filesystem::path& path) {
    // Resolved a part at a time, as the system does, so that the links that
    // lead there (/dev/stdout, /dev/fd, /proc/self) are followed but not the
    // descriptor's own entry, which names the open file, not a path.
    std::error_code ec;
    const std::filesystem::path whole = path.is_absolute() ? path : std::filesystem::current_path(ec) / path;
    if (ec) return -1;
    std::vector<std::string> left;  // the parts still to resolve, the next one last
    for (const auto& part : whole.relative_path()) left.insert(left.begin(), part.string());
    std::filesystem::path done = "/";
    for (int links = 0; !left.empty();) {
        const std::string part = left.back();
        left.pop_back();
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            done = done.parent_path();
            continue;
        }
        if (IsOwnDescriptorFolder(done)) {
            int fd = -1;
            return left.empty() && IsNumber(part, fd) ? fd : -1;
        }
        const std::filesystem::path next = done / part;
        struct stat status {};
        if (::lstat(next.c_str(), &status) != 0) return -1;
        if (!S_ISLNK(status.st_mode)) {
            done = next;
            continue;
        }
        if (++links > 40) return -1;
        std::array<char, PATH_MAX> target{};
        const ssize_t length = ::readlink(next.c_str(), target.data(), target.size() - 1);
        if (length <= 0) return -1;
        const std::filesystem::path link(std::string(target.data(), static_cast<std::size_t>(length)));
        if (link.is_absolute()) done = "/";
        std::vector<std::string> parts;
        for (const auto& p : link.relative_path()) parts.push_back(p.string());
        left.insert(left.end(), parts.rbegin(), parts.rend());
    }
    return -1;
}

namespace {

// Whether writing through `fd` can work at all, asked before anything is
// written: a descriptor open only for reading, or not open, fails every write.
// And whether it is a stream the program was given: one it opened itself (a
// save's temporary file, the toolkit's event descriptors) is closed on exec,
// which no descriptor that came through the exec can be, and writing into it
// would corrupt that file.
void CheckWritable(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) Fail(errno);
    if ((flags & O_ACCMODE) == O_RDONLY) Fail(EBADF);
    const int descriptorFlags = ::fcntl(fd, F_GETFD);
    if (descriptorFlags < 0) Fail(errno);
    if ((descriptorFlags & FD_CLOEXEC) != 0) Fail(EBADF);
}

void WriteOrFail(int fd, std::string_view bytes) {
    if (const int error = WriteAll(fd, bytes)) Fail(error);
}

}  // namespace

// Each way of writing leaves the target as it was when it is destroyed
// before its Commit().
class SafeFileWriter::Destination {
public:
    virtual ~Destination() = default;
    virtual void Write(std::string_view bytes) = 0;
    virtual void Prepare() {}
    virtual void Commit() = 0;
};

namespace {

using Destination = SafeFileWriter::Destination;

// A stream the program was given, written through at its place. It is the
// caller's: never closed, not even once the save is done.
class Borrowed final : public Destination {
public:
    explicit Borrowed(int fd) : fd_(fd) { CheckWritable(fd); }
    void Write(std::string_view bytes) override { WriteOrFail(fd_, bytes); }
    void Commit() override {}

private:
    int fd_;
};

// A device or a pipe, written into; its close is the save's last word.
class Into final : public Destination {
public:
    explicit Into(int fd) : fd_(fd) {}
    void Write(std::string_view bytes) override { WriteOrFail(fd_.get(), bytes); }
    void Commit() override {
        if (const int error = fd_.Close()) Fail(error);
    }

private:
    FileDescriptor fd_;
};

// The target written itself: where its folder takes no new file
// (`folderError` says why), or where a replacement could not keep its owner
// (`folderError` 0). The first pieces are held, so that a small file is
// written whole in one go at Commit(); past kHeld the rest goes into the
// file as it comes, so that a large output is not held whole.
class InPlace final : public Destination {
public:
    static constexpr std::size_t kHeld = std::size_t{1} << 20;

    InPlace(std::filesystem::path target, int existing, int folderError)
        : target_(std::move(target)), existing_(existing), folderError_(folderError) {}
    ~InPlace() override {
        // A new file cut short by a failure is no file of the user's.
        if (created_) {
            existing_.Reset(-1);
            ::unlink(target_.c_str());
        }
    }

    void Write(std::string_view bytes) override {
        if (!streaming_) {
            memory_.append(bytes);
            if (memory_.size() > kHeld) StartStreaming();
            return;
        }
        if (const int error = WriteAll(existing_.get(), bytes)) Failed(error);
        written_ += static_cast<off_t>(bytes.size());
    }

    void Commit() override {
        if (!streaming_) {
            if (folderError_ == 0) {
                if (const int error = WriteInPlace(existing_, memory_)) Fail(error);
            } else {
                WriteWithoutTemporary(target_, existing_, memory_, folderError_);
            }
            return;
        }
        if (::ftruncate(existing_.get(), written_) != 0) Failed(errno);
        if (::fsync(existing_.get()) != 0) Failed(errno);
        if (const int error = existing_.Close()) Failed(error);
        if (created_) SyncFolder(target_.parent_path());
        created_ = false;
    }

private:
    [[noreturn]] void Failed(int error) {
        if (folderError_ == 0) Fail(error);
        throw FileError("its folder takes no new file: " + Reason(folderError_) +
                        "; writing the file itself failed: " + Reason(error));
    }

    void StartStreaming() {
        if (existing_.get() < 0) {
            existing_.Reset(AboveStandardStreams(
                ::open(target_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666)));
            if (existing_.get() < 0) {
                const int error = errno;
                // Refused the same way twice: the folder takes no new file at all.
                if (error == folderError_) Fail(error);
                Failed(error);
            }
            created_ = true;
        } else if (::lseek(existing_.get(), 0, SEEK_SET) < 0) {
            Failed(errno);
        }
        streaming_ = true;
        if (const int error = WriteAll(existing_.get(), memory_)) Failed(error);
        written_ = static_cast<off_t>(memory_.size());
        std::string().swap(memory_);
    }

    std::filesystem::path target_;
    FileDescriptor existing_;
    int folderError_;
    std::string memory_;
    bool streaming_ = false;
    bool created_ = false;  // made under the target's name, and not yet committed
    off_t written_ = 0;
};

// A temporary file beside the target, complete and synced before it is
// renamed over it.
class Replacing final : public Destination {
public:
    Replacing(std::filesystem::path target, int existing, int fd, std::string temp, int slot)
        : target_(std::move(target)), existing_(existing), fd_(fd), temp_(std::move(temp)), slot_(slot) {}
    ~Replacing() override {
        fd_.Reset(-1);
        if (!temp_.empty()) ::unlink(temp_.c_str());
        FreeSlot(slot_);
    }

    void Write(std::string_view bytes) override { WriteOrFail(fd_.get(), bytes); }

    void Prepare() override {
        if (::fsync(fd_.get()) != 0) Fail(errno);
        if (const int error = fd_.Close()) Fail(error);
    }

    void Commit() override {
        if (::rename(temp_.c_str(), target_.c_str()) == 0) {
            // Renamed: nothing is left to remove.
            FreeSlot(slot_);
            slot_ = -1;
            temp_.clear();
            existing_.Reset(-1);
            SyncFolder(target_.parent_path());
            return;
        }
        // A sticky folder keeps its files from being replaced by any but
        // their owners, though they may be written: the new content is
        // taken back from the temporary file and written in place.
        const int error = errno;
        if (existing_.get() < 0 || (error != EPERM && error != EACCES)) Fail(error);
        std::string content;
        try {
            ReadBoundedFile(temp_, std::numeric_limits<std::uintmax_t>::max(),
                            [&](std::istream& in) { content.assign(std::istreambuf_iterator<char>(in), {}); });
        } catch (const FileError&) {
            Fail(error);
        }
        if (const int inPlace = WriteInPlace(existing_, content)) Fail(inPlace);
    }

private:
    std::filesystem::path target_;
    FileDescriptor existing_;
    FileDescriptor fd_;
    std::string temp_;
    int slot_;
};

// The target is resolved through symbolic links first, so a linked file
// stays linked and its file is the one written; a dangling link is replaced
// by the new file. Only regular files are replaced: a directory is refused,
// and a device (think /dev/full as root) is refused or written into, never
// swapped for a file.
std::unique_ptr<Destination> OpenDestination(const std::filesystem::path& path, SafeFileWriter::Devices devices) {
    if (const int fd = DescriptorNamedBy(path); fd >= 0) return std::make_unique<Borrowed>(fd);
    std::error_code ec;
    std::filesystem::path target = std::filesystem::canonical(path, ec);
    if (ec) {
        // Only a new name (or a dangling link, which the new file replaces)
        // may go unresolved, and then its folder must resolve: a rename over
        // a path that cannot be resolved could replace anything.
        struct stat status {};
        if (::stat(path.c_str(), &status) == 0) throw FileError("The path cannot be resolved: " + Reason(ec.value()));
        if (errno != ENOENT) Fail(errno);
        if (path.filename().empty()) Fail(EISDIR);
        const std::filesystem::path parent = path.parent_path().empty() ? "." : path.parent_path();
        const std::filesystem::path folder = std::filesystem::canonical(parent, ec);
        if (ec) Fail(ec.value());
        target = folder / path.filename();
    }

    // Opened for writing, without emptying it: the system's own answer to
    // whether this user may write the file (a read-only file, another user's
    // file), given before anything is written. It is also the way in place.
    FileDescriptor existing(-1);
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) Fail(EISDIR);
        if (!S_ISREG(status.st_mode)) {
            if (devices == SafeFileWriter::Devices::Refuse || !(S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) {
                throw FileError("Not a regular file");
            }
            // A pipe's reader may come later; the open waits for it, as writing would.
            const int fd = AboveStandardStreams(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY));
            if (fd < 0) Fail(errno);
            return std::make_unique<Into>(fd);
        }
        // Without blocking, should the file have become a pipe meanwhile.
        existing.Reset(AboveStandardStreams(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)));
        if (existing.get() < 0) Fail(errno);
        if (::fstat(existing.get(), &status) != 0) Fail(errno);
        if (!S_ISREG(status.st_mode)) throw FileError("Not a regular file");
    } else if (errno != ENOENT) {
        Fail(errno);
    }

    // Short and hidden: wherever the folder takes the file's own name, a name
    // this long fits too, except in a path already near the system's limit.
    std::string temp;
    int slot = -1;
    const int fd = MakeTemporary((target.parent_path() / ".kvlXXXXXX").string(), temp, slot);
    if (fd < 0) return std::make_unique<InPlace>(std::move(target), existing.Release(), errno);
    // The replacement must keep the old file's owner; where it cannot (the
    // file is another user's), the file is written in place instead, as
    // opening it for writing allowed.
    const bool existed = existing.get() >= 0;
    if (existed && ::fchown(fd, status.st_uid, status.st_gid) != 0) {
        ::close(fd);
        ::unlink(temp.c_str());
        FreeSlot(slot);
        return std::make_unique<InPlace>(std::move(target), existing.Release(), 0);
    }
    auto replacing = std::make_unique<Replacing>(target, existing.Release(), fd, std::move(temp), slot);
    if (::fchmod(fd, existed ? status.st_mode & 0777 : NewFileMode()) != 0) Fail(errno);
    return replacing;
}

}  // namespace

SafeFileWriter::SafeFileWriter(const std::filesystem::path& path, Devices devices)
    : to_(OpenDestination(path, devices)) {}

SafeFileWriter::SafeFileWriter(int fd) : to_(std::make_unique<Borrowed>(fd)) {}

SafeFileWriter::~SafeFileWriter() = default;

// A failure ends the save: what was begun is dropped, and the target stays
// as it was (but see InPlace).
void SafeFileWriter::Write(std::string_view bytes) {
    if (!to_ || prepared_) Fail(EBADF);
    try {
        to_->Write(bytes);
    } catch (...) {
        to_.reset();
        throw;
    }
}

void SafeFileWriter::Prepare() {
    if (!to_) Fail(EBADF);
    if (prepared_) return;
    try {
        to_->Prepare();
        prepared_ = true;
    } catch (...) {
        to_.reset();
        throw;
    }
}

void SafeFileWriter::Commit() {
    Prepare();
    const std::unique_ptr<Destination> to = std::move(to_);
    to->Commit();
}

void WriteWholeFileSafely(const std::filesystem::path& path, std::string_view content) {
    SafeFileWriter writer(path, SafeFileWriter::Devices::Refuse);
    writer.Write(content);
    writer.Commit();
}

void InstallTemporaryFileCleanup() {
    struct sigaction action {};
    action.sa_handler = RemoveTemporariesAndEnd;
    sigemptyset(&action.sa_mask);
    // Every signal whose default action ends the program: a Ctrl+C or kill,
    // a closed terminal (SIGHUP), a reader gone from a pipe (SIGPIPE, as in
    // `survey --csv - --png map.png | head`), a file size limit (SIGXFSZ,
    // `ulimit -f`), a timer or a user's signal, a fault.
    std::vector<int> signals = {SIGHUP,  SIGINT,  SIGQUIT,   SIGILL,  SIGTRAP, SIGABRT, SIGBUS,    SIGFPE,
                                SIGUSR1, SIGSEGV, SIGUSR2,   SIGPIPE, SIGALRM, SIGTERM, SIGSTKFLT, SIGIO,
                                SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGPWR,  SIGSYS};
    for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) signals.push_back(signal);
    for (const int signal : signals) {
        // A signal the caller's parent chose to ignore stays ignored, and one
        // that is handled already (a sanitizer's faults) is left to its handler.
        struct sigaction old {};
        if (::sigaction(signal, nullptr, &old) != 0 || old.sa_handler != SIG_DFL) continue;
        ::sigaction(signal, &action, nullptr);
    }
}

void ReadBoundedFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                     const std::function<void(std::istream&)>& read) {
    // Without blocking, so that opening a pipe cannot hang the window; the
    // flag changes nothing for the regular file that is read.
    FileDescriptor file(AboveStandardStreams(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)));
    if (file.get() < 0) throw FileOpenError(Reason(errno));
    struct stat status {};
    if (::fstat(file.get(), &status) != 0) throw FileOpenError(Reason(errno));
    if (S_ISDIR(status.st_mode)) throw FileOpenError(Reason(EISDIR));
    // A device or a pipe may never end (/dev/zero) or never answer.
    if (!S_ISREG(status.st_mode)) throw FileOpenError("Not a regular file");
    if (static_cast<std::uintmax_t>(status.st_size) > maxBytes) {
        throw FileOpenError("File too large: " + std::to_string(status.st_size) + " bytes, the limit is " +
                            std::to_string(maxBytes));
    }

    FileReadBuffer buffer(file.get(), maxBytes);
    std::istream in(&buffer);
    in.exceptions(std::ios::badbit);  // hands the FileReadError on instead of only marking the stream
    read(in);
}

int MakeScratchFile() {
    const char* folder = std::getenv("TMPDIR");
    const std::string base = folder != nullptr && *folder != '\0' ? folder : "/tmp";
    int fd = AboveStandardStreams(::open(base.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (fd < 0) {
        // A file system without unnamed files: a named one, unlinked at once.
        std::string name = base + "/korvel-XXXXXX";
        const int made = ::mkostemp(name.data(), O_CLOEXEC);
        if (made < 0) Fail(errno);
        ::unlink(name.c_str());
        fd = AboveStandardStreams(made);
        if (fd < 0) Fail(errno);
    }
    return fd;
}

}  // namespace korvel
