#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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

// "xor, and, or, nand, nor, xnor": every table's name, for a help text or a message.
std::string TruthTableNames();

// The table of that name, or nullptr; the name is compared as given.
const TruthTable* FindTruthTable(std::string_view name);

// What a training trains on, as one value: a named table, or rows of one's
// own ("custom"). Everything that reads, shows, stores or passes on a set
// passes this, from the file reader to the survey's CSV, so no one turns a
// caption back into a name.
struct TrainingSet {
    std::string name;     // "xor", ..., or kCustomSetName
    std::string caption;  // "XOR", ..., "Custom": what the training button and a map's title name
    std::vector<XorPattern> rows;
    bool operator==(const TrainingSet&) const = default;
};
inline constexpr std::string_view kCustomSetName = "custom";
inline constexpr std::string_view kCustomSetCaption = "Custom";
// Rows of one's own as a set.
TrainingSet CustomSet(std::vector<XorPattern> rows);
// The named table as a set.
TrainingSet SetOf(const TruthTable& table);
// The default everywhere: XOR.
TrainingSet XorSet();

}  // namespace korvel
