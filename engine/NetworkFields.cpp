/*
 * Finds a field by scanning the name table; the pointer returned aims into that constant table.
 */
#include "engine/NetworkFields.h"

namespace korvel {

const NetworkField* FindNetworkField(std::string_view name) {
    for (const NetworkField& f : kNetworkFields) {
        if (f.name == name) return &f;
    }
    return nullptr;
}

}  // namespace korvel
