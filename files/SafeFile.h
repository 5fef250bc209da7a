#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <string>
#include <string_view>

#include "engine/Errors.h"

namespace korvel {

// What failed, as the reason alone ("Permission denied", "Not a regular
// file"); the caller names the file in a sentence of its own.
class FileError : public Error {
public:
    using Error::Error;
};
class FileOpenError : public FileError {
public:
    using FileError::FileError;
};
class FileReadError : public FileError {
public:
    using FileError::FileError;
};

// The descriptor of this process that `path` names, through any links
// (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N, /proc/<pid>/fd/N),
// else -1. Such a path is the process's own stream, not a file to replace:
// reopening it would lose the stream's place and its appending, and when it
// names a deleted file it resolves to no path at all.
int DescriptorNamedBy(const std::filesystem::path& path);

// A file made whole piece by piece: the pieces go to a temporary file beside
// the target, which replaces the target once complete on disk, so that the
// target is always the old file or the whole new one.
// - It is refused when it is made, before anything is written, wherever
//   opening the file for writing would be refused, for a directory, for a
//   path that exists but cannot be resolved, for a device or a pipe
//   unless `devices` is WriteInto, and for a descriptor of the process that
//   is not open for writing.
// - A device or a pipe, so allowed, is written into; a path that names a
//   descriptor of the process is written through that descriptor, at its
//   place and appending where it appends, whatever it is.
// - Where the folder takes no new file, or the replacement could not keep
//   the file's owner, the pieces are kept in memory and the file is written
//   in place at Commit().
// - A symbolic link is followed and stays a link.
// The temporary file is removed when the writer is destroyed uncommitted,
// and on the signals that end a program once InstallTemporaryFileCleanup()
// has run.
// Throws FileError.
class SafeFileWriter {
public:
    enum class Devices { Refuse, WriteInto };

    SafeFileWriter(const std::filesystem::path& path, Devices devices);
    // Writes through `fd`, which stays open: a standard stream. Refused when
    // `fd` is not open for writing.
    explicit SafeFileWriter(int fd);
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;
    ~SafeFileWriter();

    void Write(std::string_view bytes);
    // The target is the new file from here on.
    void Commit();

private:
    enum class Mode { Temporary, InMemory, Into, Through, Done };
    void Open(const std::filesystem::path& path, Devices devices);
    void DropTemporary() noexcept;
    void Discard() noexcept;

    Mode mode_ = Mode::Done;
    std::filesystem::path target_;
    int existing_ = -1;  // the target, open for writing, when it exists
    int fd_ = -1;        // what the pieces are written to
    int slot_ = -1;      // the temporary's place in the list removed on a signal
    std::string temp_;
    std::string memory_;  // the pieces, in memory
    int folderError_ = 0;  // why the folder took no temporary file
};

// Makes `content` the whole of the regular file at `path`, as a
// SafeFileWriter that refuses devices. Throws FileError.
void WriteWholeFileSafely(const std::filesystem::path& path, std::string_view content);

// Makes SIGINT, SIGTERM, SIGHUP, SIGPIPE and SIGQUIT remove the temporary
// files of saves under way before the program ends as the signal would have
// ended it. The command line installs it; the window leaves the signals to
// the toolkit.
void InstallTemporaryFileCleanup();

// Opens the regular file at `path` without waiting on a pipe, refuses it when
// it is larger than `maxBytes`, and hands `read` a stream of it. Throws
// FileOpenError when it cannot be opened or is refused, FileReadError when
// reading fails part-way (what `read` took before then stays taken).
void ReadBoundedFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                     const std::function<void(std::istream&)>& read);

}  // namespace korvel
