#pragma once

#include <array>
#include <span>
#include <string_view>

#include "engine/Training.h"

namespace korvel {

// A named truth table of two inputs, its rows in the input order of
// XorPatterns: (0,0), (1,0), (0,1), (1,1).
struct TruthTable {
    std::string_view name;     // lower case, as the command line spells it: "xor"
    std::string_view caption;  // as the training button shows it: "XOR"
    std::array<XorPattern, 4> rows;
};

// xor (the training run's own rows, in their order), and, or, nand, nor, xnor.
std::span<const TruthTable> TruthTables();

// The table of that name, or nullptr; the name is compared as given.
const TruthTable* FindTruthTable(std::string_view name);

}  // namespace korvel
