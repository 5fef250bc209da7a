#pragma once

#include <filesystem>
#include <iosfwd>

#include "engine/Network.h"

namespace korvel {

void WriteConfiguration(std::ostream& out, const NetworkState& net);   // the twelve lines, "\n" endings
void ReadConfiguration(std::istream& in, NetworkState& net);           // applies the lines it understands
void SaveConfigurationFile(const std::filesystem::path& path, const NetworkState& net);  // throws Error on failure
void LoadConfigurationFile(const std::filesystem::path& path, NetworkState& net);        // throws Error on failure

}  // namespace korvel
