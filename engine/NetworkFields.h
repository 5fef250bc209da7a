#pragma once

#include <array>
#include <string_view>

#include "engine/Network.h"

namespace korvel {

// Every value of the record by its given name, in the record's order, for
// code that is told a value's name at run time.
struct NetworkField {
    std::string_view name;
    float NetworkState::*field;
};
extern const std::array<NetworkField, 28> kNetworkFields;

// The field of that exact name, or nullptr.
const NetworkField* FindNetworkField(std::string_view name);

}  // namespace korvel
