#include "config/SafeFile.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <istream>
#include <streambuf>
#include <string>
#include <system_error>

namespace korvel {

namespace {

// Messages stay in the program's one language whatever LC_MESSAGES says.
std::string Reason(int error) {
    if (const char* text = strerrordesc_np(error)) return text;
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
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
int WriteInPlace(FileDescriptor& file, std::string_view content) {
    if (::fallocate(file.get(), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(content.size())) != 0 &&
        (errno == ENOSPC || errno == EDQUOT || errno == EFBIG)) {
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
        FileDescriptor created(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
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

// The target is resolved through symbolic links first, so a linked file
// stays linked and its file is the one written; a dangling link is replaced
// by the new file. Only regular files are written: a directory or a device
// (think /dev/full as root) is refused rather than swapped for a file.
void WriteWholeFileSafely(const std::filesystem::path& path, std::string_view content) {
    std::filesystem::path target = path;
    std::error_code ec;
    if (std::filesystem::path resolved = std::filesystem::canonical(path, ec); !ec) target = resolved;

    // Opened for writing, without emptying it: the system's own answer to
    // whether this user may write the file (a read-only file, another user's
    // file), given before anything is written. It is also the way in place.
    FileDescriptor existing(-1);
    struct stat status {};
    if (::stat(target.c_str(), &status) == 0) {
        if (S_ISDIR(status.st_mode)) Fail(EISDIR);
        if (!S_ISREG(status.st_mode)) throw FileError("Not a regular file");
        // Without blocking, should the file have become a pipe meanwhile.
        existing.Reset(::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (existing.get() < 0) Fail(errno);
        if (::fstat(existing.get(), &status) != 0) Fail(errno);
        if (!S_ISREG(status.st_mode)) throw FileError("Not a regular file");
    } else if (errno != ENOENT) {
        Fail(errno);
    }

    std::filesystem::path folder = target.parent_path();
    if (folder.empty()) folder = ".";
    // Short and hidden: wherever the folder takes the file's own name, a name
    // this long fits too, except in a path already near the system's limit.
    std::string temp = (folder / ".kvlXXXXXX").string();
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        WriteWithoutTemporary(target, existing, content, errno);
        return;
    }
    FileDescriptor file(fd);
    const auto discard = [&] {
        if (file.get() >= 0) file.Close();
        ::unlink(temp.c_str());
    };
    const auto fail = [&](int error) {
        discard();
        Fail(error);
    };
    // The replacement must keep the old file's owner; where it cannot (the
    // file is another user's), the file is written in place instead, as
    // opening it for writing allowed.
    const auto inPlace = [&] {
        discard();
        if (const int error = WriteInPlace(existing, content)) Fail(error);
    };

    if (existing.get() >= 0) {
        if (::fchown(file.get(), status.st_uid, status.st_gid) != 0) return inPlace();
        if (::fchmod(file.get(), status.st_mode & 0777) != 0) fail(errno);
    } else if (::fchmod(file.get(), NewFileMode()) != 0) {
        fail(errno);
    }
    if (const int error = WriteAll(file.get(), content)) fail(error);
    if (::fsync(file.get()) != 0) fail(errno);
    if (const int error = file.Close()) fail(error);
    if (::rename(temp.c_str(), target.c_str()) != 0) {
        // A sticky folder keeps its files from being replaced by any but
        // their owners, though they may be written.
        if (existing.get() >= 0 && (errno == EPERM || errno == EACCES)) return inPlace();
        fail(errno);
    }
    SyncFolder(folder);
}

void ReadBoundedFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                     const std::function<void(std::istream&)>& read) {
    // Without blocking, so that opening a pipe cannot hang the window; the
    // flag changes nothing for the regular file that is read.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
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

}  // namespace korvel
