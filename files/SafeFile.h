#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <memory>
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
//   is not open for writing or that the program opened itself.
// - A device or a pipe, so allowed, is written into; a path that names a
//   descriptor of the process is written through that descriptor, at its
//   place and appending where it appends, whatever it is. Such a descriptor
//   is borrowed: it is never closed, so that its number is never free for a
//   file of the program's own to take.
// - The program's own files (the temporary, the target, a device) are held by
//   descriptors above the standard three, so that none of them can take the
//   number of a standard stream that was closed and be written into by a
//   save to that stream.
// - Where the folder takes no new file, or the replacement could not keep
//   the file's owner, the file is written in place at Commit(); pieces beyond
//   the first mebibyte are written into it as they come rather than held, so
//   such a save that fails part-way can leave the file cut short.
// - A symbolic link is followed and stays a link.
// The temporary file is removed when the writer is destroyed uncommitted,
// and on the signals that end a program once InstallTemporaryFileCleanup()
// has run.
// Throws FileError.
class SafeFileWriter {
public:
    enum class Devices { Refuse, WriteInto };

    SafeFileWriter(const std::filesystem::path& path, Devices devices);
    // Writes through `fd`, which is borrowed and stays open: a standard
    // stream. Refused when `fd` is not open for writing.
    explicit SafeFileWriter(int fd);
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;
    ~SafeFileWriter();

    void Write(std::string_view bytes);
    // Does everything of Commit() that can fail while the target is still
    // untouched (the new file complete and synced beside it), so that several
    // files can be committed together: prepare them all, then commit them.
    void Prepare();
    // The target is the new file from here on.
    void Commit();

    // One way of writing the target, chosen once where it is opened.
    class Destination;

private:
    std::unique_ptr<Destination> to_;
    bool prepared_ = false;
};

// Makes `content` the whole of the regular file at `path`, as a
// SafeFileWriter that refuses devices. Throws FileError.
void WriteWholeFileSafely(const std::filesystem::path& path, std::string_view content);

// Makes every signal whose default action ends the program (SIGINT, SIGTERM,
// SIGHUP, SIGPIPE, SIGXFSZ, SIGUSR1, SIGALRM, ...) remove the temporary files
// of saves under way before the program ends as the signal would have ended
// it. A signal that is ignored, or handled already (a sanitizer's), is left
// as it is. The command line installs it; the window leaves the signals to
// the toolkit.
void InstallTemporaryFileCleanup();

// Opens the regular file at `path` without waiting on a pipe, refuses it when
// it is larger than `maxBytes`, and hands `read` a stream of it. Throws
// FileOpenError when it cannot be opened or is refused, FileReadError when
// reading fails part-way (what `read` took before then stays taken).
void ReadBoundedFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                     const std::function<void(std::istream&)>& read);

// `fd` itself when it is above the standard three, else a copy above them
// (closed on exec) with `fd` closed; -1 stays -1. For every descriptor the
// program opens for itself, so that a standard stream closed at the start,
// whose number the system would hand out next, is never one of the
// program's own files.
int AboveStandardStreams(int fd);

// A file without a name in TMPDIR (else /tmp), for the program's scratch
// data, open for reading and writing, on a descriptor of its own above the
// standard three. Throws FileError.
int MakeScratchFile();

}  // namespace korvel
