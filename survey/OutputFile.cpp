/*
 * Writes bytes to a path, in place for a character device or FIFO and through WriteWholeFileSafely
 * for everything else.
 */
#include "survey/OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "config/SafeFile.h"

namespace korvel {

namespace {

std::string Reason(int error) {
    if (const char* text = strerrordesc_np(error)) return text;
    return "Unknown error " + std::to_string(error);
}

void WriteInto(const std::filesystem::path& path, std::string_view bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) throw FileError(Reason(errno));
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) {
            // A write returning 0 sets no errno, so EIO stands in; the code is saved before close
            // can overwrite it.
            const int error = written < 0 ? errno : EIO;
            ::close(fd);
            throw FileError(Reason(error));
        }
        // A write may take only part: 4 of 10 bytes leaves 6 for the next pass.
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    if (::close(fd) != 0) throw FileError(Reason(errno));
}

}  // namespace

void WriteOutputFile(const std::filesystem::path& path, std::string_view bytes) {
    struct stat status {};
    // stat follows symlinks, so a link to a device counts as one; a path that doesn't exist yet
    // fails here and falls through.
    if (::stat(path.c_str(), &status) == 0 && (S_ISCHR(status.st_mode) || S_ISFIFO(status.st_mode))) {
        WriteInto(path, bytes);
        return;
    }
    WriteWholeFileSafely(path, bytes);
}

}  // namespace korvel
