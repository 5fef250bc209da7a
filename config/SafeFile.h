#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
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

// Makes `content` the whole of the regular file at `path`. It is refused,
// before anything is written, wherever opening the file for writing would be
// refused, and for a directory or a device. The new content goes to a
// temporary file beside the target that replaces it once complete on disk;
// where the folder takes no new file, or the replacement could not keep the
// file's owner, the file is written in place instead. A symbolic link is
// followed and stays a link. Throws FileError.
void WriteWholeFileSafely(const std::filesystem::path& path, std::string_view content);

// Opens the regular file at `path` without waiting on a pipe, refuses it when
// it is larger than `maxBytes`, and hands `read` a stream of it. Throws
// FileOpenError when it cannot be opened or is refused, FileReadError when
// reading fails part-way (what `read` took before then stays taken).
void ReadBoundedFile(const std::filesystem::path& path, std::uintmax_t maxBytes,
                     const std::function<void(std::istream&)>& read);

}  // namespace korvel
