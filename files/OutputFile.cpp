/*
 * Writes outputs through SafeFileWriter, whole or piece by piece; whoever takes the opened writer
 * must call Commit() or a regular target stays unchanged.
 */
#include "files/OutputFile.h"

#include <unistd.h>

namespace korvel {

void WriteOutputFile(const std::filesystem::path& path, std::string_view bytes) {
    SafeFileWriter writer(path, SafeFileWriter::Devices::WriteInto);
    writer.Write(bytes);
    writer.Commit();
}

std::unique_ptr<SafeFileWriter> OpenOutputFile(const std::filesystem::path& path) {
    // Compared as spelt: "./-" is not standard output but a path named "-".
    if (path == "-") return std::make_unique<SafeFileWriter>(STDOUT_FILENO);
    return std::make_unique<SafeFileWriter>(path, SafeFileWriter::Devices::WriteInto);
}

}  // namespace korvel
