#pragma once

#include <filesystem>
#include <memory>
#include <string_view>

#include "files/SafeFile.h"

namespace korvel {

// Makes `bytes` the whole of an output file. A regular file, or a new one, is
// written as a configuration is saved: complete beside the target before it
// replaces it. A device or a pipe (/dev/null, a named pipe) is written into
// and never replaced, which as root would swap the device for a plain file,
// and a path that names a descriptor of the process (/dev/stdout,
// /dev/fd/N) is written through that descriptor, as "-" is. Throws
// FileError with the reason alone. See SafeFileWriter with
// Devices::WriteInto for an output written piece by piece.
void WriteOutputFile(const std::filesystem::path& path, std::string_view bytes);

// The writer of an output named on a command line or in a dialog: "-" is
// standard output, borrowed as any descriptor path is; anything else as
// WriteOutputFile writes it. Throws FileError.
std::unique_ptr<SafeFileWriter> OpenOutputFile(const std::filesystem::path& path);

}  // namespace korvel
