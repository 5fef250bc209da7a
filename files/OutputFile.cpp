#include "files/OutputFile.h"

#include "files/SafeFile.h"

namespace korvel {

void WriteOutputFile(const std::filesystem::path& path, std::string_view bytes) {
    SafeFileWriter writer(path, SafeFileWriter::Devices::WriteInto);
    writer.Write(bytes);
    writer.Commit();
}

}  // namespace korvel
