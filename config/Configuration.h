#pragma once

#include <filesystem>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string_view>

#include "engine/Network.h"

namespace korvel {

void WriteConfiguration(std::ostream& out, const NetworkState& net);  // the twelve lines, "\n" endings
void ReadConfiguration(std::istream& in, NetworkState& net);          // applies the lines it understands
// A value as the reader takes it after "=": "." separator, no infinities,
// not-a-numbers or hexadecimal. length is how much of the text the number
// took (0 when there is none); no value when there is none or it is beyond
// the single range.
std::optional<float> ScanConfigurationNumber(std::string_view text, std::size_t& length);
// Save replaces the file only once the new one is complete on disk, through a
// temporary file beside it; a symbolic link is followed and stays a link; a
// directory or device is refused. Messages: "Cannot save configuration to
// '<path>': <reason>", "Cannot open configuration '<path>': <reason>" and,
// for an error part-way through reading, "Cannot read configuration '<path>':
// <reason>" (the lines read before it stay applied).
void SaveConfigurationFile(const std::filesystem::path& path, const NetworkState& net);  // throws Error on failure
void LoadConfigurationFile(const std::filesystem::path& path, NetworkState& net);        // throws Error on failure

}  // namespace korvel
